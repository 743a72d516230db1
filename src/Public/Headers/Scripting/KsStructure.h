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
    void add(const std::string& key, bool value) override;
    void add(const std::string& key, int32_t value) override;
    void add(const std::string& key, uint32_t value) override;
    void add(const std::string& key, const CHxText& value) override;
    void add(const std::string& key, const HxUtil::IConstMem& value) override;
    void add(const std::string& key, const HxCrypt::CCert& value) override;
    // Only a node of this implementation is stored; every child is deleted.
    void add(const std::string& key, StructureBuilder::Constructed* child) override;
    void add(bool value) override;
    void add(int32_t value) override;
    void add(uint32_t value) override;
    void add(const CHxText& value) override;
    void add(const HxUtil::IConstMem& value) override;
    void add(const HxCrypt::CCert& value) override;
    void add(StructureBuilder::Constructed* child) override;

    // Readers: a sequence reads the element at the position, which then advances; a map's
    // keys are enumerated in the object's property order.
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
    bool nextBool(bool& out) override;
    int32_t nextInt(int32_t& out) override;
    uint32_t nextUnsigned(uint32_t& out) override;
    void nextText(CHxText& out) override;
    void nextBinary(HxUtil::CMemBlob& out) override;
    void nextCert(HxCrypt::CCert& out) override;
    void nextSequence(StructureParser::CSequence& out) override;
    void nextMap(StructureParser::CMap& out) override;
    bool hasMore() override;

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
    StructureBuilder::Sequence* createSequence() override;
    StructureBuilder::Map* createMap() override;

private:
    CKs::Context ctx_;
};

// Reads the caller's value, which must outlive the parser.
class Parser : public HxUtil::CBase, public StructureParser::IParser {
public:
    explicit Parser(const CKs::Val& value) : value_(value) {}
    void getMap(StructureParser::CMap& out) override;
    void getSequence(StructureParser::CSequence& out) override;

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
