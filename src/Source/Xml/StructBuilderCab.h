// Structures kept in host cabinets: a map is a cabinet of named values, a sequence a cabinet
// whose values stand under "0", "1", "2", ...  Texts are cabinet texts, bytes byte strings,
// booleans, signed and unsigned integers their cabinet types, certificates byte strings of
// their DER encoding, nested structures sub-cabinets.
#pragma once
#include "CHxCab.h"
#include "StructBuilder.h"

#include "HxUtil/Base.h"

namespace HxCabStructure {

// One object for the four roles over one cabinet: builder sequence and map, parser sequence
// and map.
class Constructed : public HxUtil::CBase,
                    public StructureBuilder::Sequence,
                    public StructureParser::ISequence,
                    public StructureBuilder::Map,
                    public StructureParser::IMap {
public:
    // A new empty cabinet that this object owns.
    Constructed();
    // Reads (and writes) a cabinet held by someone else, through a wrapper in a host block
    // (HostCalloc) that this object frees; the cabinet itself is left alone.
    explicit Constructed(CHxCab* borrowed);
    ~Constructed() override;
    Constructed(const Constructed&) = delete;
    Constructed& operator=(const Constructed&) = delete;

    // Builder sequence: values under the decimal text of the position, which then advances.
    void AppendBool(bool value) override;
    void AppendInt(int32_t value) override;
    void AppendUInt(uint32_t value) override;
    void AppendText(const CHxText& value) override; // an empty text advances without storing
    void AppendBinary(const HxUtil::IConstMem& value) override;
    void AppendCert(const HxCrypt::CCert& value) override;
    void AppendConstructed(StructureBuilder::Constructed* child) override;
    // Builder map.
    void PutBool(const std::string& key, bool value) override;
    void PutInt(const std::string& key, int32_t value) override;
    void PutUInt(const std::string& key, uint32_t value) override;
    void PutText(const std::string& key, const CHxText& value) override; // empty: removes the key
    void PutBinary(const std::string& key, const HxUtil::IConstMem& value) override;
    void PutCert(const std::string& key, const HxCrypt::CCert& value) override;
    // A child of this implementation hands its cabinet over; every child is deleted.
    void PutConstructed(const std::string& key, StructureBuilder::Constructed* child) override;

    // Parser sequence: the value under the decimal text of the position, which then advances.
    bool GetBool(bool& out) override;
    int32_t GetInt(int32_t& out) override;
    uint32_t GetUInt(uint32_t& out) override;
    void GetText(CHxText& out) override;
    void GetBinary(HxUtil::CMemBlob& out) override;
    void GetCert(HxCrypt::CCert& out) override;
    void GetSequence(StructureParser::CSequence& out) override;
    void GetMap(StructureParser::CMap& out) override;
    bool HasMore() override;
    // Parser map: missing keys read as false, 0, no text, no bytes, a certificate over no
    // bytes, empty structures.
    bool Has(const std::string& key) override;
    bool GetBool(const std::string& key, bool& out) override;
    int32_t GetInt(const std::string& key, int32_t& out) override;
    uint32_t GetUInt(const std::string& key, uint32_t& out) override;
    void GetText(const std::string& key, CHxText& out) override;
    void GetBinary(const std::string& key, HxUtil::CMemBlob& out) override;
    void GetCert(const std::string& key, HxCrypt::CCert& out) override;
    void GetSequence(const std::string& key, StructureParser::CSequence& out) override;
    void GetMap(const std::string& key, StructureParser::CMap& out) override;
    bool NextKey(std::string& key) override;

    CHxCab& Cabinet() { return *holder_.cab; }
    uint32_t Position() const { return position_; }
    // The host cabinet, given to the caller (who owns it from now on); this object keeps an
    // empty cabinet.
    TarvCab TakeHostCabinet();

private:
    using Destroy = void (*)(CHxCab* cab);
    struct CabHolder {
        Destroy destroy = nullptr;
        Destroy destroyOther = nullptr; // not used by this class
        CHxCab* cab = nullptr;
        ~CabHolder();
    };
    std::string NextIndexKey() { return std::to_string(position_++); }

    CabHolder holder_;
    uint32_t position_ = 0;
};

class Builder : public HxUtil::CBase, public StructureBuilder::Builder {
public:
    StructureBuilder::Sequence* NewSequence() override;
    StructureBuilder::Map* NewMap() override;
};

// Reads the caller's cabinet (neither copied nor owned).
class Parser : public HxUtil::CBase, public StructureParser::IParser {
public:
    explicit Parser(CHxCab* cab) : cab_(cab) {}
    void ParseMap(StructureParser::CMap& out) override;
    void ParseSequence(StructureParser::CSequence& out) override;

private:
    CHxCab* cab_;
};

// The cabinet of a structure made by Builder, which is deleted; the caller owns the cabinet.
// Null for a structure of another implementation (which is deleted too).
TarvCab TakeCabinet(StructureBuilder::Constructed* root);

} // namespace HxCabStructure
