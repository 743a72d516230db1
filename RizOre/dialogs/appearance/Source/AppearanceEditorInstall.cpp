// The signing dialog's new-appearance command: a new saved appearance, edited and stored.
#include "RizOreDialogs/EditSigAP.h"

#include "ErrorReport.h"
#include "HostAccess.h"
#include "StringTable.h"

#include <RizOre/Appearances/APIconFile.h>
#include <RizOre/Appearances/APSign.h>
#include <RizOreDialogs/SigningDialogSeams.h>

namespace {

// Opens the saved-appearance file, lets the user edit a fresh appearance over sample texts and
// stores the result when the editor returns non-zero. The file is acquired before anything else
// and given back on both ways out: at the early return, and after the try block, which a caught
// failure also reaches. InstallAppearanceEditor registers the function with the signing dialog.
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
        // The editor shows the new appearance over sample texts.
        const std::pair<size_t, const char*> samples[] = {
            {kAPName, "IDS_SAMPLE_CN"},
            {kAPDN, "IDS_SAMPLE_DN"},
            {kAPReason, "IDS_SAMPLE_SIGN_REASON"},
            {kAPLocation, "IDS_SAMPLE_SIGN_LOCATION"}};
        for (const auto& [item, name] : samples)
            data.items.value[item] = CHxText(static_cast<uint16_t>(StringTableNumber(name)));
        CRtkEditSigAP dialog(data);
        if (EditAppearance(dialog, data, 0, 0, nullptr, nullptr) != 0) {
            file.Store(file.Count(), &data);
            file.Save();
            // Set last, so a Store or Save that throws still makes the command return false.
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
