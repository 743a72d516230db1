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
    const_cast<IParser&>(parser).ParseMap(*this);
}

IMap* CMap::Need(int line) const {
    return Required(Object(), line);
}

bool CMap::Has(const std::string& key) {
    return Need(__LINE__)->Has(key);
}
bool CMap::GetBool(const std::string& key, bool& out) {
    return Need(__LINE__)->GetBool(key, out);
}
int32_t CMap::GetInt(const std::string& key, int32_t& out) {
    return Need(__LINE__)->GetInt(key, out);
}
uint32_t CMap::GetUInt(const std::string& key, uint32_t& out) {
    return Need(__LINE__)->GetUInt(key, out);
}
void CMap::GetText(const std::string& key, CHxText& out) {
    Need(__LINE__)->GetText(key, out);
}
void CMap::GetBinary(const std::string& key, HxUtil::CMemBlob& out) {
    Need(__LINE__)->GetBinary(key, out);
}
void CMap::GetCert(const std::string& key, HxCrypt::CCert& out) {
    Need(__LINE__)->GetCert(key, out);
}
void CMap::GetSequence(const std::string& key, CSequence& out) {
    Need(__LINE__)->GetSequence(key, out);
}
void CMap::GetMap(const std::string& key, CMap& out) {
    Need(__LINE__)->GetMap(key, out);
}
bool CMap::NextKey(std::string& key) {
    return Need(__LINE__)->NextKey(key);
}

CSequence::CSequence() : impl_(HxUtil::HostNew<Record>()) {}
CSequence::CSequence(ISequence* owned) : CSequence() {
    impl_.writable()->sequence.Set(owned, true);
}

CSequence::CSequence(const IParser& parser) : CSequence() {
    const_cast<IParser&>(parser).ParseSequence(*this);
}

ISequence* CSequence::Need(int line) const {
    return Required(Object(), line);
}

bool CSequence::GetBool(bool& out) {
    return Need(__LINE__)->GetBool(out);
}
int32_t CSequence::GetInt(int32_t& out) {
    return Need(__LINE__)->GetInt(out);
}
uint32_t CSequence::GetUInt(uint32_t& out) {
    return Need(__LINE__)->GetUInt(out);
}
void CSequence::GetText(CHxText& out) {
    Need(__LINE__)->GetText(out);
}
void CSequence::GetBinary(HxUtil::CMemBlob& out) {
    Need(__LINE__)->GetBinary(out);
}
void CSequence::GetCert(HxCrypt::CCert& out) {
    Need(__LINE__)->GetCert(out);
}
void CSequence::GetSequence(CSequence& out) {
    Need(__LINE__)->GetSequence(out);
}
void CSequence::GetMap(CMap& out) {
    Need(__LINE__)->GetMap(out);
}
bool CSequence::HasMore() {
    return Need(__LINE__)->HasMore();
}

CParser::CParser() : impl_(HxUtil::HostNew<Record>()) {}
CParser::CParser(IParser* owned) : CParser() {
    impl_.writable()->parser.Set(owned, true);
}

CParser::CParser(const CMap& root) : CParser() {
    impl_.writable()->map.Set(new CMap(root), true);
}

void CParser::ParseMap(CMap& out) {
    if (IParser* p = impl_->parser.object)
        p->ParseMap(out);
    else
        out = *static_cast<CMap*>(Required(impl_->map.object, __LINE__));
}
void CParser::ParseSequence(CSequence& out) {
    if (IParser* p = impl_->parser.object)
        p->ParseSequence(out);
    else
        out = *static_cast<CSequence*>(Required(impl_->sequence.object, __LINE__));
}

} // namespace StructureParser
