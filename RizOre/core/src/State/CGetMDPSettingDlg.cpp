/*
 * Runs a modal dialog in which the user picks one of three levels, held in settings_.level as 1 to
 * 3. CreateItems shows the stored level in the list, Validate accepts once an entry is chosen, and
 * Commit writes the choice back. List positions count from 0 and levels from 1, so each conversion
 * shifts by one.
 */
#include "RizOre/State/CGetMDPSettingDlg.h"

#include "CResContext.h"
#include "CaughtFailure.h"
#include "ErrorReport.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "PluginUtilsToolkit.h"
#include "RtkRefs.h"

#include <TarvResourceHFT.h>
#include <TarvUiViewer.h>
#include <TarvViewDocHFT.h>

// True means RunModal returned 1. Without a document, or without a view for it, the dialog runs
// with a null parent; an exception counts as a dialog that was not accepted.
bool CGetMDPSettingDlg::DoModal(CGetMDPSettingDlg& dialog, TarvPDDoc document) {
    StRtkResourceContext resources;
    int32_t result = 0;
    try {
        // The document's view, and the window it is shown in.
        TarvWyDoc view =
            document ? HX_HOST_CALL("CGetMDPSetting", HostEntry<TarvViewDoc::ViewerDocProc>(
                                                          gTarvViewHFT, TarvViewDoc::kViewerDoc)(
                                                          document))
                     : nullptr;
        TarvUiWindow parent =
            view ? HX_HOST_CALL("CGetMDPSetting",
                                HostEntry<TarvUiView::WindowOfDocumentProc>(
                                    gTarvViewHFT, TarvUiView::kWindowOfDocument)(view))
                 : nullptr;
        TarvPluginRef ref =
            HX_HOST_CALL("CGetMDPSetting", HostEntry<TarvViewRes::GetPluginRefProc>(
                                               gTarvViewQuenbryHFT, TarvViewRes::kGetPluginRef)());
        result = dialog.RunModal(false, ref, parent, "rtkGetMDPSetting", 20234, 0, 0);
    } catch (...) {
        // Reporting can throw as well; the inner try keeps that from leaving DoModal.
        try {
            CQvkError::Report(66, "CGetMDPSetting");
        } catch (...) {
            LogCaughtFailure("CGetMDPSetting", __LINE__, "reporting an error");
        }
        result = 0;
    }
    return result == 1;
}

namespace {

constexpr const char* kSource = "CGetMDPSetting";
constexpr int32_t kChoice = TarvFourCC("ch_N");
constexpr int32_t kHelp = TarvFourCC("ch_?");

} // namespace

void CGetMDPSettingDlg::CreateItems() {
    try {
        SetPictureButtonImage(ItemByID(kHelp), "A_HelpGreen_Sm_N.png", 16, 16, 0);
        bindings_.Add(this, Dialog(), kHelp, 5, &CGetMDPSettingDlg::OnHelp);
        const int32_t level = settings_.level;
        // With no valid stored level the list is left as it came, while the help button above is
        // already bound.
        if (level < 1 || level > 3) return;
        CRtkListRef list = CRtkItemRef(ItemByID(kChoice)).GetList();
        // Level 2 selects entry 1 and deselects entries 0 and 2.
        for (int32_t i = 0, n = list.Count(); i < n; ++i)
            list.GetEntry(i).Select(i == level - 1 ? 1 : 0);
        // ChosenLevel asks for the active entry before the selected one, so selecting alone would
        // not be enough.
        if (CRtkEntryRef e = list.GetEntry(level - 1); e.Get()) e.SetActive(1);
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

void CGetMDPSettingDlg::DestroyItems() {
    bindings_.Clear();
}

// Falls back to the first selected entry when none is active. Index 2 gives level 3; no entry, or
// an index past 2, gives 0, which Validate refuses.
int32_t CGetMDPSettingDlg::ChosenLevel() const {
    CRtkListRef list = CRtkItemRef(ItemByID(kChoice)).GetList();
    if (!list) return 0;
    CRtkEntryRef shown = list.GetActive();
    if (!shown) shown = list.GetSelected(0);
    const int32_t entry = shown ? shown.GetIndex() : -1;
    return entry >= 0 && entry <= 2 ? entry + 1 : 0;
}

bool CGetMDPSettingDlg::Validate() {
    try {
        return ChosenLevel() != 0;
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
        return false;
    }
}

void CGetMDPSettingDlg::Commit() {
    try {
        // If ChosenLevel throws, the assignment is not reached and the earlier level stays.
        settings_.level = ChosenLevel();
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

void CGetMDPSettingDlg::OnHelp() {
    try {
        HX_HOST_CALL(kSource, HostEntry<TarvUiView::ShowHelpProc>(gTarvViewHFT, TarvUiView::kShowHelp)(
                                  0, "Dlg_SigningMDP"));
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}
