// The signing dialog's new-appearance command: a new saved appearance, edited and stored.
#include "RizOreDialogs/EditSigAP.h"

#include "ErrorReport.h"
#include "HostAccess.h"

#include <RizOre/APIconFile.h>
#include <RizOre/APSign.h>
#include <RizOreDialogs/SigningDialogSeams.h>

namespace {

bool NewAppearance(TarvUiWindow) {
    SigLayerAppearanceFileRef ref;
    CAPIconFile& file = *ref;
    const bool acquired = file.Acquire(false, true);
    if (!acquired || !file.IsOpen()) {
        if (acquired) file.Release();
        return false;
    }
    bool made = false;
    try {
        CAPIconData data;
        data.file = &file;
        data.kind = HostAtom("None");
        CRtkEditSigAP dialog(data);
        if (EditAppearance(dialog, data, 0, 0, nullptr, nullptr) != 0) {
            file.Store(file.Count(), &data);
            file.Save();
            made = true;
        }
    } catch (...) {
        CQvkError::Report(__LINE__, "CRtkEditSigAP");
    }
    file.Release();
    return made;
}

} // namespace

void InstallAppearanceEditor() {
    SetNewAppearanceEditor(&NewAppearance);
}
