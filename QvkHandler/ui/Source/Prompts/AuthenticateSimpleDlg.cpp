#include "QvkHandler/AuthenticateSimpleDlg.h"

#include "CResContext.h"
#include "RtkDialog.h"
#include "RtkUtils.h"

#include "DialogTexts.h"
#include "EngineDialog.h"

#include "LockboxEntries.h"

#include <QvkHandler/Transports.h>

#include <utility>

using namespace qvkui;

namespace {

constexpr const char* kSource = "CRtkAuthenticateSimple";
constexpr int32_t kCancel = 2;
constexpr int32_t kNote = TarvFourCC("Note"), kFailure = TarvFourCC("Fail"),
                  kReason = TarvFourCC("Resn"), kServer = TarvFourCC("srvr"),
                  kRealm = TarvFourCC("relm"), kUserLabel = TarvFourCC("utxt"),
                  kPasswordLabel = TarvFourCC("ptxt"), kUser = TarvFourCC("user"),
                  kPassword = TarvFourCC("pswd");

class AuthenticateSimpleDialog : public EngineDialog {
public:
    AuthenticateSimpleDialog(std::string* userOut, osutil::SecretBytes* passwordOut,
                             const SimpleAuthenticationTexts& texts, TarvUiWindow parent)
        : EngineDialog("Dialog:AuthenticateSimple", kSource, parent), userOut_(userOut),
          passwordOut_(passwordOut), texts_(texts) {}

    int32_t Run() {
        return RunResource("rtkAuthenticateSimple", kAuthenticateSimpleResource);
    }

    void CreateItems() override {
        Fit(kFailure, texts_.failure);
        Fit(kReason, texts_.reason);
        if (texts_.note.empty())
            FitText(kNote, BundleText("IDS_PROXY_AUTHNOTE"));
        else
            Fit(kNote, texts_.note);
        Fit(kServer, texts_.server);
        Fit(kRealm, texts_.realm);
        Fit(kUserLabel, texts_.userLabel);
        Fit(kPasswordLabel, texts_.passwordLabel);
        FocusItem(ItemByID(kUser));
    }
    bool Validate() override { return !GetRtkItemUnits(ItemByID(kUser)).empty(); }

    void Commit() override {
        *userOut_ = ItemUtf8(ItemByID(kUser));
        osutil::SecretBytes typed;
        ReadSecret(ItemByID(kPassword), typed);
        if (!typed.empty()) *passwordOut_ = std::move(typed);
    }

private:
    void Fit(int32_t id, const std::string& text) {
        if (!text.empty()) FitText(id, Utf8Text(text));
    }

    std::string* userOut_;
    osutil::SecretBytes* passwordOut_;
    const SimpleAuthenticationTexts& texts_;
};

} // namespace

CRtkAuthenticateSimple::CRtkAuthenticateSimple(std::string* userOut,
                                               osutil::SecretBytes* passwordOut,
                                               SimpleAuthenticationTexts texts)
    : userOut_(userOut), passwordOut_(passwordOut), texts_(std::move(texts)) {}

bool CRtkAuthenticateSimple::DoModal(TarvUiWindow parent) {
    StRtkResourceContext resources;
    AuthenticateSimpleDialog dialog(userOut_, passwordOut_, texts_, parent);
    return dialog.Run() != kCancel;
}

namespace QvkHandler {

void InstallSimpleAuthentication() {
    Qvkline::HTTPCredentialServices services;
    services.askUser = [](const Qvkline::AuthenticationRequest& request, std::string& user,
                          HxUtil::SecretBytes& password) {
        SimpleAuthenticationTexts texts;
        texts.server = request.server;
        texts.realm = request.realm;
        texts.reason = request.reason;
        if (request.attempt > 0) texts.failure = Utf8Of(BundleText("IDS_PROXY_FAILURE"));
        std::string name;
        osutil::SecretBytes secret;
        CRtkAuthenticateSimple dialog(&name, &secret, std::move(texts));
        if (!dialog.DoModal()) return false;
        user = std::move(name);
        password = std::move(secret);
        return true;
    };
    // A server's saved login (a time-stamp server's "LockboxId"): the lockbox keeps the
    // password as text followed by zero bytes, which are no part of it.
    services.lockbox = [](const std::string& id, std::string& user,
                          HxUtil::SecretBytes& password) {
        CHxText name;
        HxCrypt::CSecData secret;
        if (id.empty() || !LockboxGetEntry(id.c_str(), name, secret)) return false;
        HxUtil::CMemBlob plain = secret.getData();
        size_t n = plain.Size();
        while (n > 0 && plain.Data()[n - 1] == 0)
            --n;
        password = HxUtil::SecretBytes(plain.Data(), n);
        if (plain.Size()) HxUtil::Cleanse(plain.MakeUnique(), plain.Size());
        user = Utf8Of(name);
        return !user.empty() && !password.empty();
    };
    Qvkline::SetHTTPCredentialServices(std::move(services));
}

} // namespace QvkHandler
