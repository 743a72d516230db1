// The host's date and memory entries behind the wrappers.
#include <RizOreDialogs/HostCallWrappers.h>

#include <HostAccess.h>
#include <HostFrame.h>

namespace {

constexpr const char* kSource = "HostCallWrappers";
namespace D = TarvHxDate;

template <class F> F Entry(unsigned n) {
    return HostEntry<F>(gHxExtraHFT, n);
}

} // namespace

void HxExtraCall102(TarvDate date) {
    HX_HOST_CALL(kSource, Entry<D::DestroyProc>(D::kDestroy)(date));
}
void HxExtraCall107(TarvDate date) {
    HX_HOST_CALL(kSource, Entry<D::SetToCurrentProc>(D::kSetToCurrent)(date));
}
void HxExtraCall108(TarvDate date) {
    HX_HOST_CALL(kSource, Entry<D::SetToNowProc>(D::kSetToNow)(date));
}
void HxExtraCall109(TarvDate date, int32_t) {
    HX_HOST_CALL(kSource, Entry<D::ToLocalTimeProc>(D::kToLocalTime)(date));
}
void HostHxExtra_120(TarvDate date, TarvDateRec* out) {
    HX_HOST_CALL(kSource, Entry<D::GetDisplayRecordProc>(D::kGetDisplayRecord)(date, out));
}
void HostHxExtra_119(TarvDate date, TarvDateRec* out) {
    HX_HOST_CALL(kSource, Entry<D::GetRecordProc>(D::kGetRecord)(date, out));
}

void HostMemHolder::release() {
    if (block_) HxUtil::HostFree(block_);
    block_ = nullptr;
}
