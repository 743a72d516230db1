// The secure envelope built from the wizard's choices: a copy of the template with the
// documents attached, the policy applied, the form filled in, and the mail prepared.
#include "EnvelopeParts.h"

#include "SecPolicy/SecureEnvelope.h"

#include "CaughtFailure.h"
#include "SecPolicy/SecPolicyApply.h"
#include "SecPolicyMenus.h"
#include "SecPolicyText.h"

#include "CPDDoc.h"
#include "ErrorReport.h"
#include "Jq_TimeDate.h"
#include "KsValues.h"

#include <TarvDateHFT.h>
#include <TarvDocWindowHFT.h>
#include <TarvRizOreHFT.h>

#include <HxUtil/Base.h>

#include <cstring>

using namespace secpolicy;

namespace eEnvelope {
namespace {

constexpr const char* kProducer = "Tarvix Security Envelope 8.0";
constexpr uint32_t kEnvelopeDocFlags = 10;

// Attaches each document under its file name, with its title as the description.
void AttachDocuments(TarvPDDoc envelope, const WizardData& data) {
    TarvFileSys fs = nullptr;
    TarvPath base = nullptr;
    if (int32_t rc = Call<TarvAttachedFiles::OpenProc>(gCoreToolHFT, TarvAttachedFiles::kOpen, envelope, &fs, &base))
        ThrowHostRaise(static_cast<uint32_t>(rc), kModule, __LINE__);
    CHxPathName folder;
    folder.Attach(base, fs);
    std::vector<std::pair<std::string, CHxText>> described;
    try {
        for (const CHxPathName* doc : data.documents) {
            const std::string name = doc->GetName();
            CHxPathName target(folder);
            target.AppendName(name.c_str());
            CopyFile(*doc, target);
            CHxText title = GetDocumentTitle(*doc, nullptr);
            if (!title.IsEmpty()) described.emplace_back(name, title);
        }
    } catch (...) {
        // What was copied is attached all the same.
        Call<TarvAttachedFiles::CloseProc>(gCoreToolHFT, TarvAttachedFiles::kClose, envelope, fs);
        throw;
    }
    Call<TarvAttachedFiles::CloseProc>(gCoreToolHFT, TarvAttachedFiles::kClose, envelope, fs);
    for (auto& [name, title] : described)
        Call<TarvAttachedFileDesc::SetDescriptionProc>(gCoreToolHFT, TarvAttachedFileDesc::kSetDescription,
                                                       envelope, name.c_str(), title.Text());
}

CHxText MessageText(int32_t minViewerVersion) {
    CHxText m(static_cast<uint16_t>(Ids("IDS_EENV_ENVELOPE_MESSAGE")));
    m.Append("\r\r");
    m.Append(static_cast<uint16_t>(Ids("IDS_ExportBodyOpen")));
    const char* line = minViewerVersion >= 9   ? "IDS_ExportBodyRequire9"
                       : minViewerVersion >= 7 ? "IDS_ExportBodyRequire7"
                       : minViewerVersion == 6 ? "IDS_ExportBodyRequire6"
                                               : "IDS_ExportBodyRequire5";
    m.Append(static_cast<uint16_t>(Ids(line)));
    m.Append(static_cast<uint16_t>(Ids("IDS_ExportBodyRequireTM")));
    return m;
}

// emailDefaultParams.to as a string; empty when there is none.
std::string MailRecipients(TarvPDDoc doc) {
    try {
        CKs::Val docValue = CKs::Val::OfDocument(doc);
        CKs::Val params = CKs::Property(docValue, "emailDefaultParams").Read();
        if (!params.ObjectHandle()) return {};
        CKs::Val to = CKs::Property(params, "to").Read();
        std::string out;
        return to.StringIfString(out) ? out : std::string();
    } catch (...) {
        return {};
    }
}

// The mail subject and message for the host's send command, in emailDefaultParams.
void PrepareMail(TarvPDDoc doc, const CHxText& subject, const CHxText& message) {
    try {
        CKs::Val docValue = CKs::Val::OfDocument(doc);
        CKs::Context ctx = docValue.Ctx();
        CKs::Val params = CKs::Property(docValue, "emailDefaultParams").Read();
        if (!params.ObjectHandle()) {
            CKs::Property(docValue, "emailDefaultParams") = CKs::Val::NewOf(ctx, "Object");
            params = CKs::Property(docValue, "emailDefaultParams").Read();
        }
        CKs::Property(params, "subject") = CKs::Val(ctx, Utf8Of(subject).c_str());
        CKs::Property(params, "message") = CKs::Val(ctx, Utf8Of(message).c_str());
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "filling the mail's subject and message");
    }
}

// Now, in the viewer's display form of dates.
std::string NowText() {
    try {
        CHxDate now;
        now.SetToNow();
        const TarvDateRec record = now.GetDisplayRecord();
        char* text = Call<TarvViewDate::DateTextProc>(gTarvViewHFT, TarvViewDate::kDateText, &record);
        std::string out = text ? text : "";
        if (text) HxUtil::HostFree(text);
        return out;
    } catch (...) {
        return {};
    }
}

// Closes the document unless a window took it over.
struct EnvelopeDoc {
    TarvPDDoc doc = nullptr;
    CHxPathName file;
    ~EnvelopeDoc() {
        if (!doc) return;
        try {
            Call<TarvPDModel::CloseProc>(gPDModelHFT, TarvPDModel::kClose, doc);
        } catch (...) {
            LogCaughtFailure(kModule, __LINE__, "closing the envelope document");
        }
        RemoveFile(file);
    }
};

} // namespace

void BuildEnvelope(const WizardData& data) {
    EnvelopeDoc env;
    try {
        env.doc = OpenTemplateCopy(data.templatePath, kEnvelopeDocFlags, &env.file);
    } catch (...) {
        CQvkError::Report(284, kModule);
        return;
    }
    if (!env.doc) return;
    try {
        AttachDocuments(env.doc, data);
    } catch (...) {
        CQvkError::Report(321, kModule);
    }
    if (!data.policyId.empty()) {
        try {
            SecPolicy_ApplyToDocument(SecPolicy_GetPolicyStore(), data.policyId.c_str(), env.doc, 1,
                                      nullptr, nullptr, nullptr, nullptr);
            if (data.delivery == 1) CheckPolicyApplicable(nullptr);
        } catch (const sec_policy_error& e) {
            if (e.Kind() == 1) CQvkError::Report(e.Line(), e.File());
            return;
        } catch (...) {
            CQvkError::Report(346, kModule);
            return;
        }
    }
    const CHxText subject(static_cast<uint16_t>(Ids("IDS_EENV_ENVELOPE_SUBJECT")));
    const CHxText message = MessageText(data.minViewerVersion);
    SetFormFieldValue(env.doc, "envelope.sender", SenderLine());
    const std::string recipients = MailRecipients(env.doc);
    if (!recipients.empty()) SetFormFieldValue(env.doc, "envelope.recipient", recipients);
    SetFormFieldValue(env.doc, "envelope.date", NowText());
    CPDDoc(env.doc).SetInfo("Producer", kProducer, static_cast<int32_t>(std::strlen(kProducer)));
    if (data.delivery != 1) return; // the mail delivery is not offered
    const CHxText title(static_cast<uint16_t>(Ids("IDS_EENV_ENVELOPE_TITLE")));
    TarvWyDoc window = Call<TarvDocWindows::OpenWindowProc>(gTarvViewHFT, TarvDocWindows::kOpenWindow,
                                                            env.doc, title.Text());
    env.doc = nullptr; // the window owns it now
    TarvPDDoc shown = Call<TarvViewDoc::PDDocProc>(gTarvViewHFT, TarvViewDoc::kPDDoc, window);
    PrepareMail(shown, subject, message);
    Call<TarvDocWindows::BringToFrontProc>(gTarvViewUserInterfaceHFT, TarvDocWindows::kBringToFront,
                                           window, int32_t{1});
}

} // namespace eEnvelope
