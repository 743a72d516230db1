// The host's file dialogs for the security object's file methods with bUI: the open dialog
// asks again while the chosen path is no existing file, the save dialog takes what is chosen.
#include "KsFileChoice.h"

#include "CUIOpenDlg.h"
#include "HostFrame.h"
#include "KsValues.h"

#include <TarvUiAlert.h>

namespace {

const char* const kSource = "KsFiles";
constexpr uint16_t kCertificateFiles = 896;  // the filter's label
constexpr uint16_t kNotACertificate = 899;   // the alert after a path that is no file
constexpr int32_t kIconCaution = 2;
constexpr uint16_t kButtonsOK = 1;

void Prepare(CUIOpenDlg& dlg, const CHxPathName& start, const char* prompt, bool certificates) {
    dlg.flags = 4;
    if (!start.IsEmpty()) dlg.SetStartingPath(start, nullptr);
    if (prompt) {
        CHxText title = KsText(prompt);
        dlg.SetTitle(title.Text());
    }
    if (certificates) dlg.AddFilter(kCertificateFiles, "cer", 0, 0);
}

// A one-button alert with the plug-in's string; false when the host could not show it.
bool Alert(uint16_t stringNumber) {
    CHxText message(stringNumber);
    TarvAlertRecord alert{};
    alert.size = sizeof alert;
    alert.icon = kIconCaution;
    alert.message = message.Text();
    alert.buttonSet = kButtonsOK;
    return HX_HOST_CALL(kSource, HostEntry<TarvUiAlert::ShowAlertProc>(
                                     gTarvViewHFT, TarvUiAlert::kShowAlert)(&alert)) != 0;
}

} // namespace

bool KsChooseFileToOpen(const CHxPathName& start, const char* prompt, bool certificates,
                        CHxPathName& chosen) {
    CUIOpenFileDlg dlg(1, 1);
    Prepare(dlg, start, prompt, certificates);
    while (dlg.Run() && dlg.PathCount() > 0) {
        CHxPathName path = dlg.GetPath(0);
        if (path.IsFile()) {
            chosen = path;
            return true;
        }
        if (!Alert(kNotACertificate)) return false;
    }
    return false;
}

bool KsChooseFileToSave(const CHxPathName& start, const char* prompt, CHxPathName& chosen) {
    CUISaveFileDlg dlg(1, 1);
    Prepare(dlg, start, prompt, true);
    if (!dlg.Run() || dlg.PathCount() == 0) return false;
    chosen = dlg.GetPath(0);
    return true;
}
