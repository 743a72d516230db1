// Applying a policy to a document: the refusal of signed documents, the handler's preparation,
// the host's document-security command and the mail recipients.
#include "SecPolicy/SecPolicyApply.h"

#include "HandlerIds.h"
#include "HandlerProcs.h"
#include "MailRecipients.h"
#include "PolicyCabs.h"
#include "StoreMessages.h"

#include "AlertRecord.h"
#include "CResContext.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include <HxUtil/Exception.h>

#include <TarvCommands.h>
#include <TarvTelvorHFT.h>
#include <TarvViewDocHFT.h>

#include <cstring>

using namespace secpolicy;

namespace {

// Secures a document under a policy: signed documents are refused, the policy's handler is found
// and fills a working cabinet, the host's "DocSecurity" command runs with it, and the handler is
// told of the result and asked for recipients. One result code runs through these steps, 0 for
// success, 1 for failure and 2 for a cancel, and a later step runs only while it is 0. The working
// cabinet links the steps: the handler writes it, the command takes its settings from it, and the
// recipients are read with it. Failures and cancels leave as exceptions.
constexpr const char* kModule = "SecPolicy_Apply";

// False also stands for a null document and for a host without the private signature table, where
// the question cannot be asked.
bool CarriesSignatures(TarvPDDoc doc) {
    if (!doc || !gTelvorPrivHFT.hft) return false;
    return HX_HOST_CALL(kModule, HostEntry<TarvTelvorPrivSigned::DocHasSignaturesProc>(
                                     gTelvorPrivHFT, TarvTelvorPrivSigned::kDocHasSignatures)(
                                     doc)) != 0;
}

void* ViewerDocOf(TarvPDDoc doc) {
    return HX_HOST_CALL(kModule, HostEntry<TarvViewDoc::ViewerDocProc>(
                                     gTarvViewHFT, TarvViewDoc::kViewerDoc)(doc));
}

// The compiler cannot check that entry n has the type F; each use must pair a procedure type with
// its own entry number.
template <class F> F Ui(unsigned n) {
    return HostEntry<F>(gTarvViewUserInterfaceHFT, n);
}

// The host's text of a message key.
CHxText HostMessage(const char* key) {
    CHxText text;
    text.EnsureText();
    LoadHostStringByName(key, text.Text());
    return text;
}

void ShowRefusal(const CHxText& message) {
    CAlertRecord a;
    AlertInit(a);
    AlertSetMessage(a, message.Text(), false);
    AlertUseButton(a, 1);
    AlertShowAndRelease(a, nullptr);
}

// The cabinet keeps the bare pointer, so what it points to must outlive the cabinet's use. The
// trailing 0 gives the host-call macro a value for a call whose own result is not used.
void PutPointer(CHxCab& cab, const char* key, const char* type, void* pointer) {
    cab.EnsureCab();
    HX_HOST_CALL(kModule, (HostEntry<TarvCabEntry::PutPointerProc>(gHxExtraHFT,
                                                                  TarvCabEntry::kPutPointer)(
                               cab.Cab(), key, type, pointer, nullptr),
                           0));
}

struct CommandOutcome {
    int32_t state = 0; // 0 done, 1 failed, 2 cancelled
    std::string newPolicyId;
};

// Runs "DocSecurity" with the handler's settings.
CommandOutcome RunDocSecurity(const SPHandlerProcs& handler, const CHxCab& working, TarvPDDoc doc,
                              int32_t allowUI, void* context, CHxCab* rejected) {
    namespace C = TarvCommands;
    CommandOutcome out;
    TarvCommand cmd = HX_HOST_CALL(kModule, Ui<C::NewProc>(C::kNew)(Atom("DocSecurity")));
    if (!cmd) {
        out.state = 1;
        return out;
    }
    // Declared outside the try block, since the handler writes into it through a pointer during
    // the run. It outlives the command on the normal and on the throwing path.
    CHxCab results;
    results.EnsureCab();
    try {
        CHxCab settings(SubCab(working, "SP_HandlerData"));
        settings.EnsureCab();
        // Only a positive allowUI permits dialogs; zero and negative values both mean a silent
        // run.
        settings.PutBool("SP_AllowUI", allowUI > 0);
        PutPointer(settings, "SP_HandlerContext", "RizOreEngine", context);
        PutPointer(settings, "SP_HandlerResults", "HxCab", results.Cab());
        // Saved passwords are added just before the settings are copied into the parameters and
        // erased from the settings right after. Erasing any earlier would send the command
        // settings without them.
        if (handler.handler == Atom(kStandardName)) STDHandler_AddSavedPasswords(settings);
        CHxCab params, config, inputs;
        params.PutAtom("CryptHandler", handler.handler);
        PutCabCopy(params, "SecuritySettings", settings.Cab());
        STDHandler_ErasePasswords(settings);
        config.PutInt("UIPolicy", 3);
        PutPointer(inputs, "PDDoc", "PDDoc", doc);
        HX_HOST_CALL(kModule, (Ui<C::SetCabProc>(C::kSetParams)(cmd, params.Cab()),
                               Ui<C::SetCabProc>(C::kSetConfig)(cmd, config.Cab()),
                               Ui<C::SetCabProc>(C::kSetInputs)(cmd, inputs.Cab()), 0));
        // A non-zero answer of the command's dialog counts as a cancel, and the run below is then
        // skipped.
        if (allowUI > 0 && HX_HOST_CALL(kModule, Ui<C::RunUIProc>(C::kRunUI)(cmd)) != 0)
            out.state = 2;
        if (out.state == 0 &&
            HX_HOST_CALL(kModule, Ui<C::RunProc>(C::kRun)(cmd)) != kTarvCommandDone)
            out.state = 1;
        // Finishing is done whatever the state, so also after a cancel or a failed run.
        HX_HOST_CALL(kModule, (Ui<C::FinishProc>(C::kFinish)(cmd), 0));
        {
            // The command's copy of the passwords goes as soon as it has run.
            CHxCab copy = CHxCab::Borrow(
                HX_HOST_CALL(kModule, Ui<C::GetCabinetProc>(C::kGetCabinet)(cmd, 0)));
            // Both handles are borrowed from the command and end with this block, before the
            // command is destroyed.
            CHxCab sent = CHxCab::Borrow(SubCab(copy, "SecuritySettings"));
            if (!sent.IsEmpty()) STDHandler_ErasePasswords(sent);
        }
        // A handler can report a cancel only through its results, while the command merely says it
        // failed. Turning 1 into 2 keeps the user from getting an error message for a cancel.
        if (out.state == 1 && results.GetBool("SP_UserAborted", false)) out.state = 2;
        // Rejected recipients are passed on whatever the state, so the caller can name them after
        // a failure too.
        if (rejected && results.HasKey("SP_BadRecipients"))
            PutCabCopy(*rejected, "SP_BadRecipients", SubCab(results, "SP_BadRecipients"));
        if (results.HasKey("SP_NewPolicyId")) out.newPolicyId = StringOf(results, "SP_NewPolicyId");
    } catch (...) {
        // The command is not owned by any object here, so it must be destroyed by hand before the
        // exception goes on.
        HX_HOST_CALL(kModule, (Ui<C::DestroyProc>(C::kDestroy)(cmd), 0));
        throw;
    }
    if (allowUI > 0)
        if (void* viewer = ViewerDocOf(doc))
            HX_HOST_CALL(kModule, (Ui<C::DocStateChangedProc>(C::kDocStateChanged)(viewer, 0), 0));
    HX_HOST_CALL(kModule, (Ui<C::DestroyProc>(C::kDestroy)(cmd), 0));
    return out;
}

// The recipients' addresses, each followed by ";"; false when the handler names none.
bool RecipientsText(const SPHandlerProcs& h, void* context, const CHxCab& working,
                    std::string& out) {
    // False means that the handler gave no list, and the document's recipients are then left
    // alone. An empty list still answers true, and the caller sets an empty text.
    if (!h.DescribePolicy) return false;
    CHxCab recipients;
    recipients.EnsureCab();
    if (h.DescribePolicy(context, working.Cab(), kSPRecipients, recipients.Cab()) != 0)
        return false;
    // The number of keys bounds the loop, so the keys must run from "0" without gaps. Two entries
    // "ann" and "bob" give "ann;bob;".
    for (int32_t i = 0, n = recipients.NumKeys(); i < n; ++i) {
        CHxText text = TextOf(recipients, std::to_string(i).c_str());
        if (text.IsEmpty()) continue;
        int32_t length = 0;
        const char* bytes = text.GetBytesRef(&length, TextEncoding::Viewer8Bit);
        if (bytes) out.append(bytes, std::strlen(bytes));
        out += ";";
    }
    return true;
}

// A cancel has its own message, while for a failure the handler is asked for its last error. The
// final throw keeps the noreturn promise should that call come back.
[[noreturn]] void ThrowOutcome(const SPHandlerProcs& h, void* context, int32_t r) {
    if (r == 2) throw sec_policy_error(2, kIdsAuthCancelled, kModule, __LINE__);
    SecPolicy_ThrowHandlerError(&h, context, 1);
    throw sec_policy_error(1, kIdsFailed, kModule, __LINE__);
}

} // namespace

bool SecPolicy_RefuseSecurityChange(TarvPDDoc doc, CHxText* message) {
    const char* key = nullptr;
    if (CarriesSignatures(doc)) {
        key = "wyDenyChangeSecurityDocSigned";
    } else if (void* viewer = ViewerDocOf(doc)) {
        TarvPDDoc parent = HX_HOST_CALL(
            kModule, Ui<TarvCommands::ParentDocumentProc>(TarvCommands::kParentDocument)(viewer));
        // A document that is its own parent was already checked above. The separate key lets the
        // message say that the signatures are in the parent.
        if (parent && parent != doc && CarriesSignatures(parent))
            key = "wyDenyChangeSecurityParentSigned";
    }
    if (!key) return false;
    if (message) *message = HostMessage(key);
    return true;
}

void SecPolicy_ApplyToDocument(CSecPolicyStore& store, const char* id, TarvPDDoc doc,
                               int32_t allowUI, void* context, const CHxCab* extraRecipients,
                               CHxCab* rejected, CHxCab* working) {
    if (!id || !doc) throw HxUtil::CErr(kModule, __LINE__);
    CHxText refusal;
    // Checked before any handler is looked up, so no handler prepares a policy for a refused
    // document. The exception is thrown with or without the alert.
    if (SecPolicy_RefuseSecurityChange(doc, &refusal)) {
        if (allowUI > 0) ShowRefusal(refusal);
        throw sec_policy_error(2, refusal, kModule, __LINE__);
    }
    SPHandlerProcs* handler = nullptr;
    CHxCab reserved;
    // The pointer leads into the store's set, so a change made through it below changes the stored
    // policy itself.
    CHxCab* policy = SecPolicy_Find(store, id);
    if (policy) {
        auto it = store.handlers.find(policy->GetAtom("SP_Handler", 0));
        if (it == store.handlers.end() || !it->second)
            throw sec_policy_error(1, kIdsHandlerNotFound, kModule, __LINE__);
        handler = it->second;
    } else {
        handler = SecPolicy_FindReservingHandler(store, id);
        if (!handler) throw general_error(kIdsPolicyNotFound, kModule, __LINE__);
        // A reserved identifier has no stored policy, so a cabinet with just the identifier and
        // the handler stands in for it during this call.
        reserved.PutString("SP_Id", id);
        reserved.PutAtom("SP_Handler", handler->handler);
        policy = &reserved;
    }
    CHxCab own;
    // With a caller's cabinet the handler's entries stay visible to the caller, even when a later
    // step throws.
    CHxCab& work = working ? *working : own;
    work.EnsureCab();
    if (!context) context = SecPolicy_HandlerContext(handler);
    const SPHandlerProcs& h = *handler;
    // A handler without DescribePolicy counts as failed. A zero result therefore proves that the
    // slot is set, and the later call needs no check of its own.
    int32_t r = h.DescribePolicy ? h.DescribePolicy(context, policy->Cab(), kSPPrepareToApply,
                                                    work.Cab())
                                 : 1;
    if (r == 0 && extraRecipients && extraRecipients->NumKeys() > 0 && h.AddRecipients)
        r = h.AddRecipients(context, extraRecipients->Cab(), work.Cab());
    std::string newId;
    if (r == 0) {
        CommandOutcome outcome = RunDocSecurity(h, work, doc, allowUI, context, rejected);
        r = outcome.state;
        newId = outcome.newPolicyId;
    }
    if (r == 0) {
        // The new identifier is set before the handler is told, so that it sees the policy under
        // the name it will have.
        if (!newId.empty()) policy->PutString("SP_Id", newId.c_str());
        // The document is already secured here, so an error from this step does not mean that the
        // command failed.
        r = h.DescribePolicy(context, policy->Cab(), kSPApplied, work.Cab());
    }
    if (r == 0) {
        std::string recipients;
        if (RecipientsText(h, context, work, recipients)) SetMailRecipients(doc, recipients);
    }
    if (r == 1 || r == 2) ThrowOutcome(h, context, r);
    // A working policy of its own identifier lives in the set until the next reload.
    const std::string workId = StringOf(work, "SP_Id");
    // The comparison uses the identifier as possibly renamed above. With policy "A" and working
    // policy "B", a copy is added under "B"; if the rename already made both "B", nothing is
    // added. The mark is set before the copy is taken so that the stored policy carries it, and
    // emplace leaves an entry already under that identifier as it is.
    if (work.HasKey("SP_Id") && workId != StringOf(*policy, "SP_Id")) {
        work.PutBool("SP_IsTemporary", true);
        store.policies.emplace(workId, CSecurityPolicy(work.Cab()));
    }
}
