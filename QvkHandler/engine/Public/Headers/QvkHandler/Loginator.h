// The handler's answer when the PKI services need a digital ID logged in: a password asked
// through the engine's prompt (three attempts at most), the ID's own login step, or the ID's
// login workflow run with a wizard or dialog-sequence driver.  One lives in a PKI context,
// stored under the loginator key, which owns it.
#pragma once
#include <HxPKI/Credential.h>
#include <HxUtil/Base.h>

#include <TarvPDModelHFT.h>
#include <TarvUiViewer.h>

#include <cstdint>

namespace QvkHandler {

class Loginator : public HxUtil::CBase, public HxPKI::ILoginatorUI {
public:
    // parent: the window that parents its dialogs (null for none).
    explicit Loginator(TarvUiWindow parent = nullptr) : parent_(parent) {}

    // The login state the object ends in.
    uint32_t Login(HxPKI::IAuthenticatable& object, uint32_t argument) override;

    // A Loginator without window in the context, in place of any stored before.
    static void Attach(HxUtil::MultiSession& context);
    // The same, parented by the window the host shows the document in.
    static void AttachForDocument(HxUtil::MultiSession& context, TarvPDDoc document);
    static void Detach(HxUtil::MultiSession& context);

    TarvUiWindow Parent() const { return parent_; }

private:
    TarvUiWindow parent_;
};

// While it lives, the login interface of an open operation: logins the PKI services need are
// parented by the operation's document.  When it goes, the context's window-less one is back,
// so logins outside an operation (settings, scripts) still have their prompt.
class LoginatorAttachment {
public:
    LoginatorAttachment(HxUtil::MultiSession& context, TarvPDDoc document);
    ~LoginatorAttachment();
    LoginatorAttachment(const LoginatorAttachment&) = delete;
    LoginatorAttachment& operator=(const LoginatorAttachment&) = delete;

private:
    HxUtil::MultiSession& context_;
};

} // namespace QvkHandler
