// A signature's validation data in its document's security store.
#include "RizOre/DSS/CDSS.h"
#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/SigDict/CSigDict.h"

namespace {

// The document's store, when the document has a record (none is made here).
CDSS* StoreOf(TarvPDDoc document) {
    CRizOreGlobal* g = GetRizOreGlobal();
    ISigDocTracker* tracker = g ? g->GetAppearances() : nullptr;
    ISigDocRecord* record = tracker && document ? tracker->FindDocRecord(document, false) : nullptr;
    return record ? record->GetDSS() : nullptr;
}

} // namespace

uint32_t CSigDict::RecordValidationData() {
    CDSS* dss = StoreOf(document);
    return dss && dss->RecordSignature(value, true) ? 1 : 0;
}

void CSigDict::RemoveValidationData(bool alsoVRI, bool alsoDSS) {
    CDSS* dss = StoreOf(document);
    if (!dss) return;
    dss->Store().removeInformation(value);
    if (alsoVRI) dss->RemoveSignature(value, alsoDSS);
}
