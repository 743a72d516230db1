// The FDF export wizard and its six pages: Options, Identity, Sign, Email, Save, Finish.  The
// pages read and write the wizard's data and have the wizard rebuild its page list; the
// wizard writes or sends the result once the user finishes.
#pragma once
#include "IFDFExportWizardClient.h"
#include "NukEventHandlers.h"
#include "PluginWizard.h"

#include "CFDFEncoder.h"
#include "CHxPathName.h"
#include "CHxText.h"

#include <TarvSecurityHandler.h>

#include <memory>
#include <string>

namespace FDFExport {

class Wizard;

// Identity items of the host: 0 login name, 1 name, 2 organisation, 3 e-mail, 4 unit, 5 title.
bool NeedsIdentity();
// The string of the plug-in's table by its name.
CHxText Str(const char* name);
// What every page shares: its wizard, the frame while shown, its title and item helpers.
class Panel : public IRtkPluginPanel {
public:
    Panel(int32_t resourceID, const char* title);
    void setContainer(IRtkPluginPanelContainer* container) override;
    int32_t getResourceID() override { return resourceID_; }
    TarvText getTitle() override { return title_.Text(); }
    void createItems(CTarvRtkDialog& dialog) override;
    bool validate(CTarvRtkDialog&) override { return true; }
    void commit(CTarvRtkDialog&) override {}
    void destroyItems(CTarvRtkDialog&) override { dialog_ = nullptr; }

protected:
    virtual void Enter() = 0;
    TarvRtkItem Item(int32_t id) const;
    // Ends the item at least margin inside the panel area's right edge.
    void Narrow(int32_t id, int32_t margin);
    // The text, fitted: the items below move, the wizard's own stay.
    void Fit(int32_t id, const CHxText& text);
    void SetText(int32_t id, const CHxText& text);
    CHxText GetText(int32_t id) const;
    static bool IsOn(TarvRtkItem item);
    static void SetOn(TarvRtkItem item, bool on);
    Wizard& W() const { return *wizard_; }

    Wizard* wizard_ = nullptr;
    CTarvRtkDialog* dialog_ = nullptr;
    int32_t resourceID_;
    CHxText title_;
};

class OptionsPanel : public Panel {
public:
    OptionsPanel() : Panel(20004, "IDS_FDFEXPORT_OPTIONS_TITLE") {}
    void destroyItems(CTarvRtkDialog& dialog) override;
    void OnMail();
    void OnSave();
    void OnFDF();
    void OnCMS();
    void OnCER();

private:
    void Enter() override;
    void UpdateVersionNote();
    void Switch(int32_t mode);
    CNukEventHandlersEx<OptionsPanel> handlers_;
    bool mailWarningShown_ = false;
};

class IdentityPanel : public Panel {
public:
    IdentityPanel() : Panel(20005, "IDS_EENV_IDENTITY_STEP") {}
    bool validate(CTarvRtkDialog& dialog) override;
    void commit(CTarvRtkDialog& dialog) override;

private:
    void Enter() override;
    bool identityChanged_ = false;
};

class SignPanel : public Panel {
public:
    SignPanel() : Panel(20006, "IDS_ExportFDFSignNoteBold") {}
    void destroyItems(CTarvRtkDialog& dialog) override;
    void OnSign();

private:
    void Enter() override;
    bool ChooseHandler();
    CNukEventHandlersEx<SignPanel> handlers_;
    TarvSecurityHandlerRec* handler_ = nullptr;
    void* handlerData_ = nullptr;
};

class EmailPanel : public Panel {
public:
    EmailPanel() : Panel(20007, "IDS_FDFEXPORT_EMAIL_TITLE") {}
    bool validate(CTarvRtkDialog& dialog) override;
    void commit(CTarvRtkDialog& dialog) override;

private:
    void Enter() override;
};

class SavePanel : public Panel {
public:
    SavePanel() : Panel(20008, "IDS_FDFEXPORT_SAVE_TITLE") {}
    void destroyItems(CTarvRtkDialog& dialog) override;
    bool validate(CTarvRtkDialog& dialog) override;
    void commit(CTarvRtkDialog& dialog) override;
    void OnBrowse();

private:
    void Enter() override;
    // The panel's path, or the one typed since it was shown.
    CHxPathName Current() const;
    void Show(const CHxPathName& path);
    CNukEventHandlersEx<SavePanel> handlers_;
    CHxPathName path_;
    std::string shown_;
};

class FinishPanel : public Panel {
public:
    FinishPanel() : Panel(20009, "IDS_FDFEXPORT_FINISH_TITLE") {}

private:
    void Enter() override;
};

// The texts the frame shows for as long as it lives (a base, so they exist before the frame).
struct WizardTexts {
    explicit WizardTexts(IFDFExportWizardClient& client);
    CHxText titleText, stepsText;
};

class Wizard : private WizardTexts, public CRtkPluginWizard {
public:
    explicit Wizard(IFDFExportWizardClient& client);
    ~Wizard() override;

    void RebuildPages();
    // The three exports; each writes through a temporary file beside the target.
    void ExportFDF();
    void ExportCertificateBundle();
    void ExportCertificate();
    // A new, empty FDF (the signed one, if any, goes).
    void ResetFDF();

    std::unique_ptr<OptionsPanel> options;
    std::unique_ptr<IdentityPanel> identity;
    std::unique_ptr<SignPanel> sign;
    std::unique_ptr<EmailPanel> email;
    std::unique_ptr<SavePanel> save;
    std::unique_ptr<FinishPanel> finish;

    bool showIdentityPage;
    int32_t exportMode = kFDFExportFile;
    bool includeRequest = false;
    bool signAllowed = true;
    bool fdfSigned = false;
    CHxText mailTo, mailSubject, mailMessage;
    CHxPathName exportPath;
    IFDFExportWizardClient* client;
    std::unique_ptr<CFDFEncoder> fdfData;
};

// The requirement text of the client's version: IDS_FDFEXPORT_REQUIRES9, 7, 6 or 5.
CHxText VersionNote(uint32_t version);
// The default subject and message of the e-mail page.
CHxText DefaultSubject();
CHxText DefaultMessage(Wizard& wizard);
// The proposed file name: base name and identity name made safe, and the mode's extension.
std::string ProposedName(Wizard& wizard);
const char* ExtensionOf(int32_t mode);

} // namespace FDFExport
