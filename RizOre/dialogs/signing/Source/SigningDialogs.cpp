// The signing and certification dialogs installed for the signature layer.
#include <RizOreDialogs/SigningDialogs.h>

#include "GetSigningParamsDlg.h"

#include <RizOre/State/CGetMDPSettingDlg.h>
#include <RizOre/SigDict/SigningParamsRun.h>

namespace {

class InstalledSigningDialogs : public ISigningDialogs {
public:
    int32_t RunSigningWorkflow(SigningWorkflow& workflow) override {
        SigningChoices choices(workflow);
        CGetSigningParamsDlg dialog(workflow, choices);
        return RunGetSigningParams(dialog) ? 1 : 0;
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
