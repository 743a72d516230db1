#include "HxUtil/Cab.h"

#include "HxUtil/MemBlob.h"
#include "HxUtil/Text.h"
#include "Jq_CabImpl.h"

namespace HxUtil {

CCab::CCab() {
    Jq_CabNew(impl_);
}
CCab::CCab(TarvCab hostCab) {
    Jq_CabWrap(impl_, hostCab);
}
CCab::CCab(const CCab& other) {
    Jq_CabNewCopy(impl_, other.impl_);
}
CCab::CCab(CCab&& other) noexcept : impl_(other.impl_) {
    other.impl_ = nullptr;
}
CCab& CCab::operator=(const CCab& other) {
    Jq_CabAssignCopy(impl_, other.impl_);
    return *this;
}
CCab::~CCab() {
    Jq_CabDelete(impl_);
}

TarvCab CCab::HostCab() const {
    return Jq_CabImpl::HostCab(impl_);
}
uint32_t CCab::NumKeys() const {
    return impl_->NumKeys();
}
bool CCab::KnownKey(const CCabKey& key) const {
    return impl_->KnownKey(key);
}
CCab::Type CCab::GetType(const CCabKey& key) const {
    return impl_->GetType(key);
}
void CCab::Remove(const CCabKey& key) {
    impl_->Remove(key);
}
CCab::Iterator CCab::Begin() const {
    return impl_->Begin();
}
CCab::Iterator CCab::End() const {
    return impl_->End();
}

CMemBlob CCab::GetBinary(const CCabKey& key) const {
    return impl_->GetBinary(key);
}
int32_t CCab::GetInt(const CCabKey& key) const {
    return impl_->GetInt(key);
}
const char* CCab::GetString(const CCabKey& key) const {
    return impl_->GetString(key);
}
CText CCab::GetText(const CCabKey& key) const {
    return impl_->GetText(key);
}
bool CCab::GetBool(const CCabKey& key) const {
    return impl_->GetBool(key);
}
CCab CCab::GetCab(const CCabKey& key) const {
    return impl_->GetCab(key);
}
ICustomCabEntry* CCab::GetCustom(const CCabKey& key) const {
    return impl_->GetCustom(key);
}

void CCab::PutBinary(const CCabKey& key, const IConstMem& value) {
    impl_->PutBinary(key, value);
}
void CCab::PutInt(const CCabKey& key, int32_t value) {
    impl_->PutInt(key, value);
}
void CCab::PutString(const CCabKey& key, const char* value) {
    impl_->PutString(key, value);
}
void CCab::PutText(const CCabKey& key, const IConstText& value) {
    impl_->PutText(key, value);
}
void CCab::PutBool(const CCabKey& key, bool value) {
    impl_->PutBool(key, value);
}
void CCab::PutCab(const CCabKey& key, const CCab& value) {
    impl_->PutCab(key, value.HostCab());
}
void CCab::PutCustom(const CCabKey& key, ICustomCabEntry* entry) {
    impl_->PutCustom(key, entry);
}

bool CCab::IsEqual(const CCab& other) const {
    return Jq_CabImpl::IsEqual(impl_, other.impl_);
}
CText CCab::Dump(const IConstText& indent) const {
    return impl_->Dump(indent);
}
STLBasicString CCab::DumpToString() const {
    return impl_->DumpToString();
}

} // namespace HxUtil
