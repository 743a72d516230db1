// Small services kept with the trusted identities: two properties of an object-layer
// signature and the alert over a document.
#include "RizOre/State/AlertForDoc.h"
#include "RizOre/SigDict/CQelSigData.h"

#include "AlertRecord.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvViewDocHFT.h>

namespace {

CHxText TextCopy(const CHxCab& cab, const char* key) {
    if (cab.IsEmpty() || cab.GetType(key) != kTarvCabText) return CHxText();
    CHxText borrowed = cab.GetText(key);
    CHxText copy(borrowed.Text());
    return copy;
}

} // namespace

CHxText CQelSigData::GetSignerName() const {
    return TextCopy(properties, "Name");
}

CHxText CQelSigData::GetContactInfo() const {
    return TextCopy(properties, "ContactInfo");
}

CHxText CQelSigData::GetPropMDP() const {
    return TextCopy(properties, "Prop_MDP");
}

int32_t ShowAlertOK_ForDoc(const CPDDoc& doc, TarvText message, const char* key, int32_t owned) {
    TarvUiWindow parent = nullptr;
    // No viewer document: the alert is shown over none.
    WithHostFrame(
        [&] {
            TarvWyDoc viewer = HostEntry<TarvViewDoc::ViewerDocProc>(
                gTarvViewHFT, TarvViewDoc::kViewerDoc)(doc.Doc());
            if (viewer)
                parent = HostEntry<TarvViewDoc::DialogParentProc>(
                    gTarvViewHFT, TarvViewDoc::kDialogParent)(viewer);
        },
        [&](uint32_t) { parent = nullptr; });
    return QuickOKAlert(parent, message, key, 1, 1, owned != 0);
}
