// The host's date entries behind the date wrappers.
#include "HostDateCalls.h"

#include "HostAccess.h"

namespace {

namespace D = TarvHxDate;

// Fetches entry n of the HxExtra table as type F. Nothing here checks one against the other, so
// each wrapper must pair a Proc type with its own entry number.
template <class F> F Entry(unsigned n) {
    return HostEntry<F>(gHxExtraHFT, n);
}

} // namespace

void HxExtraCall102(TarvDate date) {
    Entry<D::DestroyProc>(D::kDestroy)(date);
}
void HxExtraCall107(TarvDate date) {
    Entry<D::SetToCurrentProc>(D::kSetToCurrent)(date);
}
void HxExtraCall108(TarvDate date) {
    Entry<D::SetToNowProc>(D::kSetToNow)(date);
}
// The second argument has no effect, since the host entry takes the date alone.
void HxExtraCall109(TarvDate date, int32_t) {
    Entry<D::ToLocalTimeProc>(D::kToLocalTime)(date);
}
void HostHxExtra_120(TarvDate date, TarvDateRec* out) {
    Entry<D::GetDisplayRecordProc>(D::kGetDisplayRecord)(date, out);
}
void HostHxExtra_119(TarvDate date, TarvDateRec* out) {
    Entry<D::GetRecordProc>(D::kGetRecord)(date, out);
}
