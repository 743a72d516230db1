#include "Permissions.h"

#include "pdf/entries/QelHandles.h"
#include "core/Host.h"

#include <TarvSigHostHFT.h>

#include <map>
#include <tuple>

namespace tarv::host::pdf {
namespace {

struct Refusal {
    int level = 0;
    int lifts = 0; // 1 after 253, 2 after 253 and 131
};
using Key = std::tuple<TarvPDDoc, int32_t, int32_t>;

std::map<Key, Refusal>& R() {
    static std::map<Key, Refusal> r;
    return r;
}

void Lift(TarvPDDoc d, int32_t object, int32_t operation) {
    PDRec(d);
    Refusal& r = R()[{d, object, operation}];
    if (r.lifts < 1) r.lifts = 1;
}
void LiftAll(TarvPDDoc d, int32_t object, int32_t operation) {
    PDRec(d);
    Refusal& r = R()[{d, object, operation}];
    if (r.lifts >= 1) r.lifts = 2;
}
void Restore(TarvPDDoc d, int32_t object, int32_t operation) {
    PDRec(d);
    Refusal& r = R()[{d, object, operation}];
    r.lifts = 0;
}
void RestoreAll(TarvPDDoc d, int32_t object, int32_t operation) {
    PDRec(d);
    Refusal& r = R()[{d, object, operation}];
    if (r.lifts == 2) r.lifts = 1;
}

void Install(Host& h) {
    R().clear();
    h.Define<&LiftAll>("CoreTool", TarvPermOverride::kLiftAll);
    h.Define<&RestoreAll>("CoreTool", TarvPermOverride::kRestoreAll);
    h.Define<&Lift>("CoreTool", TarvPermOverride::kLift);
    h.Define<&Restore>("CoreTool", TarvPermOverride::kRestore);
}

const HostModule module("Permission overrides", &Install);

} // namespace

void RefusePermission(TarvPDDoc doc, int32_t object, int32_t operation, int level) {
    R()[{doc, object, operation}] = Refusal{level, 0};
}

int32_t PermissionRefusal(TarvPDDoc doc, int32_t object, int32_t operation) {
    auto it = R().find({doc, object, operation});
    if (it == R().end()) return 0;
    const Refusal& r = it->second;
    return r.level > r.lifts ? r.level : 0;
}

int PermissionLifts(TarvPDDoc doc, int32_t object, int32_t operation) {
    auto it = R().find({doc, object, operation});
    return it == R().end() ? 0 : it->second.lifts;
}

} // namespace tarv::host::pdf
