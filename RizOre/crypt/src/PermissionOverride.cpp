#include "RizOre/PermissionOverride.h"

#include "CaughtFailure.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include "WyAlert.h"

#include <TarvSigHostHFT.h>

namespace {

const char* const kSource = "PermissionOverrideScope";

int32_t Ask(TarvPDDoc doc, int32_t object, int32_t operation) {
    return HX_HOST_CALL(
        kSource, HostEntry<TarvPDModel::PermRequestProc>(gPDModelHFT, TarvPDModel::kPermRequest)(
                     doc, object, operation, nullptr));
}

void Tool(unsigned entry, TarvPDDoc doc, int32_t object, int32_t operation) {
    HX_HOST_CALL(kSource, HostEntry<TarvPermOverride::OverrideProc>(gCoreToolHFT,
                                                                    entry)(doc, object, operation));
}

} // namespace

PermissionOverrideScope::PermissionOverrideScope(TarvPDDoc document, int32_t object,
                                                 int32_t operation)
    : document_(document), object_(object), operation_(operation) {
    Apply();
}

PermissionOverrideScope::~PermissionOverrideScope() {
    try {
        Release();
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "returning the permission");
    }
}

void PermissionOverrideScope::Apply() {
    if (!document_) return;
    if (Ask(document_, object_, operation_) == 0) return;
    if (!first_) {
        first_ = 1;
        Tool(TarvPermOverride::kLift, document_, object_, operation_);
    }
    if (Ask(document_, object_, operation_) == 0) return;
    if (!second_) {
        second_ = 1;
        Tool(TarvPermOverride::kLiftAll, document_, object_, operation_);
    }
}

void PermissionOverrideScope::Release() {
    if (first_) {
        first_ = 0;
        Tool(TarvPermOverride::kRestore, document_, object_, operation_);
    }
    if (second_) {
        second_ = 0;
        Tool(TarvPermOverride::kRestoreAll, document_, object_, operation_);
    }
}

int ShowWyAlertQuestion(int32_t icon, TarvText message, int32_t withCancel) {
    CWyAlert alert;
    return alert.Ask(icon, withCancel ? 4 : 3, message, nullptr, nullptr, nullptr, 0);
}
