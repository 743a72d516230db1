#include "StructBuilder.h"

#include "Errors.h"

namespace StructureParser {
namespace {

// An empty handle has nothing to parse.
constexpr uint32_t kParsingError = 583; // "IDS_PARSING_ERROR"

template <class I> I* Required(I* object, int line) {
    if (!object) throw general_error(kParsingError, "StructBuilder", line);
    return object;
}

} // namespace

CMap::CMap() : impl_(HxUtil::HostNew<Record>()) {}
CMap::CMap(IMap* owned) : CMap() {
    impl_.writable()->map.Set(owned, true);
}

CMap::CMap(const IParser& parser) : CMap() {
    // Parsing reads; the parser's cursor state is its own business.
    const_cast<IParser&>(parser).parse(*this);
}

IMap* CMap::Need(int line) const {
    return Required(Object(), line);
}

bool CMap::hasKey(const std::string& key) {
    return Need(__LINE__)->hasKey(key);
}
bool CMap::get(const std::string& key, bool& out) {
    return Need(__LINE__)->get(key, out);
}
int32_t CMap::get(const std::string& key, int32_t& out) {
    return Need(__LINE__)->get(key, out);
}
uint32_t CMap::get(const std::string& key, uint32_t& out) {
    return Need(__LINE__)->get(key, out);
}
void CMap::get(const std::string& key, CHxText& out) {
    Need(__LINE__)->get(key, out);
}
void CMap::get(const std::string& key, HxUtil::CMemBlob& out) {
    Need(__LINE__)->get(key, out);
}
void CMap::get(const std::string& key, HxCrypt::CCert& out) {
    Need(__LINE__)->get(key, out);
}
void CMap::get(const std::string& key, CSequence& out) {
    Need(__LINE__)->get(key, out);
}
void CMap::get(const std::string& key, CMap& out) {
    Need(__LINE__)->get(key, out);
}
bool CMap::nextKey(std::string& key) {
    return Need(__LINE__)->nextKey(key);
}

CSequence::CSequence() : impl_(HxUtil::HostNew<Record>()) {}
CSequence::CSequence(ISequence* owned) : CSequence() {
    impl_.writable()->sequence.Set(owned, true);
}

CSequence::CSequence(const IParser& parser) : CSequence() {
    const_cast<IParser&>(parser).parse(*this);
}

ISequence* CSequence::Need(int line) const {
    return Required(Object(), line);
}

bool CSequence::get(bool& out) {
    return Need(__LINE__)->get(out);
}
int32_t CSequence::get(int32_t& out) {
    return Need(__LINE__)->get(out);
}
uint32_t CSequence::get(uint32_t& out) {
    return Need(__LINE__)->get(out);
}
void CSequence::get(CHxText& out) {
    Need(__LINE__)->get(out);
}
void CSequence::get(HxUtil::CMemBlob& out) {
    Need(__LINE__)->get(out);
}
void CSequence::get(HxCrypt::CCert& out) {
    Need(__LINE__)->get(out);
}
void CSequence::get(CSequence& out) {
    Need(__LINE__)->get(out);
}
void CSequence::get(CMap& out) {
    Need(__LINE__)->get(out);
}
bool CSequence::hasMore() {
    return Need(__LINE__)->hasMore();
}

CParser::CParser() : impl_(HxUtil::HostNew<Record>()) {}
CParser::CParser(IParser* owned) : CParser() {
    impl_.writable()->parser.Set(owned, true);
}

CParser::CParser(const CMap& root) : CParser() {
    impl_.writable()->map.Set(new CMap(root), true);
}

void CParser::parse(CMap& out) {
    if (IParser* p = impl_->parser.object)
        p->parse(out);
    else
        out = *static_cast<CMap*>(Required(impl_->map.object, __LINE__));
}
void CParser::parse(CSequence& out) {
    if (IParser* p = impl_->parser.object)
        p->parse(out);
    else
        out = *static_cast<CSequence*>(Required(impl_->sequence.object, __LINE__));
}

} // namespace StructureParser
