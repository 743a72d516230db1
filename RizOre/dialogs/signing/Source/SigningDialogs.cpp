// The signing and certification dialogs installed for the signature layer.
#include <RizOreDialogs/SigningDialogs.h>

#include "GetSigningParamsDlg.h"

#include "ErrorReport.h"

#include <RizOre/State/CGetMDPSettingDlg.h>
#include <RizOre/SigDict/SigningParamsRun.h>

namespace {

// The signing dialog over the signing context and the user's choices: its result, 0 when it
// throws or its commit failed (both reported).
int32_t RunGetSigningParamsDialog(SigningWorkflow& workflow, SigningChoices& choices) {
    try {
        CGetSigningParamsDlg dialog(workflow, choices);
        return RunGetSigningParams(dialog) && !dialog.CommitFailed() ? 1 : 0;
    } catch (...) {
        CQvkError::Report(__LINE__, "RunGetSigningParamsDialog");
        return 0;
    }
}

class InstalledSigningDialogs : public ISigningDialogs {
public:
    int32_t RunSigningWorkflow(SigningWorkflow& workflow) override {
        SigningChoices choices(workflow);
        return RunGetSigningParamsDialog(workflow, choices);
    }

    int32_t RunMDPSetting(TarvQelObj, int32_t& level) override {
        MDPSettings settings;
        settings.level = level;
        CGetMDPSettingDlg dialog(settings);
        const bool ok = CGetMDPSettingDlg::DoModal(dialog, document_);
        level = dialog.Settings().level;
        return ok ? 1 : 0;
    }

    void SetDocument(TarvPDDoc document) { document_ = document; }

private:
    TarvPDDoc document_ = nullptr;
};

InstalledSigningDialogs& Installed() {
    static InstalledSigningDialogs dialogs;
    return dialogs;
}

} // namespace

ISigningDialogs& SigningDialogsOfThisPlugin() {
    return Installed();
}

ISigningDialogs* InstallSigningDialogs() {
    return SetSigningDialogs(&Installed());
}
