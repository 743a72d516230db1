#include "StructBuilder.h"

namespace StructureParser {

CMap::CMap() : impl_(HxUtil::HostNew<Record>()) {}
CMap::CMap(IMap* owned) : CMap() {
    impl_.writable()->map.Set(owned, true);
}

bool CMap::hasKey(const std::string& key) {
    return Object() && Object()->hasKey(key);
}
bool CMap::get(const std::string& key, bool& out) {
    return Object() ? Object()->get(key, out) : (out = false);
}
int32_t CMap::get(const std::string& key, int32_t& out) {
    return Object() ? Object()->get(key, out) : (out = 0);
}
uint32_t CMap::get(const std::string& key, uint32_t& out) {
    return Object() ? Object()->get(key, out) : (out = 0);
}
void CMap::get(const std::string& key, CHxText& out) {
    if (Object())
        Object()->get(key, out);
    else
        out = static_cast<TarvText>(nullptr);
}
void CMap::get(const std::string& key, HxUtil::CMemBlob& out) {
    if (Object())
        Object()->get(key, out);
    else
        out = HxUtil::CMemBlob();
}
void CMap::get(const std::string& key, CSequence& out) {
    if (Object())
        Object()->get(key, out);
    else
        out = CSequence();
}
void CMap::get(const std::string& key, CMap& out) {
    if (Object())
        Object()->get(key, out);
    else
        out = CMap();
}
bool CMap::nextKey(std::string& key) {
    return Object() && Object()->nextKey(key);
}

CSequence::CSequence() : impl_(HxUtil::HostNew<Record>()) {}
CSequence::CSequence(ISequence* owned) : CSequence() {
    impl_.writable()->sequence.Set(owned, true);
}

bool CSequence::get(bool& out) {
    return Object() ? Object()->get(out) : (out = false);
}
int32_t CSequence::get(int32_t& out) {
    return Object() ? Object()->get(out) : (out = 0);
}
uint32_t CSequence::get(uint32_t& out) {
    return Object() ? Object()->get(out) : (out = 0);
}
void CSequence::get(CHxText& out) {
    if (Object())
        Object()->get(out);
    else
        out = static_cast<TarvText>(nullptr);
}
void CSequence::get(HxUtil::CMemBlob& out) {
    if (Object())
        Object()->get(out);
    else
        out = HxUtil::CMemBlob();
}
void CSequence::get(CSequence& out) {
    if (Object())
        Object()->get(out);
    else
        out = CSequence();
}
void CSequence::get(CMap& out) {
    if (Object())
        Object()->get(out);
    else
        out = CMap();
}
bool CSequence::hasMore() {
    return Object() && Object()->hasMore();
}

CParser::CParser() : impl_(HxUtil::HostNew<Record>()) {}
CParser::CParser(IParser* owned) : CParser() {
    impl_.writable()->parser.Set(owned, true);
}

void CParser::parse(CMap& out) {
    if (IParser* p = impl_->parser.object)
        p->parse(out);
    else
        out = CMap();
}
void CParser::parse(CSequence& out) {
    if (IParser* p = impl_->parser.object)
        p->parse(out);
    else
        out = CSequence();
}

} // namespace StructureParser
