// Signing a document: the signer's authentication and the preparation of the signing session,
// the size of the value and the value over the signed byte ranges.
#include "EngineInternal.h"
#include "RequestKinds.h"
#include "SettingsLayers.h"

#include "AlertRecord.h"
#include "CSubPluginPrefs.h"
#include "ErrorCab.h"

#include <QvkHandler/EngineGlobal.h>
#include <QvkHandler/Loginator.h>
#include <QvkHandler/Transports.h>

#include <RizOre/State/CRizOreGlobal.h>

#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/Library.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/Providers/ProviderPrefs.h>
#include <HxPKI/SigFactory.h>
#include <HxPKI/SigOperations.h>
#include <HxPKI/SigParser.h>

#include <HxAuth/AuthException.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/Exception.h>

#include <TarvSupportHFT.h>

#include <cstring>
#include <vector>

using namespace QvkHandler;

namespace {

constexpr uint32_t kErrDigest = 0x30000180u;
constexpr uint32_t kErrFormat = 0x30000181u;
constexpr const char* kTMAccessID = "HxPKI.TMAccessID";

extern "C" void DeleteSigSession(void* session) {
    delete static_cast<HxPKI::IDocSigSession*>(session);
}

bool HoldsAttributeCertChain(HxPKI::ICertGraph& graph) {
    for (auto chain = graph.ChainsBegin(), end = graph.ChainsEnd(); !(chain == end); ++chain)
        for (auto link = chain->LinksBegin(), stop = chain->LinksEnd(); !(link == stop); ++link)
            if (link->GetKind() == "AC") return true;
    return false;
}

// What the document must become: PDF 1.7 for attribute certificates, then by the digest the
// request names (also when the format signs with SHA-1): 1.6 for SHA-256, 1.7 for SHA-384,
// SHA-512 and RIPEMD-160; a digest rule also asks for "V" 2 in the signature dictionary.
void WriteRequirements(SigningRequest& request, bool attributeCerts) {
    int32_t minor = attributeCerts ? 7 : 0;
    const int32_t byDigest = request.digestMethod == 3                              ? 6
                             : request.digestMethod >= 4 && request.digestMethod <= 6 ? 7
                                                                                      : 0;
    if (byDigest) minor = byDigest;
    if (minor && request.properties)
        CHxCab::Borrow(request.properties).PutInt("PDFMinorVersion", minor);
    if (byDigest && request.buildData) CHxCab::Borrow(request.buildData).PutInt("V", 2);
}

// The new value checked against the signer's public key before it leaves the engine (DSA
// keys are not checked); a value that does not hold raises IDS_ERR_SecureChannelCheckFailed.
void CheckValue(int32_t kind, const HxUtil::CMemBlob& value, HxUtil::IDataSource& data,
                const HxCrypt::CCert& signer) {
    namespace R = HxCrypt::OIDRow;
    const HxCrypt::CAlgorithmID algorithm = signer.getPublicKey().getAlgorithmID();
    if (algorithm.is(R::kIdDsa) || algorithm.is(R::kDsa)) return;
    if (!HxPKI::SigFactory::Holds(kind, value, data, signer))
        ThrowGeneral("IDS_ERR_SecureChannelCheckFailed", __LINE__);
}

// The messages of the results from begin to end, one a line: each error its "Errors" holds.
void AppendPropertyErrors(HxPKI::PropIterator it, const HxPKI::PropIterator& end,
                          std::string& out) {
    for (; !(it == end); ++it) {
        HxUtil::CCab cab = it->GetCab();
        HxUtil::CCab errors = HxPKI::CPropAttributes::GetErrors(cab);
        for (uint32_t i = 0;; ++i) {
            const HxUtil::CCabKey key(static_cast<unsigned long>(i));
            if (!errors.KnownKey(key)) break;
            auto* entry = dynamic_cast<HxPKI::CErrCabEntry*>(errors.GetCustom(key));
            if (!entry || !entry->Error()) continue;
            CHxText text = CHxText::Adopt(FormatExceptionText(*entry->Error(), true));
            if (!out.empty()) out += "\n";
            out += ToUtf8(text);
        }
    }
}

void CheckRequest(int32_t format, int32_t digest, int32_t line) {
    if (!QvkHandlerUtils_IsDigestCodeAccepted(digest))
        throw HxUtil::SimpleException(kErrDigest, "QvkHandlerEngine", line);
    if (!QvkHandlerUtils_IsVerifyRequestKind(format))
        throw HxUtil::SimpleException(kErrFormat, "QvkHandlerEngine", line);
}

} // namespace

std::vector<HxUtil::CMemBlob> QvkHandler::GetSelectedAttributeCerts(const HxCrypt::CCert& cert) {
    std::vector<HxUtil::CMemBlob> out;
    CHxCab info = CHxCab::Adopt(GetExtendedCertInfo(cert.getEncoded()));
    if (!info.HasKey("SelectedAttributeCerts")) return out;
    CHxCab selected = info.GetCab("SelectedAttributeCerts");
    for (int32_t i = 0; i < 200 && selected.HasKey(i); ++i)
        out.push_back(selected.GetBinary(i));
    return out;
}

int32_t QvkHandler::CreatorKind(int32_t format) {
    int32_t kind = -1;
    QvkHandlerUtils_MapRequestKind(format, kind);
    return kind;
}

void CQvkHandlerEngineImpl::AuthenticateSigner(SigningRequest* request) {
    CheckRequest(request->subFilterKind, request->digestMethod, __LINE__);
    // The logins the PKI services need while this document is signed are parented by its window.
    if (request->target && request->target->document) AttachLoginator(request->target->document);
    if (!currentID_) {
        request->status = 2;
        request->loginState = 1;
        return;
    }
    request->status = 1;
    LoginWithPassword(nullptr, request->options, false);
    const uint32_t state = currentID_->GetLoginState();
    request->loginState = state <= HxPKI::kLoggedInAuthorized ? 1
                          : state == HxPKI::kNeedsPassword    ? 2
                                                              : 3;
    SetLastUsedCredential(*currentID_, kUseSign);
    // A locked ID is prepared too: its key is read only when the value is made, and the
    // signing dialog that asks for the password prepares the session again.
    PrepareSigning(request);
}

int32_t CQvkHandlerEngineImpl::LoginAndPrepareSigning(SigningRequest* request, bool certify,
                                                      const HxPKI::Credential& chosen,
                                                      const osutil::SecretBytes& password) {
    HxPKI::Credential id(chosen);
    uint32_t state = HxPKI::kLoggedOut;
    try {
        state = LoginDigitalID(id, password, "", true);
    } catch (const HxAuth::AuthException&) {
        return 0; // the server refused the ID's workflow: nothing changes
    }
    if (state > HxPKI::kLoggedInAuthorized) return 0;
    SetLastUsedCredential(id, certify ? kUseCertify : kUseSign);
    currentID_ = std::make_unique<HxPKI::Credential>(id);
    PrepareSigning(request);
    return 1;
}

void CQvkHandlerEngineImpl::PrepareSigning(SigningRequest* request) {
    HxPKI::Context& context = Context();
    signPrefs_.reset(HxPKI::PrefContext::Create());
    // The signer's certificate's wishes, the request's time-stamp server, then the seed values
    // of the field, each laid over the ones before: the seed values win over the request, the
    // request over the certificate.
    const HxUtil::CCab certified =
        QvkHandlerUtils_TimeStampContextFromCert(currentID_->GetCertificate());
    CHxCab options = CHxCab::Borrow(request->options);
    HxUtil::CCab asked = QvkHandlerUtils_TimeStampContextFromText(options);
    CHxCab seeds = CHxCab::Borrow(operationParams_);
    HxUtil::CCab seeded = QvkHandlerUtils_TimeStampContextFromSpec(seeds);
    // A server the signer names, or the profile's default server where no layer names one, is
    // asked for: without its time-stamp there is no signature, whatever the seed values allow.
    const bool named = !options.IsEmpty() && !TextEntry(options, "timeStamp").empty();
    const bool unnamed = (options.IsEmpty() || !options.HasKey("timeStamp")) &&
                         !QvkHandlerUtils_HasTimeStampSpec(seeds) &&
                         !HxPKI::CabPrefContext(certified).HasPref("Orvane_TSPProvider", "URL") &&
                         !HxCrypt::ProviderPrefs::GetTSPURL(*signPrefs_).empty();
    if (named || unnamed) {
        HxPKI::SetReqSigProp(asked, HxPKI::kSign, true);
        HxPKI::SetReqSigProp(seeded, HxPKI::kSign, true);
    }
    HxPKI::AddCertPrefs(*signPrefs_, HxPKI::CabPrefContext(certified));
    HxPKI::AddCertPrefs(*signPrefs_, HxPKI::CabPrefContext(asked));
    HxPKI::AddCertPrefs(*signPrefs_, HxPKI::CabPrefContext(seeded));
    // Formats 1 and 3 sign with SHA-1 whatever the request names.
    const int32_t format = request->subFilterKind;
    const int32_t method = format == 2 ? request->digestMethod : 2;
    CheckRequest(format, method, __LINE__);
    HxCrypt::COID digestOID;
    QvkHandlerUtils_DigestAlgorithmOID(method, digestOID);
    const HxCrypt::CAlgorithmID digest{digestOID};

    if (context.GetActiveSigSession()) {
        context.PopActiveSigSession();
        context.RemoveSession(HxPKI::kSigSessionID);
    }
    context.RemoveSession(kTMAccessID);
    void* document = request->target ? static_cast<void*>(request->target->document) : nullptr;
    context.AddSession(kTMAccessID, new Qvkline::TMAccess(document));

    static const uint8_t kPlaceholder[20] = {0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB,
                                             0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB,
                                             0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB};
    placeholder_ = std::make_unique<HxUtil::CDataSource>(
        HxUtil::CMemBlob(kPlaceholder, sizeof kPlaceholder));
    std::unique_ptr<HxPKI::ICertGraph> graph;
    const std::vector<HxUtil::CMemBlob> attrCerts =
        GetSelectedAttributeCerts(currentID_->GetCertificate());
    using AttrIt =
        HxUtil::CSTLIterator<const HxUtil::CMemBlob, std::vector<HxUtil::CMemBlob>::const_iterator>;
    HxPKI::ContextNotify(context);
    HxPKI::Sign(context, *signPrefs_, digest, CreatorKind(format), *placeholder_, *currentID_,
                HxPKI::AttrCertIterator(new AttrIt(attrCerts.cbegin())),
                HxPKI::AttrCertIterator(new AttrIt(attrCerts.cend())), graph);

    // The signer's certificates, chain by chain, the signer's first; the cabinet is emptied
    // before each chain so that it never keeps the tail of a longer one.
    CHxCab certificates = CHxCab::Borrow(request->certificates);
    HxPKI::ICertGraph* signer = context.GetActiveSigSession()->GetGraph();
    if (signer) {
        for (auto chain = signer->ChainsBegin(), end = signer->ChainsEnd(); !(chain == end);
             ++chain) {
            certificates.MakeEmpty(true);
            int32_t n = 0;
            // Links run from the anchor to the signer; the signer goes first.
            for (auto link = chain->LinksReverseBegin(), stop = chain->LinksReverseEnd();
                 !(link == stop); ++link)
                certificates.PutBinary(n++, link->GetCertificate());
        }
    }
    if (!certificates.HasKey("0")) {
        certificates.MakeEmpty(true);
        certificates.PutBinary(0, currentID_->GetCertificate().getEncoded());
    }
    WriteRequirements(*request, signer && HoldsAttributeCertChain(*signer));
}

void CQvkHandlerEngineImpl::BeginSignSession(SignatureSizeRequest* request) {
    CheckRequest(request->subFilterKind, request->digestMethod, __LINE__);
    HxPKI::Context& context = Context();
    if (!context.GetActiveSigSession())
        throw HxUtil::SimpleException(0x10000001u, "QvkHandlerEngine", __LINE__);
    if (!request->sign) {
        request->length = HxPKI::GetMaxSignatureSize(context);
        return;
    }
    // The signing ID went away since the session was prepared (a removal notice): its key is
    // not used, and the session goes with it.
    if (!currentID_) {
        context.PopActiveSigSession();
        context.RemoveSession(HxPKI::kSigSessionID);
        ThrowGeneral("IDS_ErrNoSelection", __LINE__);
    }
    signData_ = std::make_unique<CRizOreDataSource>(request->source);
    context.GetActiveSigSession()->SetDataSource(signData_.get());
    const HxUtil::CMemBlob value = HxPKI::FinishSign(context);
    if (static_cast<CRizOreDataSource*>(signData_.get())->Failed())
        ThrowGeneral("IDS_ErrSigDataBuffer", __LINE__);
    if (CRizOrePrefs().GetBool("RizOre:EnforceSecureChannel", false))
        CheckValue(CreatorKind(request->subFilterKind), value, *signData_,
                   currentID_->GetCertificate());
    auto* out = static_cast<uint8_t*>(HX_HOST_CALL(
        "QvkHandlerEngine", HostEntry<TarvSupport::MallocProc>(gTarvSupportHFT, TarvSupport::kMalloc)(
                                value.Size())));
    if (!out) throw HxUtil::SimpleException(0x10000002u, "QvkHandlerEngine", __LINE__);
    std::memcpy(out, value.Data(), value.Size());
    request->value = out;
    request->length = value.Size();
    // The session goes to the caller's cabinet, which deletes it with the entry.
    if (request->results) {
        auto* stored = context.Find<HxPKI::CStoredSigSession>(HxPKI::kSigSessionID);
        HxPKI::IDocSigSession* session = context.PopActiveSigSession();
        if (stored && stored->Get() == session) stored->Release();
        context.RemoveSession(HxPKI::kSigSessionID);
        session->SetDataSource(nullptr);
        PutPointerEntry(request->results, kSigSessionKey, kSigSessionType, session, &DeleteSigSession);
    }
}

namespace {
SignReportProc& ReportProc() {
    static SignReportProc proc = nullptr;
    return proc;
}
} // namespace

void QvkHandler::SetSignReport(SignReportProc report) {
    ReportProc() = report;
}

QvkHandler::SignReportProc QvkHandler::SignReport() {
    return ReportProc();
}

void CQvkHandlerEngineImpl::EndSignSession(SignSessionReport* report) {
    // The session stays the cabinet's.
    if (!report || !report->session) return;
    auto* session = static_cast<HxPKI::IDocSigSession*>(
        GetPointerEntry(report->session, kSigSessionKey, kSigSessionType));
    if (!session) return;
    if (SignReportProc show = SignReport()) {
        show(session);
        return;
    }
    // What the signing went on without (a time-stamp or revocation information that was not
    // required): the signed attributes' messages, then the unsigned ones'.
    std::string messages;
    AppendPropertyErrors(session->SignedPropResultsBegin(), session->SignedPropResultsEnd(),
                         messages);
    AppendPropertyErrors(session->UnsignedPropResultsBegin(), session->UnsignedPropResultsEnd(),
                         messages);
    if (messages.empty()) return;
    // Without the report's dialog a note lists the messages.
    constexpr int32_t kNoteIcon = 2;
    CHxText text(messages.c_str(), static_cast<int32_t>(messages.size()), TextEncoding::Utf8);
    TarvText owned = text.Handover();
    QuickOKAlert(nullptr, owned, nullptr, kNoteIcon, 0, true);
}
