#include "QvkHandler/LoginWorkflows.h"

#include "QvkHandler/AuthenticateDlg.h"
#include "QvkHandler/ChangePasswordDlg.h"
#include "QvkHandler/WorkflowDrivers.h"
#include "QvkHandler/Engine.h"
#include "QvkHandler/FileAccessors.h"

#include "CWyDoc.h"
#include "DialogTexts.h"
#include "UiTexts.h"

#include <HxPKI/Providers/CredentialFile.h>

namespace QvkHandler {

namespace {

using uitext::Str;

// The secret as a text for the libraries' logins, made through a wiped buffer.
HxUtil::CText SecretText(const osutil::SecretBytes& secret) {
    osutil::SecretBytes terminated(secret);
    terminated.push_back(0);
    return HxUtil::CText(reinterpret_cast<const char*>(terminated.data()));
}

std::string FileName(const HxUtil::IConstText& path) {
    const std::string text = ToUtf8(path);
    const size_t slash = text.find_last_of('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Runs the dialog up to three times; attempt answers true when the password opened what it
// is for.  The note becomes trouble after every refusal.
template <class Attempt>
bool ThreeTimes(CAuthenticateDlg& dialog, const char* trouble, Attempt attempt) {
    for (int tries = 0; tries < 3; ++tries) {
        osutil::SecretBytes typed;
        if (!dialog.DoModal(typed)) return false;
        if (attempt(typed)) return true;
        dialog.SetNote(Str(trouble));
    }
    return false;
}

} // namespace

bool QvkHandlerWorkflows_LoginCredential(HxPKI::IAuthenticatable& object, const std::string& name) {
    // The login conversation says what it needs: a logged-out token answers "logged out" until
    // a login begins.
    HxPKI::LoginHandle login = object.BeginLogin(false);
    uint32_t state = login.GetLoginState();
    if (state == HxPKI::kNeedsNoPassword) {
        state = login.LoginWithoutPassword();
    } else if (state == HxPKI::kNeedsPassword) {
        // The token is known by its name only: the dialog is titled with it.
        CAuthenticateDlg dialog(name, std::string(), Str("IDS_SC_TokenMCLV_Label") + ": " + name);
        for (int tries = 0; tries < 3 && state == HxPKI::kNeedsPassword; ++tries) {
            osutil::SecretBytes typed;
            if (!dialog.DoModal(typed)) return false;
            CWyCursor busy;
            state = login.LoginWithPassword(SecretText(typed));
        }
    }
    return state <= HxPKI::kLoggedInAuthorized;
}

bool QvkHandlerWorkflows_UnlockCredentialFile(HxCrypt::ICredentialFile& file) {
    CAuthenticateDlg dialog(FileName(file.getAccessor()->GetPathText()), std::string(),
                            Str("IDS_EnterCredFilePwd"));
    return ThreeTimes(dialog, "IDS_CredFileOpenTrouble", [&](const osutil::SecretBytes& typed) {
        return file.login(HxCrypt::MakeP12PasswordKey(SecretText(typed)));
    });
}

bool SCCredPropHandler_AddDigitalID(const std::string& path, CQvkHandlerEngineImpl& engine) {
    HxPKI::Context& context = engine.Context();
    HxCrypt::FileCredentialProvider& files = HxCrypt::FileCredentialProvider::FindProvider(context);
    CAuthenticateDlg dialog(FileName(HxUtil::CText(path.c_str())), Str("IDS_EnterCredFilePwd"));
    return ThreeTimes(dialog, "IDS_CredAuthTrouble", [&](const osutil::SecretBytes& typed) {
        const HxCrypt::FileIterator added =
            files.AddFile(context, new CBinaryFileAccessor(path.c_str()),
                          HxCrypt::MakeP12PasswordKey(SecretText(typed)));
        return !(added == files.FilesEnd(context));
    });
}

uint32_t QvkHandlerWorkflows_LoginAccount(HxUtil::MultiSession* parent,
                                          HxPKI::IAuthenticatable& account, const std::string& title,
                                          const std::string& prompt, const CUIContext& context) {
    uint32_t state;
    {
        CWyCursor busy;
        state = account.GetLoginState();
    }
    if (state <= HxPKI::kLoggedInAuthorized) return state;
    HxPKI::LoginHandle login = account.BeginLogin(false);
    {
        CWyCursor busy;
        state = login.GetLoginState();
    }
    if (state == HxPKI::kNeedsWizard || state == HxPKI::kNeedsDialogs) {
        std::unique_ptr<HxUtil::IWorkflowDriver> driver = MakeLoginDriver(
            state == HxPKI::kNeedsWizard, parent, "IDS_CDW_AUTHENTICATE_TITLE");
        CWyCursor busy;
        return login.LoginWithDriver(*driver);
    }
    if (state != HxPKI::kNeedsPassword) return state;
    CAuthenticateDlg dialog(title, prompt, &context);
    for (int tries = 0; tries < 3 && state == HxPKI::kNeedsPassword; ++tries) {
        if (tries > 0) dialog.SetNote(Str("IDS_SC_RC_PasswordFailed"));
        osutil::SecretBytes typed;
        if (!dialog.DoModal(typed)) break;
        const qvkui::WipedText password(typed); // wiped when it goes
        CWyCursor busy;
        state = login.LoginWithPassword(HxUtil::CConstText((*password).Text()));
    }
    return state;
}

bool QvkHandlerWorkflows_ChangePassword(const CUIContext& context, const std::string& title,
                                        const PasswordPredicate& current,
                                        const PasswordPredicate& qualifier,
                                        osutil::SecretBytes& newPassword) {
    osutil::SecretBytes typed;
    if (!RunRtkChangePasswordDialog(context, title, current, qualifier, typed) || typed.empty())
        return false;
    newPassword = std::move(typed);
    return true;
}

} // namespace QvkHandler
