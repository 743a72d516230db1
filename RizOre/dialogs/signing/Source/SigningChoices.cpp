// The signing choices written into the request and the preferences.
#include <RizOreDialogs/SigningChoices.h>

#include "CCabQel.h"
#include "CQelDoc.h"
#include "CPDDoc.h"
#include "CaughtFailure.h"
#include "HostFrame.h"
#include "RizOre/State/CRizOreGlobal.h"

#include <TarvSecurityHandler.h>

namespace {

// Carries the user's choices from the dialog to where they are needed: the signing request, the
// stored preferences or both. Setters skip a destination that is absent, so a missing record or
// preference store is no error. login is the exception, as it opens the chosen ID through the
// default handler's service or another handler's callback. The reason also feeds the list of
// reasons offered later.
constexpr const char* kSource = "SigningChoices";

// A text with nothing but blanks counts as empty.
bool IsBlank(const CHxText& text) {
    if (!text.Text() || text.IsEmpty()) return true;
    // The trimming is done on a copy, so the caller's text keeps its blanks.
    CHxText trimmed(text);
    trimmed.Trim(false);
    return !trimmed.Text() || trimmed.IsEmpty();
}

} // namespace

SigningChoices::SigningChoices(const SigningWorkflow& workflow) : workflow_(workflow) {}

// Answers nonzero for success, which is how CheckPassword reads it. The default handler without a
// login service gives 0.
int32_t SigningChoices::login(const SigningWorkflow::DigitalID& id,
                              const osutil::SecretBytes* password) {
    const SigningWorkflowRequest& r = workflow_.Request();
    if (workflow_.IsDefaultHandler()) {
        auto login = GetDefaultHandlerSigningServices().loginFromContext;
        return login ? login(r, id, password) : 0;
    }
    // Another handler gets the password under "password" in a cabinet of its own, through its
    // password callback when it has one; the text is wiped after the call.
    if (!password || !r.handler || !r.handler->loginWithPassword) return 1;
    CHxCab parameters;
    {
        CHxText secret(password->data(), static_cast<int32_t>(password->size()),
                       TextEncoding::Utf8);
        // Handover passes the text to the cabinet, which owns it from here on.
        parameters.PutTextAdopt("password", secret.Handover());
    }
    // Declared after the cabinet and so destroyed before it: the wiping still finds the entry,
    // whether the call returns or throws.
    struct WipeAfter {
        CHxCab& parameters;
        ~WipeAfter() {
            try {
                // The handler may have changed the entry: whatever text is there goes too.
                if (parameters.GetType("password") == kTarvCabText) {
                    CHxText held = parameters.GetText("password");
                    held.Wipe();
                }
            } catch (...) {
                // The cabinet goes below all the same, and the host wipes its texts.
                LogCaughtFailure(kSource, __LINE__, "wiping the password");
            }
        }
    } wipe{parameters};
    auto proc = TarvCallbackProc<TarvHandlerLoginWithPasswordProc>(r.handler->loginWithPassword);
    // Only an answer of exactly 1 counts as a login; any other value becomes 0.
    return HX_HOST_CALL(kSource, proc(r.handler->engine, r.document, parameters.Cab(), 0)) == 1
               ? 1
               : 0;
}

// A null text is written as an empty one. Without a request or its properties the call does
// nothing.
void SigningChoices::PutOutput(const char* key, const CHxText& text) {
    SigningRequest* request = workflow_.Request().request;
    if (!request || !request->properties) return;
    CHxCab output = CHxCab::Borrow(request->properties);
    output.PutText(key, text.Text() ? text.Text() : CHxText("", TextEncoding::PDFText).Text());
}

void SigningChoices::setAppearanceIndex(int32_t index) {
    if (SigningAppearanceRecord* a = workflow_.Request().appearance; a && a->output) {
        CHxCab options = CHxCab::Borrow(a->output);
        options.PutInt("index", index);
    }
    if (CRizOreGlobal* g = GetRizOreGlobal()) {
        g->PutInt("RizOre:APIndex", index);
        g->Commit(true);
    }
}

// Writes the reason to the request and, if it is new, puts it at the head of the stored list. A
// blank reason empties the request's entry but never enters the list.
void SigningChoices::setReason(const CHxText& reason) {
    const bool blank = IsBlank(reason);
    PutOutput("Reason", blank ? CHxText("", TextEncoding::PDFText) : reason);
    if (blank || !workflow_.hasUserReasons()) return;
    for (const CHxText& offered : workflow_.getReasons())
        if (offered.Compare(reason) == 0) return;
    CRizOreGlobal* g = GetRizOreGlobal();
    if (!g) return;
    CHxCab list;
    // The new reason takes key 0 and the old ones follow from 1. With A and B stored, adding C
    // gives 0 = C, 1 = A, 2 = B.
    list.PutText(0, reason.Text());
    CHxCab stored = CHxCab::Adopt(GetReasonsPref(*g));
    // Every text of the stored list, in the cabinet's own order, whatever its keys.
    int32_t next = 1;
    for (int32_t i = 0, n = stored.NumKeys(); i < n; ++i) {
        int16_t type = 0;
        const char* key = stored.GetKeyAt(i, &type);
        if (key && type == kTarvCabText)
            if (TarvText t = stored.GetTextRef(key)) list.PutText(next++, t);
    }
    g->PutCab("RizOre:Reasons", list);
    g->Commit(true);
}

void SigningChoices::setLocation(const CHxText& location) {
    if (CRizOreGlobal* g = GetRizOreGlobal()) {
        // The temporary empty text lives until the whole call has ended, so the pointer taken from
        // it is valid for PutText.
        g->PutText("RizOre:Location",
                   location.Text() ? location.Text() : CHxText("", TextEncoding::PDFText).Text());
        g->Commit(true);
    }
    PutOutput("Location", location);
}

void SigningChoices::setContactInfo(const CHxText& contactInfo) {
    if (CRizOreGlobal* g = GetRizOreGlobal()) {
        g->PutText("RizOre:ContactInfo", contactInfo.Text()
                                             ? contactInfo.Text()
                                             : CHxText("", TextEncoding::PDFText).Text());
        g->Commit(true);
    }
    PutOutput("ContactInfo", contactInfo);
}

void SigningChoices::setPermission(int32_t permission) {
    if (SignFieldRecord* f = workflow_.Request().field) f->certLevel = permission;
}

// A true lock is stored as permission level 1; false changes nothing and does not reset a level
// set before.
void SigningChoices::setLockDocument(bool lock) {
    if (lock) setPermission(1);
}

// The findings are only borrowed, so the caller still has to release them. The converted value is
// kept here and also put into the field's record when there is one.
void SigningChoices::setWarningsResult(TarvCab findings) {
    if (!findings || !workflow_.Request().document) return;
    CQelDoc doc(CPDDoc(workflow_.Request().document).GetQelDoc());
    CCabQel convert;
    CHxCab borrowed = CHxCab::Borrow(findings);
    warningsResult_ = convert.CabToQel(borrowed, doc, 0, 0).Value();
    if (SignFieldRecord* f = workflow_.Request().field) f->warnings = warningsResult_;
}
