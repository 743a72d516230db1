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
    void add(bool value) override;
    void add(int32_t value) override;
    void add(uint32_t value) override;
    void add(const CHxText& value) override; // an empty text advances without storing
    void add(const HxUtil::IConstMem& value) override;
    void add(const HxCrypt::CCert& value) override;
    void add(StructureBuilder::Constructed* child) override;
    // Builder map.
    void add(const std::string& key, bool value) override;
    void add(const std::string& key, int32_t value) override;
    void add(const std::string& key, uint32_t value) override;
    void add(const std::string& key, const CHxText& value) override; // empty: removes the key
    void add(const std::string& key, const HxUtil::IConstMem& value) override;
    void add(const std::string& key, const HxCrypt::CCert& value) override;
    // A child of this implementation hands its cabinet over; every child is deleted.
    void add(const std::string& key, StructureBuilder::Constructed* child) override;

    // Parser sequence: the value under the decimal text of the position, which then advances.
    bool nextBool(bool& out) override;
    int32_t nextInt(int32_t& out) override;
    uint32_t nextUnsigned(uint32_t& out) override;
    void nextText(CHxText& out) override;
    void nextBinary(HxUtil::CMemBlob& out) override;
    void nextCert(HxCrypt::CCert& out) override;
    void nextSequence(StructureParser::CSequence& out) override;
    void nextMap(StructureParser::CMap& out) override;
    bool hasMore() override;
    // Parser map: missing keys read as false, 0, no text, no bytes, a certificate over no
    // bytes, empty structures.
    bool hasKey(const std::string& key) override;
    bool getBool(const std::string& key, bool& out) override;
    int32_t getInt(const std::string& key, int32_t& out) override;
    uint32_t getUnsigned(const std::string& key, uint32_t& out) override;
    void getText(const std::string& key, CHxText& out) override;
    void getBinary(const std::string& key, HxUtil::CMemBlob& out) override;
    void getCert(const std::string& key, HxCrypt::CCert& out) override;
    void getSequence(const std::string& key, StructureParser::CSequence& out) override;
    void getMap(const std::string& key, StructureParser::CMap& out) override;
    bool nextKey(std::string& key) override;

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
    StructureBuilder::Sequence* createSequence() override;
    StructureBuilder::Map* createMap() override;
};

// Reads the caller's cabinet (neither copied nor owned).
class Parser : public HxUtil::CBase, public StructureParser::IParser {
public:
    explicit Parser(CHxCab* cab) : cab_(cab) {}
    void getMap(StructureParser::CMap& out) override;
    void getSequence(StructureParser::CSequence& out) override;

private:
    CHxCab* cab_;
};

// The cabinet of a structure made by Builder, which is deleted; the caller owns the cabinet.
// Null for a structure of another implementation (which is deleted too).
TarvCab TakeCabinet(StructureBuilder::Constructed* root);

} // namespace HxCabStructure
