// The OCSP checker's judgement of one response for one certificate: the responder's time,
// its authority (the issuer, a delegate of it, or one the preferences name) and trust, and the
// certificate's status, with the chain model for a revoked issuer.
#include "EvidenceSigner.h"
#include "OCSPCheckSupport.h"
#include "RevocationCommon.h"
#include "RevocationLog.h"

#include <HxPKI/Providers/OCSPRevChecker.h>

#include <HxPKI/Candidates.h>
#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Library.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/SPIUtils.h>
#include <HxPKI/Sessions.h>

#include <HxPKI/Providers/ProviderPrefs.h>

#include <HxCrypt/Extensions/CRLDP.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/TSP/TimeOffset.h>
#include <HxCrypt/Extensions/ValidationExtensions.h>
#include <HxUtil/Encoding.h>

namespace HxCrypt {

namespace {

using namespace revocation;
using namespace HxPKI::SPIUtils;
using ocsp::Raise;
using ocsp::RecordCode;
using ocsp::kFile;

std::string TimeText(const HxUtil::CTime& t) {
    return HxUtil::ToString(t.ToText(24)).c_str();
}

// A certificate without the extended key usage extension has no purpose here: absence is not read
// as permission for everything.
bool HasPurpose(const IBaseCert& cert, uint32_t row) {
    auto* eku = getCertExtension<CExtendedKeyUsage>(cert);
    return eku && eku->contains(COID(row));
}

// Gives the SHA-1 key identifier as hex text, the form in which a kind 2 responder record is
// compared with the keys of a graph.
std::string KeyIdText(const IBaseCert& cert) {
    const HxUtil::CMemBlob id = cert.getPublicKey().computeKeyIdentifier(CAlgorithmID(SHA1Params()));
    const HxUtil::CMemBlob hex = HxUtil::EncodeHex(id);
    std::string out(reinterpret_cast<const char*>(hex.Data()), hex.Size());
    // std::string counts trailing NUL bytes in its size and in ==, so an identifier that kept one
    // would not equal the same digits without it.
    while (!out.empty() && out.back() == '\0')
        out.pop_back();
    return out;
}

// The chain model for a revoked certificate: 0 when it may still count for the certificate it
// issued (a reason other than keyCompromise, and issued before the revocation).
int32_t ChainModelStatus(HxPKI::LinkIterator subject, const HxPKI::LinkIterator& end, int32_t reason,
                         const HxUtil::CTime& revoked) {
    // Links run from the anchor downwards, so the next link is the certificate that the subject
    // issued. A revoked certificate at the end of the chain issued nothing in it and stays
    // revoked.
    HxPKI::LinkIterator next = subject;
    ++next;
    if (next == end) return HxPKI::kRevInvalid;
    std::unique_ptr<IBaseCert> cert(GetLinkCertificate(*subject));
    GetRevocationLog().Printf(HxUtil::Logger::kDetail, "OCSP: chain model this cert: %s",
                              Described(*cert).c_str());
    // A reason outside 0 to 10 means revoked, and is turned away before flags are built from it.
    if (reason < 0 || reason > 10) return HxPKI::kRevInvalid;
    // Reason 1 has nothing outside the set {1} and ends here as revoked; reason 4 does, and goes
    // on to the comparison of dates.
    if (!CRLReasonFlags(reason).hasReasonsNotIn(CRLReasonFlags(1))) return HxPKI::kRevInvalid;
    std::unique_ptr<IBaseCert> issued(GetLinkCertificate(*next));
    GetRevocationLog().Printf(HxUtil::Logger::kDetail, "OCSP: chain model next subject cert: %s",
                              Described(*issued).c_str());
    // The generation date, when the issued certificate carries one, takes the place of notBefore,
    // which may differ from the real moment of issue. With a revocation on 1 June, a certificate
    // issued on 1 March still counts; one issued at the very instant of revocation does not,
    // because the comparison is strict.
    auto* generated = getCertExtension<DateOfCertGen>(*issued, OIDRow::kDateOfCertGen);
    const HxUtil::CTime issuance =
        generated ? static_cast<const HxUtil::CTime&>(*generated) : issued->getNotBefore();
    return issuance < revoked ? HxPKI::kRevValid : HxPKI::kRevInvalid;
}

// Whether a trusted chain of the responder's graph ends in the issuer itself or in a
// certificate the issuer issued.
bool AnswersForIssuer(HxPKI::ICertGraph& graph, const HxUtil::CMemBlob& issuer) {
    // Walks each trusted chain from its responder end and looks at no more than two links: the
    // responder itself and the certificate that issued it. An issuer found higher up does not
    // count. The match is on the whole encoded certificate, not on name or key.
    for (auto chain = HxPKI::GetTrustedChains(graph); !(chain == HxPKI::GetTrustedChainsEnd(graph)); ++chain) {
        int n = 0;
        for (auto l = chain->LinksReverseBegin(); !(l == chain->LinksReverseEnd()) && n < 2; ++l, ++n)
            if (HxUtil::EqualMem(l->GetCertificate(), issuer)) return true;
    }
    return false;
}

} // namespace

// Call this only from inside a catch handler: it rethrows the exception in flight to sort it by
// type, and with none in flight the bare throw would terminate the program. Ordinary failures end
// as errors on the link and control returns to the caller; a cancel is recorded too, but is then
// thrown on as kRevocationCancelled.
void OCSPRevChecker::RecordError(HxPKI::IChainLink& link, int32_t line) {
    try {
        throw;
    } catch (const HxUtil::CErr& e) {
        SetStatusAndErrors(link, e);
        // The error is stored before this test, so the link shows the cancel even though the
        // exception leaves the function.
        if (HxPKI::IsCancel(e)) HxUtil::ThrowChained(OCSPError::kRevocationCancelled, kFile, line, e);
    } catch (int) { // a verification's cancel
        const HxPKI::CancelException cancel(kFile, line);
        SetStatusAndErrors(link, cancel);
        HxUtil::ThrowChained(OCSPError::kRevocationCancelled, kFile, line, cancel);
    } catch (...) {
        SetStatusAndErrors(link, HxUtil::CErr(kFile, line));
    }
}

// Looks up a per-certificate preference by walking nested cabs: the certificate's key, kID,
// "AuthorizedResponder", "0", and then the integer "Value". A missing step, a wrong type or a zero
// value gives the default record; a nonzero value on a public key certificate gives a kind 2
// record with that certificate's key identifier.
OCSPResponderRecord OCSPRevChecker::AuthorizedResponderSetting(HxPKI::IPrefContext& prefs,
                                                               const IBaseCert& cert) {
    const HxUtil::CCab custom = prefs.GetCab("HxPKI", "CustomCertPrefs");
    const HxUtil::STLBasicString key = HxPKI::CertStackPrefContext::CertKey(cert, custom);
    if (key.empty() || !custom.KnownKey(key) || custom.GetType(key) != HxUtil::CCab::kCab) return {};
    HxUtil::CCab at = custom.GetCab(key);
    // Presence and type are tested before each descent, so a malformed preference reads as not
    // set.
    for (const char* part : {kID, "AuthorizedResponder", "0"}) {
        if (!at.KnownKey(part) || at.GetType(part) != HxUtil::CCab::kCab) return {};
        at = at.GetCab(part);
    }
    if (!at.KnownKey("Value") || at.GetType("Value") != HxUtil::CCab::kInt || at.GetInt("Value") == 0 ||
        !cert.isPublicKeyCert())
        return {};
    return OCSPResponderRecord{2, KeyIdText(cert)};
}

// Decides authority only; signature and trust are judged in CheckResponder. For a kind 2 record it
// reads the graph of the active session, so it must run after Verify and before LeaveOn takes that
// session off the context.
bool OCSPRevChecker::IsAuthorizedResponder(HxPKI::Context& context, const CCert& responder,
                                           const OCSPCertID& id, const OCSPResponderRecord& record) {
    if (record.kind == 2) {
        HxPKI::IDocVerSession* session = context.GetActiveVerSession();
        HxPKI::ICertGraph* graph = session ? session->GetGraph() : nullptr;
        if (!graph) return false;
        // The named key may sit on any link of any chain, so a record can name the responder
        // itself or a CA above it. Links of a kind other than "PKC" are passed over before their
        // bytes are parsed as a certificate.
        for (auto chain = graph->ChainsBegin(); !(chain == graph->ChainsEnd()); ++chain)
            for (auto link = chain->LinksBegin(); !(link == chain->LinksEnd()); ++link)
                if (link->GetKind() == "PKC" && KeyIdText(CCert(link->GetCertificate())) == record.keyId)
                    return true;
        return false;
    }
    // The configured responder proves itself as any other does: the CA's own key, or a
    // delegate of the CA.
    const CAlgorithmID algorithm = id.getHashAlgorithm();
    // A CA's certificate is settled by its key alone: the key is hashed with the algorithm of the
    // request's ID and compared with the issuer key hash. On a mismatch the delegate test below is
    // not tried.
    if (IsCA(responder))
        return HxUtil::EqualMem(responder.getPublicKey().computeKeyIdentifier(algorithm), id.getIssuerKeyHash());
    if (HasPurpose(responder, OIDRow::kIdKpOCSPSigning)) {
        // The delegate's issuer name is hashed in its encoded form with the ID's own algorithm,
        // since the ID holds only a hash of the CA's name.
        HxUtil::CDataSource issuerName(EncodeToBlob(responder.getIssuer()));
        if (HxUtil::EqualMem(digest(algorithm, issuerName), id.getIssuerNameHash())) return true;
    }
    return false;
}

bool OCSPRevChecker::CheckResponseTime(const OCSPSingleResponse& single, const OCSPSession& session,
                                       const IBaseCert& cert, HxPKI::IPrefContext& prefs) {
    if (ProviderPrefs::GetOCSPIgnoreValidityDates(prefs)) return true;
    // Both preferences are in minutes. Widening to 64 bits before multiplying keeps a large
    // setting from overflowing.
    const int64_t S = int64_t(ProviderPrefs::GetOCSPMaxClockSkew(prefs)) * 60;
    const int64_t F = int64_t(ProviderPrefs::GetOCSPResponseFreshness(prefs)) * 60;
    const HxUtil::CTime t = single.getThisUpdate();
    const HxUtil::CTime T = AddSeconds(session.SessionTime(), S);
    const HxUtil::CTime B = cert.getNotBefore();
    const HxUtil::CTime E = AddSeconds(cert.getNotAfter(), S);
    GetRevocationLog().Printf(HxUtil::Logger::kInfo, "OCSP thisUpdate = %s", TimeText(t).c_str());
    GetRevocationLog().Printf(HxUtil::Logger::kInfo,
                              "OCSP revocation check time with clock skew = %s",
                              TimeText(T).c_str());
    GetRevocationLog().Printf(HxUtil::Logger::kInfo,
                              "Certificate expiration time with clock skew = %s",
                              TimeText(E).c_str());
    GetRevocationLog().Printf(HxUtil::Logger::kInfo, "Certificate beginning time = %s",
                              TimeText(B).c_str());
    // A response made after the certificate expired, skew included, says nothing usable about it.
    if (E < t) return false;
    HxUtil::CTime n;
    if (single.getNextUpdate(n)) {
        GetRevocationLog().Printf(HxUtil::Logger::kInfo, "OCSP nextUpdate = %s",
                                  TimeText(n).c_str());
        // The skew is added twice here because T already contains it once, which leaves one skew
        // of real tolerance. With 5 minutes of skew and a session time of 12:00, T is 12:05: a
        // nextUpdate of 11:55 becomes 12:05 and passes, while 11:54 becomes 12:04 and fails.
        const HxUtil::CTime n2 = AddSeconds(n, 2 * S);
        GetRevocationLog().Printf(HxUtil::Logger::kInfo, "OCSP nextUpdatePrime = %s",
                                  TimeText(n2).c_str());
        // The second test drops a response whose extended lifetime ended no later than the
        // certificate's notBefore.
        if (n2 < T || !(B < n2)) return false;
    }
    const HxUtil::CTime expires = AddSeconds(t, F);
    GetRevocationLog().Printf(HxUtil::Logger::kDetail, "OCSP sessionTime = %s",
                              TimeText(session.SessionTime()).c_str());
    GetRevocationLog().Printf(HxUtil::Logger::kDetail, "OCSP freshness expireTime = %s",
                              TimeText(expires).c_str());
    // Freshness is measured from thisUpdate without skew, and applies even when nextUpdate is
    // still ahead. With 60 minutes allowed and a session time of 12:00, a thisUpdate of 11:00 is
    // stale and 11:01 is not.
    if (t < session.SessionTime() && !(session.SessionTime() < expires)) {
        GetRevocationLog().Printf(HxUtil::Logger::kWarning,
                                  "OCSP Response is stale. Response thisUpdate =%s",
                                  TimeText(t).c_str());
        return false;
    }
    return true;
}

// Gathers the certificates that match the responder's name or key hash and tries them one by one,
// each in a nested session of its own. For each candidate the order is signature and path, then
// authority, then trust, because the later steps read the graph that the first one leaves in the
// session.
bool OCSPRevChecker::CheckResponder(const OCSPBasicResponse& basic, const OCSPCertID& id,
                                    HxPKI::Context& context, HxPKI::ICertSource& source,
                                    HxPKI::IPrefContext& callerPrefs, HxPKI::IPrefContext& prefs,
                                    HxUtil::CCab& evidence, HxPKI::IChainLink& link,
                                    OCSPResponderRecord record) {
    // A certificate may not vouch for its own status. This is raised outside the loop's try block,
    // so it leaves the function instead of being recorded on the link.
    if (basic.isResponder(id.getCertificate())) Raise(OCSPError::kResponderIsSubject, __LINE__);
    std::vector<CCert> carried;
    for (auto it = basic.certsBegin(); !(it == basic.certsEnd()); ++it)
        carried.push_back(*it);
    CertSourceFromSequence responseCerts(carried, 0);
    const HxUtil::CCab noCerts;
    HxPKI::CertSourceFromJqCab evidenceCerts(evidence.KnownKey("Certs") ? evidence.GetCab("Certs") : noCerts, 0,
                                             nullptr);
    HxPKI::CertSourceFromSingleCert issuer(id.getIssuerCertificate().getEncoded(), 1, kID);
    HxPKI::CertSourceComposition near(responseCerts, issuer);
    HxPKI::CertSourceComposition tail(evidenceCerts, issuer);
    HxPKI::CertSourceComposition middle(responseCerts, tail);
    HxPKI::CertSourceComposition all(source, middle);

    const CCertName* name = basic.getResponderName();
    const HxUtil::CMemBlob* keyHash = basic.getResponderKeyHash();
    CandidateSet candidates;
    // The response's own certificates and the issuer are searched first; the caller's source and
    // the evidence are consulted only when those yield no candidate.
    findIssuerCandidates(context, nullptr, name, nullptr, keyHash, candidates, near);
    if (candidates.Empty()) findIssuerCandidates(context, nullptr, name, nullptr, keyHash, candidates, all);
    if (candidates.Empty()) Raise(OCSPError::kNoResponder, __LINE__);

    const int32_t reqRevCheck = ProviderPrefs::GetOCSPReqRevCheck(prefs);
    const bool chainModel = ProviderPrefs::GetValidityModel(prefs) == 1;
    const HxUtil::CMemBlob signature = SignatureValue(basic.getSignature());
    bool accepted = false;
    for (auto& [der, entry] : candidates) {
        const CCert& candidate = entry.first;
        try {
            GetRevocationLog().Printf(HxUtil::Logger::kDetail,
                                      "Processing OCSP responder certificate: %s",
                                      Described(candidate).c_str());
            // Either mark, the extension or the key purpose, sets the revocation demand for the
            // signer to 0 in the Verify call below.
            const bool noCheck = getCertExtension<OCSPNoCheck>(candidate) != nullptr ||
                                 HasPurpose(candidate, OIDRow::kIdPkixOcspNocheck);
            // Made anew for each candidate, so that one candidate's graph is not mixed with
            // another's. If a step throws before LeaveOn, the session goes with this object.
            SignerValidation validation(context, "OCSP");
            HxUtil::CTime time = get()->responderTime;
            GetRevocationLog().Printf(HxUtil::Logger::kDetail, "OCSP producedAt = %s",
                                      TimeText(basic.getProducedAt()).c_str());
            // Under validity model 1 the signer is judged as of the moment the response was
            // produced, not at the configured responder time.
            if (chainModel) time = basic.getProducedAt();
            const int32_t V =
                validation.Verify(callerPrefs, noCheck ? 0 : reqRevCheck, signature,
                                  basic.getTBSResponseData(), der, all, time, evidence);
            // A record that already names a key is kept; otherwise the preferences may mark this
            // candidate as an authorized responder.
            if (record.kind != 2) {
                const OCSPResponderRecord marked = AuthorizedResponderSetting(prefs, candidate);
                if (marked.kind == 2) record = marked;
            }
            if (!IsAuthorizedResponder(context, candidate, id, record)) {
                GetRevocationLog().Printf(
                    HxUtil::Logger::kInfo,
                    "OCSP response was not signed by an authorized responder. %s",
                    Described(candidate).c_str());
                Raise(OCSPError::kNotAuthorized, __LINE__);
            }
            // From here the link owns the session, whatever the verdict on the candidate turns out
            // to be. The graph pointer stays usable because the session lives on there.
            HxPKI::ICertGraph* graph = validation.LeaveOn(link)->GetGraph();
            // Depth 1 is a responder that is itself the anchor, depth 2 one issued directly by it;
            // the first trusted chain of either length decides. A chain of root, CA and delegate
            // has three links and leaves 0, but AnswersForIssuer then finds the CA next to the end
            // and makes it 2. A depth still 0 means no trust, and covers a null graph, so the
            // branch for 2 can use the graph freely.
            uint32_t depth = 0;
            if (graph)
                for (auto chain = HxPKI::GetTrustedChains(*graph); !(chain == HxPKI::GetTrustedChainsEnd(*graph)); ++chain) {
                    const uint32_t n = HxUtil::Distance(chain->LinksBegin(), chain->LinksEnd());
                    if (n == 1 || n == 2) {
                        depth = n;
                        break;
                    }
                }
            // Below an anchor that is not the certificate's issuer, the issuer answering for
            // itself, or a responder it delegated (RFC 6960 4.2.2.2), stands where a responder
            // issued by the anchor would.
            if (graph && depth == 0 && AnswersForIssuer(*graph, id.getIssuerCertificate().getEncoded()))
                depth = 2;
            if (depth == 1) {
                accepted = V == HxPKI::kRevValid;
            } else if (depth == 2) {
                // The path is valid and trusted, and only the signer's own revocation status is
                // open. That gap is tolerated just for a signer marked as needing no check.
                if ((V == HxPKI::kRevUnknown || V == HxPKI::kRevTrouble) &&
                    !(HxPKI::GetPathValidAndTrustedChains(*graph) == HxPKI::GetPathValidAndTrustedChainsEnd(*graph))) {
                    accepted = noCheck;
                } else {
                    accepted = V == HxPKI::kRevValid;
                    if (accepted && noCheck) {
                        if (!ProviderPrefs::GetOCSPAllowOCSPNoCheck(prefs)) Raise(OCSPError::kNoCheckRefused, __LINE__);
                        for (auto chain = graph->ChainsBegin(); !(chain == graph->ChainsEnd()); ++chain) {
                            HxUtil::CCab record = GetResultCab(chain->GetResults());
                            // Other bits already set are kept: flags of 1 become 3.
                            const int32_t flags = GetCabUInt(record, "InfoFlags", 0);
                            record.PutInt("InfoFlags", flags | 2);
                        }
                    }
                }
            } else {
                GetRevocationLog().Printf(HxUtil::Logger::kInfo,
                                          "OCSP response was not signed by a trusted responder. %s",
                                          Described(candidate).c_str());
                Raise(OCSPError::kNotTrusted, __LINE__);
            }
            if (accepted) break;
        } catch (...) {
            GetRevocationLog().Printf(
                HxUtil::Logger::kInfo,
                "Error encountered in processing OCSP responder certificate %s",
                Described(candidate).c_str());
            // Returns after an ordinary failure, so the loop moves on to the next candidate; a
            // cancel is thrown on from here and ends the search.
            RecordError(link, __LINE__);
        }
    }
    if (accepted) ResetErrors(link);
    return accepted;
}


// Returns 1 when an entry for this certificate passed the checks and set the link's status,
// otherwise 0. A failed hash, time or responder check leaves an error on the link and moves on to
// the next entry. What CheckResponder throws is not caught here and reaches the caller.
int32_t OCSPRevChecker::CheckResponse(const OCSPResponse& response, const OCSPCertID& id,
                                      HxPKI::LinkIterator subjectPos, HxPKI::LinkIterator end,
                                      HxPKI::Context& context, HxPKI::ICertSource& source,
                                      HxPKI::IPrefContext& callerPrefs, HxPKI::IPrefContext& prefs,
                                      HxUtil::CCab& evidence, OCSPResponderRecord record, int32_t sourceValue) {
    // The session supplies the time for the checks and holds the status cache filled at the end,
    // so its absence is an internal error and not a revocation result.
    auto* session = context.Find<OCSPSession>(kID);
    if (!session) HxPKI::Throw(HxPKI::kErrInternal, kFile, __LINE__);
    HxPKI::IChainLink& link = *subjectPos;
    std::unique_ptr<IBaseCert> cert(GetLinkCertificate(link));
    LogIndent indent(3);
    int32_t applied = 0;
    const OCSPBasicResponse* basic = response.getBasicResponse();
    // Status 0 is OCSP's "successful"; other statuses come without a usable basic response.
    if (response.getStatus() == 0 && basic) {
        // When the certificate expired before the archive cutoff, the responder no longer keeps
        // its status, so the whole response is passed over and 0 is returned.
        auto* cutoff = getExtensionValue<OCSPArchiveCutoff>(basic->getExtensions(), OIDRow::kIdPkixOcspArchiveCutoff);
        if (!(cutoff && cert->getNotAfter() < *cutoff)) {
            // The signature covers the whole response, so once the responder is accepted, further
            // matching entries do not validate it again.
            bool responderAccepted = false;
            for (auto single = basic->responsesBegin(); !(single == basic->responsesEnd()); ++single) {
                if (!(single->getCertID() == id)) continue;
                if (ProviderPrefs::GetOCSPRequireOCSPCertHash(prefs)) {
                    CCertHash* hash = getExtensionValue<CCertHash>(basic->getExtensions());
                    if (!hash) {
                        GetRevocationLog().Printf(HxUtil::Logger::kWarning, "%s",
                                                  "No certHash in OCSP response.");
                        RecordCode(link, OCSPError::kNoCertHash, __LINE__);
                        continue;
                    }
                    // The certificate is hashed with the algorithm that the response's hash names,
                    // so the two values are comparable.
                    if (!(CCertHash(*cert, hash->getHashAlgorithm()) == *hash)) {
                        GetRevocationLog().Printf(HxUtil::Logger::kWarning, "%s",
                                                  "certHash mismatch");
                        RecordCode(link, OCSPError::kCertHashMismatch, __LINE__);
                        continue;
                    }
                }
                // Signer and dates are written before the checks, so the link describes the
                // response even when it is then refused.
                if (const CCertName* name = basic->getResponderName()) SetSigner(link, name->toString());
                SetValidFrom(link, single->getThisUpdate());
                HxUtil::CTime next;
                // Without a nextUpdate the field is cleared, so that no end date from an earlier
                // entry or response remains.
                if (single->getNextUpdate(next))
                    SetValidTo(link, next);
                else
                    ClearValidTo(link);
                if (!CheckResponseTime(*single, *session, *cert, prefs)) {
                    GetRevocationLog().Printf(HxUtil::Logger::kWarning, "%s",
                                              "OCSP response is not time valid.");
                    RecordCode(link, OCSPError::kNotTimeValid, __LINE__);
                    continue;
                }
                if (!responderAccepted) {
                    if (!CheckResponder(*basic, id, context, source, callerPrefs, prefs, evidence, link, record)) {
                        // CheckResponder can return false without throwing, for instance when an
                        // anchor's signature check does not give kRevValid. This makes sure the
                        // link still carries an error.
                        if (GetErrors(link).NumKeys() == 0) {
                            RecordCode(link, OCSPError::kInvalidSignature, __LINE__);
                            GetRevocationLog().Printf(HxUtil::Logger::kWarning, "%s",
                                                      "Invalid OCSP response signature.");
                        }
                        continue;
                    }
                    responderAccepted = true;
                }
                // The values are those of OCSP: 0 good, 1 revoked, and anything else is treated as
                // unknown and recorded as kRevTrouble.
                switch (single->getCertStatus()) {
                case 0:
                    SetRevStatus(link, HxPKI::kRevValid);
                    break;
                case 1: {
                    const HxUtil::CTime revoked = single->getRevocationTime();
                    SetRevocationTime(link, revoked);
                    const int32_t* reason = single->getRevocationReason();
                    int32_t status = HxPKI::kRevInvalid;
                    // A revocation later than the session time has not yet taken effect: revoked
                    // on 10 May, checked as of 9 May, the certificate is valid. At the exact
                    // instant it is revoked. The chain model is consulted only when the response
                    // gives a reason, because its verdict depends on one.
                    if (session->SessionTime() < revoked)
                        status = HxPKI::kRevValid;
                    else if (reason && ProviderPrefs::GetValidityModel(prefs) == 1)
                        status = ChainModelStatus(subjectPos, end, *reason, revoked);
                    SetRevStatus(link, status);
                    if (reason) SetRevocationReason(link, *reason);
                    break;
                }
                default:
                    SetRevStatus(link, HxPKI::kRevTrouble);
                    break;
                }
                applied = 1;
            }
        }
    }
    if (applied) {
        const int32_t status = GetRevStatus(link);
        // Keyed by the certificate's SHA-1 hash, with the source of the answer stored beside the
        // status. An unknown status is not stored, so it cannot pass for an answer.
        if (status != HxPKI::kRevUnknown)
            session->statuses[SHA1Key(link.GetCertificate())] = {status, sourceValue};
        // Only a response that left the certificate valid is added to the active session's
        // signature information; with no active session this step is skipped.
        if (status == HxPKI::kRevValid)
            if (HxPKI::IDocVerSession* active = context.GetActiveVerSession())
                active->GetSigVerInfo().addOCSPResponse(response.bytes());
    }
    GetRevocationLog().Printf(HxUtil::Logger::kDetail, "OCSP: revocation status: %s",
                              HxPKI::RevStatusToText(GetRevStatus(link)));
    return applied;
}

} // namespace HxCrypt
