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
    const_cast<IParser&>(parser).getMap(*this);
}

IMap* CMap::Need(int line) const {
    return Required(Object(), line);
}

bool CMap::hasKey(const std::string& key) {
    return Need(__LINE__)->hasKey(key);
}
bool CMap::getBool(const std::string& key, bool& out) {
    return Need(__LINE__)->getBool(key, out);
}
int32_t CMap::getInt(const std::string& key, int32_t& out) {
    return Need(__LINE__)->getInt(key, out);
}
uint32_t CMap::getUnsigned(const std::string& key, uint32_t& out) {
    return Need(__LINE__)->getUnsigned(key, out);
}
void CMap::getText(const std::string& key, CHxText& out) {
    Need(__LINE__)->getText(key, out);
}
void CMap::getBinary(const std::string& key, HxUtil::CMemBlob& out) {
    Need(__LINE__)->getBinary(key, out);
}
void CMap::getCert(const std::string& key, HxCrypt::CCert& out) {
    Need(__LINE__)->getCert(key, out);
}
void CMap::getSequence(const std::string& key, CSequence& out) {
    Need(__LINE__)->getSequence(key, out);
}
void CMap::getMap(const std::string& key, CMap& out) {
    Need(__LINE__)->getMap(key, out);
}
bool CMap::nextKey(std::string& key) {
    return Need(__LINE__)->nextKey(key);
}

CSequence::CSequence() : impl_(HxUtil::HostNew<Record>()) {}
CSequence::CSequence(ISequence* owned) : CSequence() {
    impl_.writable()->sequence.Set(owned, true);
}

CSequence::CSequence(const IParser& parser) : CSequence() {
    const_cast<IParser&>(parser).getSequence(*this);
}

ISequence* CSequence::Need(int line) const {
    return Required(Object(), line);
}

bool CSequence::nextBool(bool& out) {
    return Need(__LINE__)->nextBool(out);
}
int32_t CSequence::nextInt(int32_t& out) {
    return Need(__LINE__)->nextInt(out);
}
uint32_t CSequence::nextUnsigned(uint32_t& out) {
    return Need(__LINE__)->nextUnsigned(out);
}
void CSequence::nextText(CHxText& out) {
    Need(__LINE__)->nextText(out);
}
void CSequence::nextBinary(HxUtil::CMemBlob& out) {
    Need(__LINE__)->nextBinary(out);
}
void CSequence::nextCert(HxCrypt::CCert& out) {
    Need(__LINE__)->nextCert(out);
}
void CSequence::nextSequence(CSequence& out) {
    Need(__LINE__)->nextSequence(out);
}
void CSequence::nextMap(CMap& out) {
    Need(__LINE__)->nextMap(out);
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

void CParser::getMap(CMap& out) {
    if (IParser* p = impl_->parser.object)
        p->getMap(out);
    else
        out = *static_cast<CMap*>(Required(impl_->map.object, __LINE__));
}
void CParser::getSequence(CSequence& out) {
    if (IParser* p = impl_->parser.object)
        p->getSequence(out);
    else
        out = *static_cast<CSequence*>(Required(impl_->sequence.object, __LINE__));
}

} // namespace StructureParser
