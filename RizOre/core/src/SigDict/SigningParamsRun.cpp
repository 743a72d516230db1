/*
 * Runs the signing parameters dialog and, when it ends with anything but 1, shows the error the
 * dialog recorded as an alert. A failure on the way to or inside the dialog is reported and counts
 * as result 0, so the caller only learns whether the dialog ended with 1. The dialog's resource
 * context is closed before the alert appears.
 */
#include "RizOre/SigDict/SigningParamsRun.h"

#include "CResContext.h"
#include "ErrorReport.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvResourceHFT.h>
#include <TarvUiAlert.h>

namespace {

const char* const kSource = "CGetSigningParams";
constexpr uint32_t kSeedValueAppearanceFilter = 2084; // IDS_ErrSeedValueAppearanceFilter

void ShowAlertOKSimple(const CHxText& message) {
    TarvAlertRecord alert{};
    alert.size = sizeof alert;
    alert.icon = 2;
    alert.message = message.Text();
    alert.buttonSet = 1;
    HX_HOST_CALL(kSource, HostEntry<TarvUiAlert::ShowAlertProc>(gTarvViewHFT,
                                                                TarvUiAlert::kShowAlert)(&alert));
}

} // namespace

bool RunGetSigningParams(IGetSigningParamsDlg& dialog) {
    int32_t result = 0;
    try {
        StRtkResourceContext context;
        void* ref = HX_HOST_CALL(kSource, HostEntry<TarvViewRes::GetPluginRefProc>(
                                              gTarvViewQuenbryHFT, TarvViewRes::kGetPluginRef)());
        result = dialog.ShowModal(kGetSigningParamsResource, kGetSigningParamsId, ref);
    } catch (...) {
        result = 0;
        CQvkError::Report(__LINE__, kSource);
    }
    // A dialog that ends with another result but recorded 0 returns false without an alert.
    uint32_t error = result == 1 ? 0 : dialog.RecordedError();
    if (error != 0) {
        CHxText message(static_cast<uint16_t>(error));
        if (error == kSeedValueAppearanceFilter) {
            CHxText filter;
            // A filter that cannot be read becomes empty text, so the token is replaced in that
            // case too.
            if (!dialog.AppearanceFilter(filter) || !filter.Text()) filter = CHxText();
            message.ReplaceToken("%sAF%", filter);
        }
        ShowAlertOKSimple(message);
    }
    return result == 1;
}
