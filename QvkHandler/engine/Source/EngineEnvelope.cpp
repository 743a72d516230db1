// Opening a CMS envelope with the user's digital ID whose certificate is among its recipients:
// first one already usable, else (with user interface) each matching ID is logged in.
#include "EngineInternal.h"

#include "QvkHandler/EngineGlobal.h"
#include "QvkHandler/WorkflowDrivers.h"

#include <HxPKI/SigOperations.h>

#include <HxCrypt/CMS/CMSEnvelopedData.h>

#include <TarvSupportHFT.h>

#include <cstddef>
#include <cstring>

using namespace QvkHandler;

namespace {

// Marks the context while a decryption is under way.
class DecryptSessionHandler {
public:
    explicit DecryptSessionHandler(HxPKI::Context& context) : context_(context) {
        context_.AddSession("DecryptSession", new HxUtil::ISession());
    }
    ~DecryptSessionHandler() { context_.RemoveSession("DecryptSession"); }
    DecryptSessionHandler(const DecryptSessionHandler&) = delete;
    DecryptSessionHandler& operator=(const DecryptSessionHandler&) = delete;

private:
    HxPKI::Context& context_;
};

bool Matches(const HxCrypt::CMSEnvelopedData& envelope, const HxPKI::Credential& id) {
    const HxUtil::CMemBlob der = id.GetCertificate().getEncoded();
    for (auto r = envelope.getRecipientIDsBegin(), end = envelope.getRecipientIDsEnd();
         !(r == end); ++r)
        if (HxCrypt::sameCertID(der, *r)) return true;
    return false;
}

// The ID's own authentication workflow for opening the envelope, in a wizard or a sequence of
// dialogs; the login state it leaves.
uint32_t RunEnvelopeWorkflow(HxPKI::Context& context, HxPKI::Credential& id, bool wizard,
                             const std::string& reason) {
    std::unique_ptr<HxUtil::IWorkflowDriver> driver =
        MakeLoginDriver(wizard, &context, "IDS_CDW_ACCESS_ENCRYPTED_TITLE");
    driver->put("CryptoOperation", new HxUtil::CText("OpenCMSEnvelope"));
    driver->put("Reason", new HxUtil::CText(reason.c_str()));
    driver->put("Credential", static_cast<HxPKI::IAuthenticatable*>(new HxPKI::Credential(id)));
    id.LoginWithDriver(*driver);
    return id.GetLoginState();
}

std::string ReasonText(const TarvEnvelopeOpenRequest& r) {
    if (r.size < offsetof(TarvEnvelopeOpenRequest, mode) + sizeof r.mode) return "";
    switch (r.mode) {
    case 1:
        return ResourceText("IDS_DecryptingDocument");
    case 2:
        return ResourceText("IDS_DecryptingAttachment");
    case 3:
        return ResourceText("IDS_DecryptingBatchCommand");
    default:
        return "";
    }
}

} // namespace

int32_t CQvkHandlerEngineImpl::OpenCMSEnvelope(TarvEnvelopeOpenRequest* request,
                                               uint16_t uiAllowed) {
    // A record that cannot carry the recipient's cabinet is refused before anything is written.
    if (!request || request->size < offsetof(TarvEnvelopeOpenRequest, certificates) +
                                        sizeof request->certificates)
        ThrowGeneral("IDS_ErrParameter", __LINE__);
    const HxUtil::CMemBlob bytes(request->envelope, request->envelopeLength);
    const HxCrypt::CMSEnvelopedData envelope = HxCrypt::CMSEnvelopedData::fromContentInfo(bytes);
    HxPKI::Context& context = Context();
    DecryptSessionHandler marker(context);

    std::optional<HxPKI::Credential> chosen;
    bool anyMatched = false;
    for (HxPKI::Credential& id : DigitalIDs()) {
        if (!Matches(envelope, id)) continue;
        anyMatched = true;
        if (id.Object().PrepareLogin(true) <= HxPKI::kLoggedInAuthorized) {
            chosen = id;
            break;
        }
    }
    if (!chosen) {
        if (!uiAllowed) return 0;
        if (!anyMatched) HxPKI::RefreshCredentials(context, true);
        // One password question sequence for the whole envelope, however many of the IDs
        // match (the same ID kept in two files among them): three showings, a cancel ends it.
        const std::string reason = ReasonText(*request);
        PasswordPrompts prompts(reason);
        for (HxPKI::Credential& id : DigitalIDs()) {
            if (prompts.cancelled) break;
            if (!Matches(envelope, id)) continue;
            const uint32_t state = id.Object().PrepareLogin(true);
            if (state == HxPKI::kNeedsNoPassword) id.LoginWithoutPassword();
            if (state == HxPKI::kNeedsPassword) PromptForPassword(id, prompts);
            if (state == HxPKI::kNeedsWizard || state == HxPKI::kNeedsDialogs)
                RunEnvelopeWorkflow(context, id, state == HxPKI::kNeedsWizard, reason);
            if (id.GetLoginState() <= HxPKI::kLoggedInAuthorized) {
                chosen = id;
                break;
            }
        }
        if (!chosen) return 0;
    }
    const HxUtil::CMemBlob content = HxPKI::DecryptEnvelope(bytes, *chosen);
    chosen->ReleaseAuthorization();

    CHxCab recipient;
    recipient.PutBinary(0, chosen->GetCertificate().getEncoded());
    auto* out = static_cast<uint8_t*>(HX_HOST_CALL(
        "QvkHandlerEngine",
        HostEntry<TarvSupport::MallocProc>(gTarvSupportHFT, TarvSupport::kMalloc)(content.Size() ? content.Size() : 1)));
    if (!out) throw HxUtil::SimpleException(0x10000002u, "QvkHandlerEngine", __LINE__);
    if (content.Size()) std::memcpy(out, content.Data(), content.Size());
    request->certificates = recipient.Handover();
    request->content = out;
    request->contentLength = content.Size();
    return 1;
}
