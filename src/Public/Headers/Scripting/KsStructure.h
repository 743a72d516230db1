// Structures held in script values: a map is a script object, a sequence a script array.
// Texts are strings, bytes strings of upper-case hexadecimal (read back leniently: lower case,
// blanks between pairs, a lone last digit as a high half), certificates Certificate objects
// (any other value reads as no certificate; read as bytes, a Certificate object gives its
// DER), nested structures nested objects and arrays.
#pragma once
#include "KsValues.h"
#include "StructBuilder.h"

#include "HxUtil/Base.h"

#include <string>
#include <vector>

namespace KsStructure {

class Constructed : public HxUtil::CBase,
                    public StructureBuilder::Map,
                    public StructureBuilder::Sequence,
                    public StructureParser::IMap,
                    public StructureParser::ISequence {
public:
    explicit Constructed(const CKs::Val& value) : value_(value) {}

    const CKs::Val& Value() const { return value_; }

    // Writers: a map puts the named property; a sequence appends at the array's length.
    void PutBool(const std::string& key, bool value) override;
    void PutInt(const std::string& key, int32_t value) override;
    void PutUInt(const std::string& key, uint32_t value) override;
    void PutText(const std::string& key, const CHxText& value) override;
    void PutBinary(const std::string& key, const HxUtil::IConstMem& value) override;
    void PutCert(const std::string& key, const HxCrypt::CCert& value) override;
    // Only a node of this implementation is stored; every child is deleted.
    void PutConstructed(const std::string& key, StructureBuilder::Constructed* child) override;
    void AppendBool(bool value) override;
    void AppendInt(int32_t value) override;
    void AppendUInt(uint32_t value) override;
    void AppendText(const CHxText& value) override;
    void AppendBinary(const HxUtil::IConstMem& value) override;
    void AppendCert(const HxCrypt::CCert& value) override;
    void AppendConstructed(StructureBuilder::Constructed* child) override;

    // Readers: a sequence reads the element at the position, which then advances; a map's
    // keys are enumerated in the object's property order.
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
    bool GetBool(bool& out) override;
    int32_t GetInt(int32_t& out) override;
    uint32_t GetUInt(uint32_t& out) override;
    void GetText(CHxText& out) override;
    void GetBinary(HxUtil::CMemBlob& out) override;
    void GetCert(HxCrypt::CCert& out) override;
    void GetSequence(StructureParser::CSequence& out) override;
    void GetMap(StructureParser::CMap& out) override;
    bool HasMore() override;

private:
    CKs::Val Next();
    void Append(const CKs::Val& v);
    CKs::Val value_;
    uint32_t position_ = 0;
    std::vector<std::string> keys_;
    bool keysRead_ = false;
};

class Builder : public HxUtil::CBase, public StructureBuilder::Builder {
public:
    explicit Builder(const CKs::Context& ctx) : ctx_(ctx) {}
    StructureBuilder::Sequence* NewSequence() override;
    StructureBuilder::Map* NewMap() override;

private:
    CKs::Context ctx_;
};

// Reads the caller's value, which must outlive the parser.
class Parser : public HxUtil::CBase, public StructureParser::IParser {
public:
    explicit Parser(const CKs::Val& value) : value_(value) {}
    void ParseMap(StructureParser::CMap& out) override;
    void ParseSequence(StructureParser::CSequence& out) override;

private:
    const CKs::Val& value_;
};

// The script value of a node the builder made; the node is deleted.  A node of another
// implementation gives an undefined value.
CKs::Val TakeValue(const CKs::Context& ctx, StructureBuilder::Constructed* root);

} // namespace KsStructure

// Upper-case hexadecimal of the bytes, and the lenient reading back.
std::string KsHex(const HxUtil::IConstMem& bytes);
HxUtil::CMemBlob KsUnhex(const std::string& text);
