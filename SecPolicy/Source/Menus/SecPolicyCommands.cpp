// The policy commands and their enable tests: the document's security panel and its removal,
// the interactive apply with its confirmation and the must-save warning, the manager, the
// settings import and export, and the policy-server commands (disabled while the
// rights-management client is not here).
#include "SecPolicyMenus.h"
#include "CaughtFailure.h"
#include "SecPolicy/HostedRoute.h"
#include "SecPolicy/SecureEnvelope.h"

#include "HandlerIds.h"
#include "PolicyCabs.h"
#include "SecPolicyText.h"
#include "StoreMessages.h"

#include "SecPolicy/SecPolicyApply.h"
#include "SecPolicy/SecPolicyStartup.h"

#include "AlertRecord.h"
#include "CPrefsCab.h"
#include "CResContext.h"
#include "CUIOpenDlg.h"
#include "ErrorReport.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include "Consoles/SettingsExportConsole.h"
#include "Consoles/SettingsImportConsole.h"
#include "RizOre/Settings/SettingsDocuments.h"

#include <TarvCommands.h>
#include <TarvCryptDocHFT.h>
#include <TarvUiAlert.h>

namespace secpolicy {
namespace {

constexpr const char* kModule = "SecPolicy_Commands";
constexpr uint16_t kIdsApplyTitle = 649;         // IDS_SP_APPLY_TITLE
constexpr uint16_t kIdsYes = 587;                // IDS_Yes
constexpr uint16_t kIdsMustSave = 1417;          // IDS_SecurityMustSaveWarning
constexpr uint16_t kIdsImportTitle = 52;         // IDS_IMPORT_SETTINGS_OPEN_DIALOG_TITLE
constexpr uint16_t kIdsSettingsFile = 53;        // IDS_PDS_FILE_DESCRIPTION
constexpr uint16_t kIdsInstallFail = 48;         // IDS_SEC_SETTINGS_INSTALL_FAIL
constexpr uint16_t kIdsNoCertification = 49;     // IDS_SEC_SETTINGS_OPEN_FAIL_NO_CERTIFICATION
constexpr int32_t kIconWarning = 2;
constexpr int32_t kObjectDoc = 1, kOpSecure = 9;

// The caller's template argument fixes the function type of entry n, so the Proc type and the
// selector must be taken as a matching pair; a mismatch compiles but calls through the wrong
// signature.
template <class F> F Ui(unsigned n) {
    return HostEntry<F>(gTarvViewUserInterfaceHFT, n);
}
template <class F> F View(unsigned n) {
    return HostEntry<F>(gTarvViewHFT, n);
}

// Any nonzero stored answer counts as set. The same key must go to SetFlag, which stores 1.
bool FlagSet(const char* key) {
    return HX_HOST_CALL(kModule, View<TarvUiAlert::ReadAnswerProc>(TarvUiAlert::kReadAnswer)(key)) != 0;
}
void SetFlag(const char* key) {
    // The comma gives the host call expression the value 0, whatever the entry itself returns; the
    // removal and properties commands use the same form.
    HX_HOST_CALL(kModule, (View<TarvUiAlert::StoreAnswerProc>(TarvUiAlert::kStoreAnswer)(key, 1), 0));
}

// A null view gives a null parent without calling the host, so alerts can be raised with no
// document open.
TarvUiWindow ParentOf(TarvWyDoc view) {
    return view ? HX_HOST_CALL(kModule, View<TarvViewDoc::DialogParentProc>(
                                            TarvViewDoc::kDialogParent)(view))
                : nullptr;
}

// Unlike AskWithBox, this needs nothing from the record after the alert closes, so it can be shown
// and released in one call.
void OneButtonAlert(TarvWyDoc view, const CHxText& message) {
    CAlertRecord a;
    AlertInit(a);
    AlertSetMessage(a, message.Text(), false);
    AlertUseButton(a, 1);
    AlertShowAndRelease(a, ParentOf(view));
}

// A question with a do-not-ask-again box; answers the button pressed and whether the box was
// ticked.
int32_t AskWithBox(TarvWyDoc view, uint16_t title, const CHxText& message, int32_t buttons,
                   uint16_t yesLabel, bool* ticked) {
    CAlertRecord a;
    CAlertScope scope(a);
    AlertSetTitleFromID(a, title);
    AlertSetMessage(a, message.Text(), false);
    AlertSetIcon(a, kIconWarning);
    AlertUseButton(a, 1);
    // A label of 0 leaves the first button as it is; the must-save warning relies on this.
    if (yesLabel) AlertSetButtonLabelFromID(a, 1, yesLabel);
    if (buttons > 1) AlertUseButton(a, 2);
    AlertUseCheckBox(a, false);
    // The result is held rather than returned at once because the box is read from the same
    // record, which must still be alive. The tick is reported whichever button was pressed, so
    // callers decide whether it counts.
    const int32_t pressed = AlertShow(a, ParentOf(view));
    *ticked = AlertCheckBoxValue(a);
    return pressed;
}

// The document or its parent is signed: the refusal is shown.
bool ShowRefusal(const SecPolicyDocContext& c) {
    CHxText refusal;
    // False means nothing was shown and the command may go on. True means the user has already
    // been told why, so the caller just returns.
    if (!SecPolicy_RefuseSecurityChange(c.doc, &refusal)) return false;
    OneButtonAlert(c.view, refusal);
    return true;
}

// Call this from inside a catch block: the bare throw raises the current exception again to sort
// it by type, and with no exception in flight it would end the program.
void ReportPolicyFailure() {
    try {
        throw;
    } catch (const sec_policy_error& e) {
        // A policy error of kind 2 ends the command silently; other kinds and other exceptions are
        // reported.
        if (e.Kind() == 2) return;
        CQvkError::Report(__LINE__, kModule);
    } catch (...) {
        CQvkError::Report(__LINE__, kModule);
    }
}

// Runs a command body, reporting whatever it throws.
template <class F> void Command(int32_t line, F&& body) {
    // The line passed in is the caller's, so a report points at the command and not at this
    // helper. Reporting can throw as well, hence the inner try, which falls back to the log.
    try {
        body();
    } catch (...) {
        try {
            CQvkError::Report(line, kModule);
        } catch (...) {
            LogCaughtFailure(kModule, __LINE__, "reporting an error");
        }
    }
}

// The hosted service takes the policy: the online service is the configured server, the
// policy is a server policy, the hosted envelope preference is on (absent: on) and the language
// supported.
bool HostedServiceTakes(const std::string& id) {
    if (GetRmxServerURL().IsEmpty() || GetRmxServerURL().Compare(MakeOnlineServiceURL()) != 0)
        return false;
    // A policy with no handler, or with one of another kind, is turned down before the preference
    // is read.
    SPHandlerProcs* h = SecPolicy_HandlerFor(SecPolicy_GetPolicyStore(), id);
    if (!h || h->handler != Atom(kKvtName)) return false;
    bool envelope = false;
    try {
        envelope = CPrefsCab("HostedServices").GetBool("ProtectPDF:UseEnvelope", true);
    } catch (const HxUtil::CErr&) {
        // What could not be read keeps its default.
    }
    return envelope && IsSupportedRmxLocale();
}

} // namespace

// Outside the library host, view and doc end up both set or both null, so callers may test either
// one. A host failure halfway through clears both, and a view that yields no document is dropped
// too.
SecPolicyDocContext::SecPolicyDocContext() {
    if (IsPDFLibraryHost()) return;
    try {
        view = HX_HOST_CALL(kModule, View<TarvUiActiveDoc::ActiveDocProc>(
                                         TarvUiActiveDoc::kActiveDoc)());
        if (view)
            doc = HX_HOST_CALL(kModule, View<TarvViewDoc::PDDocProc>(TarvViewDoc::kPDDoc)(view));
    } catch (...) {
        view = nullptr;
        doc = nullptr;
    }
    if (!doc) view = nullptr;
}

// A null document gives the null atom, the same value that SecPolicy_CanShowDocSecurity treats as
// having no security to show.
TarvAtom DocCryptHandler(TarvPDDoc doc) {
    if (!doc) return kTarvNullAtom;
    return HX_HOST_CALL(kModule, HostEntry<TarvPDSecurity::GetCryptHandlerProc>(
                                     gPDModelHFT, TarvPDSecurity::kGetCryptHandler)(doc));
}

namespace {

TarvPDDoc DocOfView(TarvWyDoc view) {
    return view ? HX_HOST_CALL(kModule, View<TarvViewDoc::PDDocProc>(TarvViewDoc::kPDDoc)(view))
                : nullptr;
}

// The host's answer must be above zero; zero and negative answers both count as refusal.
bool Grants(TarvPDDoc doc) {
    return HX_HOST_CALL(kModule, View<TarvUiActiveDoc::GrantsPermissionProc>(
                                     TarvUiActiveDoc::kGrantsPermission)(doc, kObjectDoc,
                                                                         kOpSecure)) > 0;
}

} // namespace

// The standard handler is enough here, without asking for the permission; other documents need the
// grant. SecPolicy_CanApplyToDocument is stricter: for a standard document without the grant this
// answers true, while that one also needs the owner check to succeed. A failure answers false.
bool SecPolicy_CanChangeSecurity(TarvWyDoc view) {
    try {
        TarvPDDoc doc = DocOfView(view);
        if (!doc) return false;
        if (DocCryptHandler(doc) == Atom(kStandardName)) return true;
        return Grants(doc);
    } catch (...) {
        return false;
    }
}

bool SecPolicy_CanApplyToDocument(TarvWyDoc view) {
    try {
        TarvPDDoc doc = DocOfView(view);
        if (!doc) return false;
        // The grant settles it for any handler. The owner check is reached only when the grant is
        // missing and the handler is the standard one.
        if (Grants(doc)) return true;
        if (DocCryptHandler(doc) != Atom(kStandardName)) return false;
        return HX_HOST_CALL(kModule, Ui<TarvUiActiveDoc::CheckOwnerProc>(
                                         TarvUiActiveDoc::kCheckOwner)(doc)) != 0;
    } catch (...) {
        return false;
    }
}

bool SecPolicy_CanShowDocSecurity() {
    try {
        SecPolicyDocContext c;
        return c.doc && DocCryptHandler(c.doc) != kTarvNullAtom;
    } catch (...) {
        return false;
    }
}

void SecPolicy_ShowDocSecurity() {
    Command(__LINE__, [] {
        SecPolicyDocContext c;
        if (!c.view) return;
        HX_HOST_CALL(kModule, (Ui<TarvUiActiveDoc::ShowPropertiesProc>(
                                   TarvUiActiveDoc::kShowProperties)(c.view, "DocSecurity"),
                               0));
    });
}

void SecPolicy_RemoveDocSecurity() {
    Command(__LINE__, [] {
        SecPolicyDocContext c;
        if (!c.view) return;
        // The null atom as the new handler is what takes the security off.
        HX_HOST_CALL(kModule, (Ui<TarvUiActiveDoc::SetDocSecurityProc>(
                                   TarvUiActiveDoc::kSetDocSecurity)(c.view, kTarvNullAtom),
                               0));
        // Comes after the handler change, so that the host is told of a state that already holds;
        // if the change throws, this is skipped and Command reports the failure.
        HX_HOST_CALL(kModule, (Ui<TarvCommands::DocStateChangedProc>(
                                   TarvCommands::kDocStateChanged)(c.view, 1),
                               0));
    });
}

// Tests nothing about the policy: it shows the must-save warning unless the user has turned it
// off. With a single button the answer carries no choice, so just the tick is kept.
void CheckPolicyApplicable(TarvWyDoc view) {
    const char* key = "wySecurityPolicyMustSaveWarning";
    if (FlagSet(key)) return;
    bool ticked = false;
    AskWithBox(view, kIdsAlertTitle, CHxText(kIdsMustSave), 1, 0, &ticked);
    if (ticked) SetFlag(key);
}

// Picks one of three ways. A complete hosted route is asked first, and if it declines, the policy
// is applied locally without consulting HostedServiceTakes. With no complete route, a policy the
// hosted service takes is queued. Anything else is applied locally. Callers do the refusal and
// permission checks beforehand, as none are made here.
void ApplyChosenPolicy(SecPolicyDocContext& c, const std::string& id) {
    try {
        const HostedEnvelopeRoute& route = GetHostedEnvelopeRoute();
        if (route.canHandle && route.apply) {
            if (route.canHandle(id)) {
                route.apply(id, c.doc);
                return;
            }
        } else if (HostedServiceTakes(id)) {
            // On this path the document is left unchanged; the request is recorded as text and no
            // warning follows.
            PendingServiceCalls().push_back("hosted envelope route: " + id);
            return;
        }
        SecPolicy_ApplyToDocument(SecPolicy_GetPolicyStore(), id.c_str(), c.doc, 1, nullptr,
                                  nullptr, nullptr, nullptr);
        // Reached after a local apply that did not throw; the hosted paths have returned by now.
        CheckPolicyApplicable(c.view);
    } catch (...) {
        ReportPolicyFailure();
    }
}

void SecPolicyCmd_ApplyPolicy(const std::string& id) {
    try {
        SecPolicyDocContext c;
        if (!c.doc) return;
        if (ShowRefusal(c)) return;
        if (!FlagSet("ApplySecPolicy")) {
            CHxText question;
            question.EnsureText();
            LoadHostStringByName("wyConfirmChangeSecurity", question.Text());
            bool ticked = false;
            // Button 1 carries the Yes label, and any other result stops here, before the tick is
            // looked at. Ticking the box and declining therefore leaves the question in place for
            // next time.
            if (AskWithBox(c.view, kIdsApplyTitle, question, 2, kIdsYes, &ticked) != 1) return;
            if (ticked) SetFlag("ApplySecPolicy");
        }
        // Tested again at run time, after the confirmation; a document that fails the test is left
        // alone without a message.
        if (!SecPolicy_CanApplyToDocument(c.view)) return;
        ApplyChosenPolicy(c, id);
    } catch (...) {
        ReportPolicyFailure();
    }
}

void SecPolicyCmd_RefreshPolicies() {
    Command(__LINE__, [] { SecPolicy_ReloadPolicies(SecPolicy_GetPolicyStore(), true); });
}

// The rights-management client's commands: without the client there is nothing to run.
void SecPolicyCmd_SynchronizeOffline() {}
void SecPolicyCmd_RevokeDocument() {}
void SecPolicyCmd_ViewAuditTrail() {}

// The online service's subscription page needs no rights-management client; a server's own
// console does, and without the client it stays disabled.
bool SecPolicyCmd_CanOpenWebConsole() {
    try {
        return IsSupportedRmxLocale() && GetRmxServerURL().Compare(MakeOnlineServiceURL()) == 0;
    } catch (...) {
        return false;
    }
}

namespace {
HelpTopicOpener gHelpTopicOpener = nullptr;

// The hosted services' link of the topic; without the hosted services the call stays pending.
void OpenHostedTopic(const char* topic, const char* tail) {
    if (gHelpTopicOpener)
        gHelpTopicOpener(topic, tail);
    else
        PendingServiceCalls().push_back(std::string("help topic ") + topic + " " + tail);
}
} // namespace

// Replaces any earlier opener. Passing null sends later topics back to the pending calls.
void SetHelpTopicOpener(HelpTopicOpener opener) {
    gHelpTopicOpener = opener;
}

// Repeats the test of SecPolicyCmd_CanOpenWebConsole, so running it while that answers false does
// nothing.
void SecPolicyCmd_OpenWebConsole() {
    Command(__LINE__, [] {
        if (IsSupportedRmxLocale() && GetRmxServerURL().Compare(MakeOnlineServiceURL()) == 0)
            OpenHostedTopic("hosted_onlineservices", "&action=pelmuro_subscription");
    });
}

void SecPolicyCmd_SecureUsingOrvane() {
    Command(__LINE__, [] {
        // Any configured server will do here, whereas the web console needs the address to equal
        // the online service's.
        if (!GetRmxServerURL().IsEmpty())
            OpenHostedTopic("hosted_onlineservices", "&action=home");
        // Without the rights-management client the online service cannot be set up.
    });
}

void SecPolicyCmd_ExportSettings() {
    Command(__LINE__, [] {
        SecuritySettingsExportConsole console;
        console.run();
    });
}

void SecPolicyCmd_ImportSettings() {
    Command(__LINE__, [] {
        CUIOpenDlg dlg(CUIOpenDlg::kOpen, 1, 1);
        dlg.SetTitle(kIdsImportTitle);
        dlg.AddFilter(kIdsSettingsFile, "tarvixsecuritysettings", 0, 0);
        // Leaving the dialog without a choice ends the command quietly.
        if (!dlg.Run()) return;
        // A file that does not open fails to install; one without certification is refused
        // with its own message (opening closes it again).
        CPDDoc doc;
        bool uncertified = false;
        try {
            doc = OpenSettingsDocument(dlg.GetPath(0), &uncertified);
        } catch (...) {
            // Both results are reset because opening may have set the flag before it threw.
            // Without the reset, such a file would get message 49 (no certification) instead of 48
            // (install failure).
            doc = CPDDoc();
            uncertified = false;
        }
        if (doc.IsEmpty()) {
            // Built just to give the alert a parent window; with no document open the parent is
            // null.
            SecPolicyDocContext c;
            OneButtonAlert(c.view, CHxText(uncertified ? kIdsNoCertification : kIdsInstallFail));
            return;
        }
        // Closes the document on every way out, including an exception from the console. The
        // destructor must swallow its own failures, since one escaping it would end the program.
        struct Closing {
            CPDDoc& doc;
            ~Closing() {
                try {
                    doc.Close();
                } catch (...) {
                    LogCaughtFailure(kModule, __LINE__, "closing the document");
                }
            }
        } closing{doc};
        // Declared after the closer, so it is destroyed first and the document is still open for
        // as long as the console exists.
        SecuritySettingsImportConsole console(doc);
        console.run();
    });
}

namespace {
// A function-local static is built on first use, so the route can be set during start-up whatever
// the order of initialisation.
HostedEnvelopeRoute& Route() {
    static HostedEnvelopeRoute route;
    return route;
}
} // namespace

void SetHostedEnvelopeRoute(const HostedEnvelopeRoute& route) {
    Route() = route;
}
// Returns the shared object itself, not a copy, so a reference held by a caller sees a route set
// later.
const HostedEnvelopeRoute& GetHostedEnvelopeRoute() {
    return Route();
}

void SecPolicyCmd_SecureEnvelope() {
    Command(__LINE__, [] { RunSecureEnvelopeWizard(nullptr); });
}

void SecPolicyCmd_ManagePolicies() {
    Command(__LINE__, [] {
        SecPolicyDocContext c;
        // The null identifier asks for plain managing: no policy is chosen and none is applied.
        SecPolicy_ManagePolicies(c, nullptr);
    });
}

// Refusal and permission are settled before the dialog opens, so the user is not asked to choose a
// policy that could not be applied. Unlike SecPolicyCmd_ApplyPolicy, there is no confirmation
// question.
void SecPolicyCmd_ManagePoliciesForDocument() {
    Command(__LINE__, [] {
        SecPolicyDocContext c;
        if (!c.doc) return;
        if (ShowRefusal(c)) return;
        if (!SecPolicy_CanApplyToDocument(c.view)) return;
        std::string id;
        // Both tests are needed: the dialog must answer 1 and must also have filled in an
        // identifier.
        if (SecPolicy_ManagePolicies(c, &id) == 1 && !id.empty()) ApplyChosenPolicy(c, id);
    });
}

// The context here serves only to choose the mode; the command it calls builds its own.
void SecPolicyCmd_Manage() {
    SecPolicyDocContext c;
    if (c.view)
        SecPolicyCmd_ManagePoliciesForDocument();
    else
        SecPolicyCmd_ManagePolicies();
}

} // namespace secpolicy
