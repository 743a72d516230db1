#include "KsStructure.h"

#include "KsCertificate.h"

#include "HxUtil/ConstMem.h"
#include "HxUtil/Encoding.h"

namespace KsStructure {

namespace {

template <class T> CKs::Val Make(const CKs::Context& ctx, const T& v) { return CKs::Val(ctx, v); }

CKs::Val Make(const CKs::Context& ctx, const HxUtil::IConstMem& bytes) {
    return CKs::Val(ctx, KsHex(bytes));
}

CKs::Val Make(const CKs::Context& ctx, const HxCrypt::CCert& cert) {
    return CKs::Val(MakeKsCertificateObject(ctx, cert));
}

void ReadCert(const CKs::Val& v, HxCrypt::CCert& out) {
    if (v.Type() != kTarvKsTypeObject) return;
    if (const HxCrypt::CCert* cert = KsCertificateOf(v.ObjectHandle())) out = *cert;
}

// Bytes: a Certificate object gives its DER, anything else is read as hexadecimal.
HxUtil::CMemBlob ReadBytes(const CKs::Val& v) {
    if (v.Type() == kTarvKsTypeObject)
        if (const HxCrypt::CCert* cert = KsCertificateOf(v.ObjectHandle()))
            return cert->getEncoded();
    return KsUnhex(v.String());
}

} // namespace

void Constructed::Append(const CKs::Val& v) {
    int32_t at = value_.IsArray() ? static_cast<int32_t>(value_.Length()) : 0;
    CKs::Property(value_, at) = v;
}

CKs::Val Constructed::Next() {
    return CKs::Property(value_, static_cast<int32_t>(position_++)).Read();
}

#define KS_PUT(Kind, T)                                                                          \
    void Constructed::Put##Kind(const std::string& key, T value) {                               \
        CKs::Property(value_, key.c_str()) = Make(value_.Ctx(), value);                          \
    }                                                                                            \
    void Constructed::Append##Kind(T value) { Append(Make(value_.Ctx(), value)); }
KS_PUT(Bool, bool)
KS_PUT(Int, int32_t)
KS_PUT(UInt, uint32_t)
KS_PUT(Text, const CHxText&)
KS_PUT(Binary, const HxUtil::IConstMem&)
KS_PUT(Cert, const HxCrypt::CCert&)
#undef KS_PUT

void Constructed::PutConstructed(const std::string& key, StructureBuilder::Constructed* child) {
    if (auto* mine = dynamic_cast<Constructed*>(child))
        CKs::Property(value_, key.c_str()) = mine->value_;
    delete child;
}

void Constructed::AppendConstructed(StructureBuilder::Constructed* child) {
    if (auto* mine = dynamic_cast<Constructed*>(child)) Append(mine->value_);
    delete child;
}

bool Constructed::Has(const std::string& key) {
    return CKs::Property(value_, key.c_str()).Has();
}

namespace {
CKs::Val At(const CKs::Val& v, const std::string& key) {
    return CKs::Property(v, key.c_str()).Read();
}
} // namespace

bool Constructed::GetBool(const std::string& key, bool& out) { return out = At(value_, key).Int() != 0; }
int32_t Constructed::GetInt(const std::string& key, int32_t& out) { return out = At(value_, key).Int(); }
uint32_t Constructed::GetUInt(const std::string& key, uint32_t& out) {
    return out = At(value_, key).Uns();
}
void Constructed::GetText(const std::string& key, CHxText& out) { out = At(value_, key).Text(); }
void Constructed::GetBinary(const std::string& key, HxUtil::CMemBlob& out) {
    out = ReadBytes(At(value_, key));
}
void Constructed::GetCert(const std::string& key, HxCrypt::CCert& out) { ReadCert(At(value_, key), out); }
void Constructed::GetSequence(const std::string& key, StructureParser::CSequence& out) {
    out = StructureParser::CSequence(new Constructed(At(value_, key)));
}
void Constructed::GetMap(const std::string& key, StructureParser::CMap& out) {
    out = StructureParser::CMap(new Constructed(At(value_, key)));
}

bool Constructed::NextKey(std::string& key) {
    if (!keysRead_) {
        keys_ = KsPropertyNames(value_);
        keysRead_ = true;
    }
    if (position_ >= keys_.size()) return false;
    key = keys_[position_++];
    return true;
}

bool Constructed::GetBool(bool& out) { return out = Next().Int() != 0; }
int32_t Constructed::GetInt(int32_t& out) { return out = Next().Int(); }
uint32_t Constructed::GetUInt(uint32_t& out) { return out = Next().Uns(); }
void Constructed::GetText(CHxText& out) { out = Next().Text(); }
void Constructed::GetBinary(HxUtil::CMemBlob& out) { out = ReadBytes(Next()); }
void Constructed::GetCert(HxCrypt::CCert& out) { ReadCert(Next(), out); }
void Constructed::GetSequence(StructureParser::CSequence& out) {
    out = StructureParser::CSequence(new Constructed(Next()));
}
void Constructed::GetMap(StructureParser::CMap& out) {
    out = StructureParser::CMap(new Constructed(Next()));
}
bool Constructed::HasMore() {
    return CKs::Property(value_, static_cast<int32_t>(position_)).Has();
}

StructureBuilder::Sequence* Builder::NewSequence() {
    return new Constructed(CKs::Val::NewOf(ctx_, "Array"));
}

StructureBuilder::Map* Builder::NewMap() {
    return new Constructed(CKs::Val::NewOf(ctx_, "Object"));
}

void Parser::ParseMap(StructureParser::CMap& out) {
    out = StructureParser::CMap(new Constructed(value_));
}

void Parser::ParseSequence(StructureParser::CSequence& out) {
    out = StructureParser::CSequence(new Constructed(value_));
}

CKs::Val TakeValue(const CKs::Context& ctx, StructureBuilder::Constructed* root) {
    CKs::Val v(ctx);
    if (auto* mine = dynamic_cast<Constructed*>(root)) v = mine->Value();
    delete root;
    return v;
}

} // namespace KsStructure

std::string KsHex(const HxUtil::IConstMem& bytes) {
    HxUtil::CMemBlob hex = HxUtil::EncodeHex(bytes);
    std::string s(reinterpret_cast<const char*>(hex.Data()), hex.Size());
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

HxUtil::CMemBlob KsUnhex(const std::string& text) {
    return HxUtil::DecodeHex(HxUtil::CConstMem(text.data(), static_cast<uint32_t>(text.size())));
}
