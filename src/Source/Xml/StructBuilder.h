// Nested data (named values, lists, records inside lists) written through a builder and read
// through a parser, whatever holds it: StructureBuilder hands out maps and sequences to fill,
// StructureParser reads them.  The values: bool, signed and unsigned 32-bit integers, texts,
// bytes, certificates (kept as their DER bytes) and nested structures.  StructBuilderCab.h holds
// the implementation over cabinets.
#pragma once
#include "CHxText.h"

#include "HxCrypt/Certificates/Cert.h"
#include "HxUtil/ConstMem.h"
#include "HxUtil/MemBlob.h"
#include "HxUtil/PImpl.h"

#include <string>

namespace StructureBuilder {

class Constructed {
public:
    virtual ~Constructed() = default;
};

class Sequence : public Constructed {
public:
    virtual void add(bool value) = 0;
    virtual void add(int32_t value) = 0;
    virtual void add(uint32_t value) = 0;
    virtual void add(const CHxText& value) = 0;
    virtual void add(const HxUtil::IConstMem& value) = 0;
    virtual void add(const HxCrypt::CCert& value) = 0;
    // Takes the child over (null does nothing).
    virtual void add(Constructed* child) = 0;
};

class Map : public Constructed {
public:
    virtual void add(const std::string& key, bool value) = 0;
    virtual void add(const std::string& key, int32_t value) = 0;
    virtual void add(const std::string& key, uint32_t value) = 0;
    virtual void add(const std::string& key, const CHxText& value) = 0;
    virtual void add(const std::string& key, const HxUtil::IConstMem& value) = 0;
    virtual void add(const std::string& key, const HxCrypt::CCert& value) = 0;
    virtual void add(const std::string& key, Constructed* child) = 0;
};

class Builder {
public:
    // New, empty; the caller owns them (until it adds them to a parent).
    virtual Sequence* createSequence() = 0;
    virtual Map* createMap() = 0;
    virtual ~Builder() = default;
};

} // namespace StructureBuilder

namespace StructureParser {

class CMap;
class CSequence;

class IMap {
public:
    virtual bool hasKey(const std::string& key) = 0;
    virtual bool getBool(const std::string& key, bool& out) = 0;
    virtual int32_t getInt(const std::string& key, int32_t& out) = 0;
    virtual uint32_t getUnsigned(const std::string& key, uint32_t& out) = 0;
    virtual void getText(const std::string& key, CHxText& out) = 0;
    virtual void getBinary(const std::string& key, HxUtil::CMemBlob& out) = 0;
    // The member's bytes as a certificate.
    virtual void getCert(const std::string& key, HxCrypt::CCert& out) = 0;
    virtual void getSequence(const std::string& key, CSequence& out) = 0;
    virtual void getMap(const std::string& key, CMap& out) = 0;
    // The next key of the map's enumeration; false after the last.
    virtual bool nextKey(std::string& key) = 0;
    virtual ~IMap() = default;
};

class ISequence {
public:
    virtual bool nextBool(bool& out) = 0;
    virtual int32_t nextInt(int32_t& out) = 0;
    virtual uint32_t nextUnsigned(uint32_t& out) = 0;
    virtual void nextText(CHxText& out) = 0;
    virtual void nextBinary(HxUtil::CMemBlob& out) = 0;
    virtual void nextCert(HxCrypt::CCert& out) = 0;
    virtual void nextSequence(CSequence& out) = 0;
    virtual void nextMap(CMap& out) = 0;
    virtual bool hasMore() = 0;
    virtual ~ISequence() = default;
};

class IParser {
public:
    virtual void getMap(CMap& out) = 0;
    virtual void getSequence(CSequence& out) = 0;
    virtual ~IParser() = default;
};

// Owns an interface object, or holds one it does not own.  A copy starts empty: interface
// objects are not copied.
template <class I> struct Holder {
    bool owns = false;
    I* object = nullptr;

    Holder() = default;
    Holder(const Holder&) noexcept {}
    Holder& operator=(const Holder&) = delete;
    ~Holder() { Set(nullptr, false); }
    void Set(I* p, bool own) {
        if (owns) delete object;
        object = p;
        owns = p && own;
    }
};

// Handles: copies share the parsing object they own (copy on write).  Any operation on a
// handle without one fails with general_error "IDS_PARSING_ERROR".
class CMap : public IMap {
public:
    CMap();
    explicit CMap(IMap* owned);
    // The root of what the parser reads, as a map.
    explicit CMap(const IParser& parser);

    bool hasKey(const std::string& key) override;
    bool getBool(const std::string& key, bool& out) override;
    int32_t getInt(const std::string& key, int32_t& out) override;
    uint32_t getUnsigned(const std::string& key, uint32_t& out) override;
    void getText(const std::string& key, CHxText& out) override;
    void getBinary(const std::string& key, HxUtil::CMemBlob& out) override;
    void getCert(const std::string& key, HxCrypt::CCert& out) override;
    void getSequence(const std::string& key, CSequence& out) override;
    void getMap(const std::string& key, CMap& out) override;
    bool nextKey(std::string& key) override;

private:
    struct Record {
        Holder<IMap> map;
    };
    IMap* Object() const { return impl_->map.object; }
    IMap* Need(int line) const;
    HxUtil::COWPImpl<Record> impl_;
};

class CSequence : public ISequence {
public:
    CSequence();
    explicit CSequence(ISequence* owned);
    // The root of what the parser reads, as a sequence.
    explicit CSequence(const IParser& parser);

    bool nextBool(bool& out) override;
    int32_t nextInt(int32_t& out) override;
    uint32_t nextUnsigned(uint32_t& out) override;
    void nextText(CHxText& out) override;
    void nextBinary(HxUtil::CMemBlob& out) override;
    void nextCert(HxCrypt::CCert& out) override;
    void nextSequence(CSequence& out) override;
    void nextMap(CMap& out) override;
    bool hasMore() override;

private:
    struct Record {
        Holder<ISequence> sequence;
    };
    ISequence* Object() const { return impl_->sequence.object; }
    ISequence* Need(int line) const;
    HxUtil::COWPImpl<Record> impl_;
};

class CParser : public IParser {
public:
    // Without a parser or a ready map every read fails with general_error
    // "IDS_PARSING_ERROR".
    CParser();
    explicit CParser(IParser* owned);
    // Answers getMap with root (sharing it); getSequence fails.
    explicit CParser(const CMap& root);

    void getMap(CMap& out) override;
    void getSequence(CSequence& out) override;

private:
    struct Record {
        // Destroyed in the order map, sequence, parser.
        Holder<IParser> parser;
        Holder<ISequence> sequence;
        Holder<IMap> map;
    };
    HxUtil::COWPImpl<Record> impl_;
};

} // namespace StructureParser
