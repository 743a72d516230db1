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
    virtual void AppendBool(bool value) = 0;
    virtual void AppendInt(int32_t value) = 0;
    virtual void AppendUInt(uint32_t value) = 0;
    virtual void AppendText(const CHxText& value) = 0;
    virtual void AppendBinary(const HxUtil::IConstMem& value) = 0;
    virtual void AppendCert(const HxCrypt::CCert& value) = 0;
    // Takes the child over (null does nothing).
    virtual void AppendConstructed(Constructed* child) = 0;
};

class Map : public Constructed {
public:
    virtual void PutBool(const std::string& key, bool value) = 0;
    virtual void PutInt(const std::string& key, int32_t value) = 0;
    virtual void PutUInt(const std::string& key, uint32_t value) = 0;
    virtual void PutText(const std::string& key, const CHxText& value) = 0;
    virtual void PutBinary(const std::string& key, const HxUtil::IConstMem& value) = 0;
    virtual void PutCert(const std::string& key, const HxCrypt::CCert& value) = 0;
    virtual void PutConstructed(const std::string& key, Constructed* child) = 0;
};

class Builder {
public:
    // New, empty; the caller owns them (until it puts or appends them into a parent).
    virtual Sequence* NewSequence() = 0;
    virtual Map* NewMap() = 0;
    virtual ~Builder() = default;
};

} // namespace StructureBuilder

namespace StructureParser {

class CMap;
class CSequence;

class IMap {
public:
    virtual bool Has(const std::string& key) = 0;
    virtual bool GetBool(const std::string& key, bool& out) = 0;
    virtual int32_t GetInt(const std::string& key, int32_t& out) = 0;
    virtual uint32_t GetUInt(const std::string& key, uint32_t& out) = 0;
    virtual void GetText(const std::string& key, CHxText& out) = 0;
    virtual void GetBinary(const std::string& key, HxUtil::CMemBlob& out) = 0;
    // The member's bytes as a certificate.
    virtual void GetCert(const std::string& key, HxCrypt::CCert& out) = 0;
    virtual void GetSequence(const std::string& key, CSequence& out) = 0;
    virtual void GetMap(const std::string& key, CMap& out) = 0;
    // The next key of the map's enumeration; false after the last.
    virtual bool NextKey(std::string& key) = 0;
    virtual ~IMap() = default;
};

class ISequence {
public:
    virtual bool GetBool(bool& out) = 0;
    virtual int32_t GetInt(int32_t& out) = 0;
    virtual uint32_t GetUInt(uint32_t& out) = 0;
    virtual void GetText(CHxText& out) = 0;
    virtual void GetBinary(HxUtil::CMemBlob& out) = 0;
    virtual void GetCert(HxCrypt::CCert& out) = 0;
    virtual void GetSequence(CSequence& out) = 0;
    virtual void GetMap(CMap& out) = 0;
    virtual bool HasMore() = 0;
    virtual ~ISequence() = default;
};

class IParser {
public:
    virtual void ParseMap(CMap& out) = 0;
    virtual void ParseSequence(CSequence& out) = 0;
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

    bool Has(const std::string& key) override;
    bool GetBool(const std::string& key, bool& out) override;
    int32_t GetInt(const std::string& key, int32_t& out) override;
    uint32_t GetUInt(const std::string& key, uint32_t& out) override;
    void GetText(const std::string& key, CHxText& out) override;
    void GetBinary(const std::string& key, HxUtil::CMemBlob& out) override;
    void GetCert(const std::string& key, HxCrypt::CCert& out) override;
    void GetSequence(const std::string& key, CSequence& out) override;
    void GetMap(const std::string& key, CMap& out) override;
    bool NextKey(std::string& key) override;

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

    bool GetBool(bool& out) override;
    int32_t GetInt(int32_t& out) override;
    uint32_t GetUInt(uint32_t& out) override;
    void GetText(CHxText& out) override;
    void GetBinary(HxUtil::CMemBlob& out) override;
    void GetCert(HxCrypt::CCert& out) override;
    void GetSequence(CSequence& out) override;
    void GetMap(CMap& out) override;
    bool HasMore() override;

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
    // Answers ParseMap with root (sharing it); ParseSequence fails.
    explicit CParser(const CMap& root);

    void ParseMap(CMap& out) override;
    void ParseSequence(CSequence& out) override;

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
