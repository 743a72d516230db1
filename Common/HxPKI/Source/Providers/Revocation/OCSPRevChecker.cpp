// The OCSP revocation checker: the session cache, responses carried with the signature, and
// requests sent to a responder chosen by preference, signed with a credential chosen in
// OCSPSigningCredential.cpp; each response is judged in OCSPResponseChecks.cpp.
#include "CRLCheck.h"
#include "OCSPCheckSupport.h"
#include "RevocationCommon.h"
#include "RevocationLog.h"

#include <HxPKI/Providers/OCSPRevChecker.h>

#include <HxPKI/Credential.h>
#include <HxPKI/Library.h>
#include <HxPKI/SPIUtils.h>
#include <HxPKI/ServerNotice.h>
#include <HxPKI/URL.h>

#include <HxPKI/Providers/ProviderPrefs.h>

#include <HxCrypt/Algorithms/OIDRows.h>

#include <optional>

namespace HxCrypt {

namespace {

using namespace revocation;
using namespace HxPKI::SPIUtils;
using ocsp::RecordCode;
using ocsp::kFile;

// Reads the basic response without a null test, so hasBasicResponse must hold first, as
// UsableEvidence arranges. One single response without nextUpdate fails the whole answer; a basic
// response with no single responses passes.
bool EveryResponseHasNextUpdate(const OCSPResponse& r) {
    const OCSPBasicResponse* basic = r.getBasicResponse();
    for (auto it = basic->responsesBegin(); !(it == basic->responsesEnd()); ++it) {
        HxUtil::CTime next;
        if (!it->getNextUpdate(next)) return false;
    }
    return true;
}

// The order of the tests matters: the last one dereferences the basic response that the middle one
// establishes. CheckChain applies this both to responses it reads from the evidence and to an
// online response before keeping it there.
bool UsableEvidence(const OCSPResponse& r) {
    return r.getStatus() == 0 && r.hasBasicResponse() && EveryResponseHasNextUpdate(r);
}

// Collects the blobs a transport delivers, in order of arrival. A clone gets its own copy of the
// list, so what is put into the clone does not appear in the original.
struct Answers : HxUtil::CBase, HxPKI::ITransport::Output {
    HxPKI::ITransport::Output* Clone() const override { return new Answers(*this); }
    void Put(const HxUtil::CMemBlob& b) override { list.push_back(b); }
    std::vector<HxUtil::CMemBlob> list;
};

} // namespace

// An empty string stands for both a missing authority information access extension and one without
// an OCSP address. Callers test for empty and need not tell the two apart.
std::string CertificateOCSPAddress(const IBaseCert& cert) {
    CAuthorityInfoAccess* aia = getAuthorityInfoAccess(cert.getExtensions());
    if (!aia) return {};
    const std::optional<HxUtil::CText> uri = aia->ocspURI();
    return uri ? std::string(HxUtil::ToString(*uri).c_str()) : std::string();
}

// --- the checker ---

OCSPRevChecker::OCSPRevChecker() : HxUtil::PImpl<OCSPRevCheckerImpl>(HxUtil::HostNew<OCSPRevCheckerImpl>()) {}

void OCSPRevChecker::Register() {
    HxPKI::SPIRegistry::RegisterRevocationChecker(this);
}

// Nested verifications share one session under kID. A later begin finds it, raises useCount and
// stacks its own time; each such begin needs a matching EndSession.
HxUtil::ISession* OCSPRevChecker::BeginSession(HxUtil::MultiSession& store, const HxUtil::CTime& time) {
    if (auto* session = store.Find<OCSPSession>(kID)) {
        ++session->useCount;
        session->times.push_back(time);
        return session;
    }
    return store.AddSession(kID, new OCSPSession(time));
}

// The count is tested for zero before it is lowered, so it stands for the begins that found a
// session already there. With one nested begin, the first end takes the count from 1 to 0 and the
// second removes the session. Without a session the call does nothing.
void OCSPRevChecker::EndSession(HxUtil::MultiSession& store) {
    auto* session = store.Find<OCSPSession>(kID);
    if (!session) return;
    if (session->useCount == 0) {
        store.RemoveSession(kID);
        return;
    }
    --session->useCount;
    // The oldest time stays in place, so ending nested uses does not empty the list.
    if (session->times.size() > 1) session->times.pop_back();
}

namespace {

struct LinkInputs {
    HxPKI::Context& context;
    HxPKI::IPrefContext& callerPrefs;
    HxPKI::CPrefContext& prefs;
    HxPKI::ICertSource& source;
    HxUtil::CCab& evidence;
    OCSPSession& session;
};

// The responder address by "URLToConsult", and whether it is the configured one.
std::optional<HxPKI::URL> ChooseAddress(HxPKI::IPrefContext& prefs, const IBaseCert& subject,
                                        const HxUtil::CMemBlob& signingCert, bool& configured) {
    // Set first because cases 0 and 3 and an undefined setting leave it alone. CheckChain reads it
    // only after an address came back.
    configured = false;
    const std::string own = CertificateOCSPAddress(subject);
    const std::string url = Str(ProviderPrefs::GetOCSPURL(prefs));
    std::string chosen;
    switch (ProviderPrefs::GetOCSPURLToConsult(prefs)) {
    case 0: chosen = own; break;
    case 1: chosen = url; configured = true; break;
    case 2:
        // The subject's own address wins, and the configured one counts only when there is none. A
        // certificate without an address therefore gives url with configured true; if url is empty
        // too, there is no address at all.
        chosen = own.empty() ? url : own;
        configured = own.empty();
        break;
    case 3:
        // This case depends on the request being signed: with no signing certificate the address
        // stays empty and the link is not checked online.
        if (signingCert.Size()) chosen = CertificateOCSPAddress(CCert(signingCert));
        break;
    default: break;
    }
    if (chosen.empty()) return std::nullopt;
    return HxPKI::URL(chosen.c_str());
}

// The word of RFC 2560 for a responseStatus.
const char* StatusWord(uint32_t status) {
    // RFC 2560 leaves 4 unused, so it falls to the default. Status 0, success, does not reach this
    // function because CheckChain asks only about other values.
    switch (status) {
    case 1: return "malformedRequest";
    case 2: return "internalError";
    case 3: return "tryLater";
    case 5: return "sigRequired";
    case 6: return "unauthorized";
    default: return "not a defined status";
    }
}

void SayResponder(const HxPKI::URL& address, const std::string& cause) {
    const std::string server = Str(address.GetDisplayText());
    HxPKI::SayServerFailure("OCSP", server, HxPKI::ProtocolOf(server), cause);
}

// The responder's answer as a response; what is none (no answer, not an OCSP response) is
// said, and fails the request.
OCSPResponse ResponseOf(const HxPKI::URL& address, const std::vector<HxUtil::CMemBlob>& answers) {
    // Only the first blob counts. An empty list becomes an empty blob, so a silent responder takes
    // the same path as one that sent something undecodable.
    const HxUtil::CMemBlob answer = answers.empty() ? HxUtil::CMemBlob() : answers.front();
    try {
        return OCSPResponse(answer);
    } catch (const HxUtil::ChainedException& e) {
        // A cancel by the user is no failure of the responder, so it passes on without a notice.
        // Other decoding failures are announced and then rethrown to CheckChain's handler for the
        // link.
        if (IsUserCancel(e)) throw;
        SayResponder(address, HxPKI::WhyNotDecodable(answer, "OCSP response"));
        throw;
    }
}

// Statuses without an error of their own, such as 4, are recorded as kInternalError, while
// StatusWord still tells the user they are not defined.
uint32_t StatusError(uint32_t status) {
    switch (status) {
    case 1: return OCSPError::kMalformedRequest;
    case 2: return OCSPError::kInternalError;
    case 3: return OCSPError::kTryLater;
    case 5: return OCSPError::kSigRequired;
    case 6: return OCSPError::kUnauthorized;
    default: return OCSPError::kInternalError;
    }
}

} // namespace

// Walks from start towards end and tries three sources for each link: the session's cache, the
// responses in the evidence, then a responder online. The first that settles the link ends its
// turn. Failures are caught per link, so one bad certificate does not keep the following ones from
// being checked.
void OCSPRevChecker::CheckChain(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                                HxPKI::ICertSource& source, HxPKI::LinkIterator first,
                                HxPKI::LinkIterator start, HxPKI::LinkIterator end, HxUtil::CCab& evidence) {
    LogIndent indent(3);
    GetRevocationLog().Printf(HxUtil::Logger::kInfo, "%s", "----OCSPRevChecker----");
    // BeginSession must have run on this context. The throw lies outside the per-link handler, so
    // a missing session fails the whole call and is not recorded on a link.
    auto* session = context.Find<OCSPSession>(kID);
    if (!session) HxPKI::Throw(HxPKI::kErrInternal, kFile, __LINE__);
    // A check needs an issuer and a subject, so a range of one has nothing to ask about.
    if (HxUtil::Distance(start, end) < 2) {
        GetRevocationLog().Printf(HxUtil::Logger::kInfo, "%s",
                                  "Finished OCSP revocation checking on a chain of 1");
        return;
    }
    // Settings are read through this layered context, onto which the certificates are pushed as
    // the walk reaches them. The caller's own preferences are still passed to CheckResponse
    // separately.
    HxPKI::CPrefContext pc(prefs);
    pc.ResetCertificates();
    std::unique_ptr<IBaseCert> anchor(GetLinkCertificate(*start));
    pc.PushCertificate(*anchor);
    const LinkInputs in{context, prefs, pc, source, evidence, *session};
    // The two iterators stay one link apart. For links 0, 1 and 2 the pairs are (0, 1) and (1, 2),
    // so the link at start serves only as an issuer and gets no check of its own.
    HxPKI::LinkIterator issuerPos = start, subjectPos = start;
    ++subjectPos;
    for (; !(subjectPos == end); ++issuerPos, ++subjectPos) {
        // A link already found valid or invalid keeps that result; only unknown and trouble are
        // worth another attempt.
        const int32_t status = GetRevStatus(*subjectPos);
        if (status != HxPKI::kRevUnknown && status != HxPKI::kRevTrouble) continue;
        HxPKI::IChainLink& link = *subjectPos;
        // Takes its snapshot before anything below writes to the link and compares on every way
        // out, including each continue. It is declared outside the try so that it judges the link
        // after the handler has recorded an error. If the link came in as trouble and ends as
        // unknown, the earlier record returns.
        HxPKI::RevResultGuard guard(link.GetResults());
        try {
            std::unique_ptr<IBaseCert> subject(GetLinkCertificate(link));
            const CCert issuer(issuerPos->GetCertificate());
            // The same identifier serves for the request sent online and for judging the embedded
            // responses, so both concern this subject under this issuer.
            const OCSPCertID id = OCSPCertID::create(*subject, issuer, CAlgorithmID(SHA1Params()));
            SetIFaceID(link, kID);
            SetProtocolID(link, GetProtocolID());
            // Starts the link from unknown, so a link for which no source has an answer does not
            // keep an old status as if this checker had found it.
            SetRevStatus(link, HxPKI::kRevUnknown);
            // Must come before the settings below are read through pc, so that they are looked up
            // with this certificate in place.
            pc.PushCertificate(*subject);
            LogIndent linkIndent(3);
            GetRevocationLog().Printf(HxUtil::Logger::kInfo,
                                      "OCSP: Processing Certificate: \"%s\" issued by: \"%s\"",
                                      Described(*subject).c_str(), Described(issuer).c_str());
            // The session's cache.
            try {
                // The key is the hash of the certificate's bytes; the entry holds the status first
                // and its source second. A hit skips both the evidence and the network.
                auto cached = in.session.statuses.find(SHA1Key(link.GetCertificate()));
                if (cached != in.session.statuses.end()) {
                    SetRevStatus(link, cached->second.first);
                    GetRevocationLog().Printf(HxUtil::Logger::kDetail,
                                              "OCSP: revocation status: %s",
                                              HxPKI::RevStatusToText(cached->second.first));
                    SetSource(link, cached->second.second);
                    continue;
                }
            } catch (...) {
                // A failure here ends the link's turn, whereas a failure in the evidence further
                // down still lets the online check run.
                RecordError(link, __LINE__);
                continue;
            }
            // Responses carried with the signature.
            OCSPResponderRecord record;
            // Looks for a certificate with a responder setting of kind 2, from first up to and
            // including the subject. The nearest to first wins, and certificates beyond the
            // subject have no say. Without a match the record keeps its default.
            for (auto it = first; !(it == end); ++it) {
                std::unique_ptr<IBaseCert> cert(GetLinkCertificate(*it));
                const OCSPResponderRecord marked = AuthorizedResponderSetting(pc, *cert);
                if (marked.kind == 2) {
                    record = marked;
                    break;
                }
                if (it == subjectPos) break;
            }
            get()->responderTime = in.session.SessionTime();
            // An entry that fails (one that does not decode, for one) is recorded and the next
            // entry still decides.
            bool decided = false;
            // Stays empty when the key is absent or cannot be read, which skips the loop below and
            // leaves the online check as the next step.
            std::optional<HxUtil::CCab> list;
            try {
                if (evidence.KnownKey("OCSP")) list = evidence.GetCab("OCSP");
            } catch (...) {
                RecordError(link, __LINE__);
            }
            // Entries are keyed 0, 1, 2 and so on, and the loop ends at the first missing number,
            // so a gap would hide everything after it.
            for (int i = 0; list && !decided && list->KnownKey(i); ++i) {
                try {
                    if (list->GetType(i) != HxUtil::CCab::kBinary) continue;
                    const OCSPResponse response(list->GetBinary(i));
                    if (!UsableEvidence(response)) continue;
                    // The last argument tells where the response came from, with the numbers
                    // SetSource gets: 1 for embedded, 3 for online. A false result lets the next
                    // entry try.
                    if (CheckResponse(response, id, subjectPos, end, context, source, prefs, pc, evidence,
                                      record, 1)) {
                        SetSource(link, 1);
                        decided = true;
                    }
                } catch (...) {
                    RecordError(link, __LINE__);
                }
            }
            if (decided) {
                GetRevocationLog().Printf(HxUtil::Logger::kDetail,
                                          "OCSP: found status in embedded OCSP response for %s",
                                          Described(*subject).c_str());
                continue;
            }
            // With online checking off, the link keeps whatever the steps above left on it.
            if (!ProviderPrefs::GetOCSPGoOnline(pc)) continue;

            // Online.
            std::optional<HxPKI::Credential> credential;
            // The credential is chosen before the address because one setting of ChooseAddress
            // takes the responder from the signing certificate.
            const bool signRequest = ProviderPrefs::GetOCSPSignRequest(pc);
            if (signRequest) {
                credential = ocsp::ChooseSigningCredential(context, pc);
                if (!credential) {
                    // Trouble and not unknown: the settings demand a signed request and none can
                    // be made, so nothing is sent.
                    SetRevStatus(link, HxPKI::kRevTrouble);
                    RecordCode(link, OCSPError::kSigRequired, __LINE__);
                    GetRevocationLog().Printf(HxUtil::Logger::kWarning, "%s",
                                              "No OCSP request signing credential.");
                    continue;
                }
            }
            const HxUtil::CMemBlob signingCert =
                credential ? credential->GetCertificate().getEncoded() : HxUtil::CMemBlob();
            bool configured = false;
            const std::optional<HxPKI::URL> address = ChooseAddress(pc, *subject, signingCert, configured);
            // Having nobody to ask is not an error. The link has not been set to trouble yet, so
            // it leaves here without that status.
            if (!address || address->GetText().empty()) continue;
            GetRevocationLog().Printf(HxUtil::Logger::kDetail, "%s",
                                      "OCSP: initiating online check.");
            // Set before anything is sent, so that the early exits below, such as a refused login
            // or a wrong nonce, need not set it themselves.
            SetRevStatus(link, HxPKI::kRevTrouble);
            SetSource(link, 3);

            OCSPRequest request;
            request.addRequest(id);
            const OCSPNonce nonce(16);
            const bool sendNonce = ProviderPrefs::GetOCSPSendNonce(pc);
            if (sendNonce) request.getExtensions().add(COID(OIDRow::kIdPkixOcspNonce), false, nonce);
            request.getExtensions().add(COID(OIDRow::kIdPkixOcspResponse), false, OCSPAcceptableResponse());
            // The service locator lets a responder other than the certificate's own find the
            // authority to ask. It is therefore added only when the chosen address differs from
            // the one in the certificate, and it belongs to the single request, not to the whole
            // one as the nonce does.
            if (CertificateOCSPAddress(*subject) != Str(address->GetText()) && subject->isPublicKeyCert())
                request.frontRequest().getExtensions().add(COID(OIDRow::kIdPkixOcspServiceLocator), false,
                                                           OCSPServiceLocator(CCert(link.GetCertificate())));
            // Signing comes after the last extension, because the signature covers them; one added
            // later would invalidate it.
            if (signRequest && !ocsp::SignRequest(request, context, *credential)) continue;
            std::unique_ptr<HxPKI::ITransport> transport(HxPKI::CreateTransport(address->GetScheme().c_str(), "OCSP"));
            GetRevocationLog().Printf(HxUtil::Logger::kDetail, "sending OCSP request to %s",
                                      Str(address->GetDisplayText()).c_str());
            Answers answers;
            transport->Send(context, *address, EncodeToBlob(request), answers, 0);
            const OCSPResponse response = ResponseOf(*address, answers.list);
            // An unsuccessful answer has no certificate status to judge, so it is told to the
            // user, logged and recorded on the link, and CheckResponse is not called.
            if (response.getStatus() != 0) {
                SayResponder(*address,
                             "the responder answered status " + std::to_string(response.getStatus()) +
                                 " (" + StatusWord(response.getStatus()) + ")");
                GetRevocationLog().Printf(HxUtil::Logger::kInfo,
                                          "Received unsuccessful OCSP response.%u",
                                          response.getStatus());
                RecordCode(link, StatusError(response.getStatus()), __LINE__);
                continue;
            }
            if (sendNonce) {
                if (!response.hasBasicResponse()) continue;
                const OCSPNonce* echoed = getOCSPNonce(const_cast<OCSPBasicResponse*>(response.getBasicResponse())->getExtensions());
                // A missing nonce counts the same as a different one. With sendNonce on, a
                // responder that does not echo the nonce, for instance because it serves responses
                // made in advance, cannot settle the link.
                if (!echoed || !HxUtil::EqualMem(*echoed, nonce)) {
                    RecordCode(link, OCSPError::kNonce, __LINE__);
                    GetRevocationLog().Printf(HxUtil::Logger::kWarning, "%s",
                                              "Missing or incorrect nonce");
                    continue;
                }
            }
            // Replaces any record found along the chain, but only now: the embedded responses
            // above were judged without regard to the configured address.
            if (configured) record = OCSPResponderRecord{1, ""};
            get()->responderTime = HxUtil::CTime();
            if (CheckResponse(response, id, subjectPos, end, context, source, prefs, pc, evidence, record, 3)) {
                // Keeping the response is a convenience on top of a status already decided, so a
                // chained exception here is dropped. The user's cancel goes on to the link's
                // handler.
                try {
                    const OCSPResponse again(response.bytes());
                    if (UsableEvidence(again)) {
                        if (!evidence.KnownKey("OCSP")) evidence.PutCab("OCSP", HxUtil::CCab());
                        HxUtil::CCab list = evidence.GetCab("OCSP");
                        // The number of entries is the next free key: with 0 and 1 present it is
                        // 2. This keeps the numbering free of the gaps that would stop the
                        // evidence loop.
                        list.PutBinary(static_cast<int>(list.NumKeys()), again.bytes());
                    }
                } catch (const HxUtil::ChainedException& e) {
                    if (IsUserCancel(e)) throw;
                }
            }
        } catch (...) {
            RecordError(link, __LINE__);
        }
    }
    GetRevocationLog().Printf(HxUtil::Logger::kInfo, "%s",
                              "Finished OCSP revocation checking on a chain");
}

} // namespace HxCrypt
