// The CRL revocation checker: for each open link of a chain, a search for CRLs and the
// examination of each CRL offered (its signer, issuer and scope, extensions, reasons, a
// valid CRL issuer), until the certificate is found revoked or all reasons are covered.
#include "CRLCheck.h"
#include "EvidenceSigner.h"
#include "RevocationCommon.h"
#include "RevocationLog.h"

#include <HxCrypt/BER/BitString.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Candidates.h>
#include <HxPKI/Library.h>
#include <HxPKI/SPIUtils.h>
#include <HxPKI/Sessions.h>

#include <HxPKI/Providers/ProviderPrefs.h>

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/CRLs/CRLExtensions.h>
#include <HxCrypt/Certificates/CertDescription.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Extensions/ValidationExtensions.h>
#include <HxUtil/DataSource.h>

#include <optional>

namespace HxCrypt {

namespace {

// Decides the revocation status of chain links from CRLs. CheckChain needs a session opened
// through BeginSession; it walks pairs of issuer and subject and sends the open links to
// CheckLink. DecideLink asks the session's cache, then draws CRLs from a CRLEnumerator and gives
// them to ExamineCRL, which gathers reasons, errors and the recorded CRL in a CRLCheckState.
// CheckLink turns that state into the link's results and remembers the status under the
// certificate's hash. A refused CRL travels as an exception that DecideLink files as an error, so
// the search goes on with the next one.
constexpr const char* kFile = "CRLRevChecker";
using namespace HxPKI::SPIUtils;

using namespace revocation;

// Whether the CRL's signature checks with the key; a key that does not fit answers false.
bool SignedWith(const CRL& crl, CPublicKey key) {
    try {
        HxUtil::CDataSource tbs(crl.getTBSEncoding());
        return verifySignature(crl.getSignature(), tbs, crl.getSignatureAlgorithm(), key);
    } catch (const HxUtil::ChainedException& e) {
        // The cancel must get out; answered as false, it would read as "not signed with this key"
        // and the examination would go on.
        if (IsUserCancel(e)) throw;
        return false;
    }
}

[[noreturn]] void Refuse(const CRL& crl, int32_t code, int line) {
    throw CRLExceptionImpl(&crl, code, kFile, line);
}

[[noreturn]] void RefuseScope(const CRL& crl, const char* message, int line) {
    GetRevocationLog().Printf(HxUtil::Logger::kWarning, "%s", message);
    Refuse(crl, CRLExceptionImpl::kScope, line);
}

// One common name is enough, and an empty list on either side matches nothing.
bool AnyMatch(const std::vector<CGeneralName>& a, const std::vector<CGeneralName>& b) {
    for (const CGeneralName& x : a)
        for (const CGeneralName& y : b)
            if (x.type() == y.type() && nameMatchesGeneralName(x, y)) return true;
    return false;
}

// Extensions, issuer and scope (direct and indirect CRLs, the issuing distribution point).
void CheckIssuerAndScope(const CRL& crl, const CrlDP& point, const IBaseCert& subject,
                         const IssuingDistributionPoint* idp) {
    if (HasUnknownCriticalCRLExtension(crl)) Refuse(crl, CRLExceptionImpl::kUnknownCritical, __LINE__);
    const CCertName crlIssuer = crl.getIssuer();
    // A point without a CRL issuer means a direct CRL, which must come from the certificate's own
    // issuer.
    if (point.crlIssuer().empty()) {
        if (!(crlIssuer == subject.getIssuer())) Refuse(crl, CRLExceptionImpl::kIssuer, __LINE__);
    } else {
        bool named = false;
        for (const CGeneralName* g : point.crlIssuer())
            named = named || IsDirectoryNameOf(*g, crlIssuer);
        // For an indirect CRL both sides must agree: the point names the CRL's issuer as a
        // directory name, and the CRL declares itself indirect. A CRL with no issuing distribution
        // point therefore fails here.
        if (!named || !idp || !idp->indirectCRL) Refuse(crl, CRLExceptionImpl::kIssuer, __LINE__);
    }
    // A CRL without this extension sets no limits of its own, so there is no scope left to
    // compare.
    if (!idp) return;
    if (idp->distributionPoint) {
        std::vector<CGeneralName> idpNames, dpNames;
        // A relative name is completed with the CRL issuer's name: issuer C=DE, O=Example with
        // relative CN=CRL1 becomes C=DE, O=Example, CN=CRL1, which can then be compared with full
        // names.
        if (const CCertName* rel = idp->distributionPoint->relativeName())
            idpNames.emplace_back(AppendRDN(crlIssuer, *rel));
        for (const CGeneralName* g : idp->distributionPoint->fullName())
            idpNames.push_back(*g);
        if (const DistributionPointName* name = point.distributionPoint()) {
            for (const CGeneralName* g : name->fullName())
                dpNames.push_back(*g);
            if (const CCertName* rel = name->relativeName()) {
                // The point's relative name is completed with each directory name among its CRL
                // issuers. The certificate's issuer serves as the base when there is none.
                bool any = false;
                for (const CGeneralName* g : point.crlIssuer())
                    if (g->type() == CGeneralName::kDirectoryName) {
                        dpNames.emplace_back(AppendRDN(g->getDirectoryName(), *rel));
                        any = true;
                    }
                if (!any) dpNames.emplace_back(AppendRDN(subject.getIssuer(), *rel));
            }
        } else {
            // A point that has no name of its own is represented by its CRL issuers. If these are
            // missing too, dpNames stays empty and the CRL is refused below.
            for (const CGeneralName* g : point.crlIssuer())
                dpNames.push_back(*g);
        }
        if (!AnyMatch(idpNames, dpNames))
            RefuseScope(crl, "IssuingDP and DP names do not match", __LINE__);
    }
    // The flags are tested one by one, and a certificate may be both CA and attribute certificate.
    // With onlyContainsUserCerts either property is enough to refuse; with onlyContainsCACerts an
    // attribute certificate is refused whether or not it counts as CA.
    const bool ca = IsCA(subject), attr = subject.isAttributeCert();
    if (idp->onlyContainsUserCerts && ca)
        RefuseScope(crl, "IssuingDP should contain only user certs but the cert to check is CA cert", __LINE__);
    if (idp->onlyContainsUserCerts && attr)
        RefuseScope(crl, "IssuingDP should contain only user certs but the cert to check is attribute cert", __LINE__);
    if (idp->onlyContainsCACerts && !ca)
        RefuseScope(crl, "IssuingDP should contain only CA certs but the cert to check is user cert", __LINE__);
    if (idp->onlyContainsCACerts && ca && attr)
        RefuseScope(crl, "IssuingDP should contain only CA certs but the cert to check is attribute cert", __LINE__);
    if (idp->onlyContainsAttributeCerts && !attr)
        RefuseScope(crl, "IssuingDP should cotanin only attritbute certs but the cert to check is a public key cert", __LINE__);
}

// A valid issuer certificate of the CRL among the candidates of the link's sources, each
// validated in a revocation verification session left on the link.
bool FindValidIssuer(const CRLEx& crl, const CAuthorityKeyIdentifier* aki, const CRLCheckInputs& in,
                     CRLCheckState& state) {
    const CCertName crlIssuer = crl.getIssuer();
    // Without a key identifier in the CRL the candidates are searched by issuer name alone.
    const CKeyIdentifier* keyId = aki ? aki->keyIdentifier() : nullptr;
    CandidateSet candidates;
    findIssuerCandidates(in.context, nullptr, &crlIssuer, keyId ? &keyId->octets() : nullptr,
                         nullptr, candidates, in.source);
    // Failures of single candidates are gathered apart from state.errors, because they are
    // reported below as causes and only if no candidate turns out valid or unknown.
    ErrorList issuerErrors;
    bool unknown = false;
    const HxUtil::CMemBlob signature = SignatureValue(crl.getSignature());
    for (auto& [der, entry] : candidates) {
        const CCert& candidate = entry.first;
        auto* usage = getCertExtension<CUsageBits>(candidate);
        // Bit 6 of the key usage is cRLSign. A candidate without the extension is not restricted
        // and goes on to validation.
        if (usage && !usage->isSet(6)) {
            GetRevocationLog().Printf(
                HxUtil::Logger::kWarning, "%s",
                "Rejected a possible CRL Issuer since it does not have CRLSign usage bit");
            continue;
        }
        const int32_t reqRevCheck = ProviderPrefs::GetCRLReqRevCheck(in.checkerPrefs);
        SignerValidation validation(in.context, "CRL");
        HxUtil::CTime time = in.validationTime;
        // Validity model 1 takes precedence: the issuer is then judged at the CRL's thisUpdate,
        // whatever the CRL's source. Otherwise the validation time stands, except for source 3,
        // which gets a default CTime.
        if (ProviderPrefs::GetValidityModel(in.checkerPrefs) == 1)
            crl.getThisUpdate(time);
        else if (crl.getSource() == 3)
            time = HxUtil::CTime();
        // Starting from trouble makes a Verify that throws count as a failed candidate and not as
        // an unknown one.
        int32_t status = HxPKI::kRevTrouble;
        try {
            status = validation.Verify(in.callerPrefs, reqRevCheck, signature, crl.getTBSEncoding(),
                                       der, in.source, time, in.evidence);
        } catch (...) {
            AddHandledError(issuerErrors, kFile, __LINE__);
        }
        // Placed after the catch, so the validation is left on the link when Verify has thrown as
        // well.
        validation.LeaveOn(in.link);
        if (status == HxPKI::kRevValid) return true;
        unknown = unknown || status == HxPKI::kRevUnknown;
    }
    GetRevocationLog().Printf(HxUtil::Logger::kWarning, "%s", "Could not find a valid CRL Issuer");
    // One candidate of unknown status keeps the error away, since the CRL's issuer may still be
    // good: with one failed and one unknown candidate nothing is added. Candidates dropped for
    // their key usage do count as found, so they alone lead to kNoValidIssuer without a cause.
    if (!candidates.Empty() && !unknown) {
        if (issuerErrors.Empty()) {
            state.errors.Add(CRLExceptionImpl(&crl, CRLExceptionImpl::kNoValidIssuer, kFile, __LINE__));
        } else {
            for (const auto& e : issuerErrors.Errors()) {
                CRLExceptionImpl error(&crl, CRLExceptionImpl::kNoValidIssuer, kFile, __LINE__);
                error.SetCause(*e);
                state.errors.Add(error);
            }
        }
    }
    return false;
}

// Keeps the CRL used: in the evidence (when it has a nextUpdate and is not there yet), in the
// active verification session's revocation information, and as the recorded CRL.
void RecordCRL(const CRLEx& crl, const CRLCheckInputs& in, CRLCheckState& state) {
    const HxUtil::CMemBlob der = crl.getDER();
    CRLCheckState::Recorded r;
    r.issuer = crl.getIssuer().toString();
    crl.getThisUpdate(r.thisUpdate);
    r.hasNext = crl.getNextUpdate(r.nextUpdate);
    r.source = crl.getSource();
    // A CRL without nextUpdate is not added to the evidence, though it still reaches the active
    // session and the recorded data below.
    if (r.hasNext) {
        if (!in.evidence.KnownKey("CRL")) in.evidence.PutCab("CRL", HxUtil::CCab());
        HxUtil::CCab list = in.evidence.GetCab("CRL");
        int i = 0;
        bool present = false;
        // The loop runs to the end even after a hit, because i must stop at the first free index:
        // with entries 0 and 1 present, a new CRL is stored under 2.
        for (; list.KnownKey(i); ++i)
            present = present || HxUtil::EqualMem(list.GetBinary(i), der);
        if (!present) list.PutBinary(i, der);
    }
    if (HxPKI::IDocVerSession* session = in.context.GetActiveVerSession())
        session->GetSigVerInfo().addCRL(der);
    // A later CRL replaces the earlier one, so the link's signer and validity come from the last
    // CRL recorded.
    state.recorded = r;
}

} // namespace

// Takes one CRL through five steps. kPassedOver means it says nothing here, kNoAdditionalReasons
// that its reasons are covered already, kUsed that it counted; a refusal is thrown. The state's
// reason, covered reasons and done flag change only in the last step, so a CRL dropped earlier
// leaves them as they were.
CRLOutcome ExamineCRL(const CRLEx& crl, const CrlDP& point, const CRLCheckInputs& in,
                      CRLCheckState& state) {
    const IBaseCert& subject = in.subject;
    auto* aki = getExtensionValue<CAuthorityKeyIdentifier>(crl.getExtensions());

    // 1. A CRL under the certificate's own name may come from that very certificate.
    if (crl.getIssuer() == subject.getSubject()) {
        // A key identifier settles the question without touching the signature: if it fits the
        // subject, the CRL is the subject's own and is passed over, otherwise the examination goes
        // on. The signature is tried only when there is no identifier and the preferences do not
        // insist on one.
        if (aki && aki->keyIdentifier()) {
            if (keyIdentifierMatches(*aki->keyIdentifier(), subject)) return CRLOutcome::kPassedOver;
        } else if (ProviderPrefs::GetCRLRequireAKI(in.checkerPrefs)) {
            GetRevocationLog().Printf(
                HxUtil::Logger::kWarning, "%s",
                "Rejected a possible SigG CRL since it does not have AuthorityKeyIdentifier");
            return CRLOutcome::kPassedOver;
        } else if (subject.isPublicKeyCert() && SignedWith(crl, subject.getPublicKey())) {
            return CRLOutcome::kPassedOver;
        }
    }

    // 2. Extensions, issuer and scope.
    auto* idp = getExtensionValue<IssuingDistributionPoint>(crl.getExtensions());
    // The search must hear of the refused CRL before the exception leaves, as DecideLink, which
    // catches it, does not call ForgetCRL itself.
    try {
        CheckIssuerAndScope(crl, point, subject, idp);
    } catch (...) {
        GetRevocationLog().Printf(HxUtil::Logger::kWarning, "%s",
                                  "CRL Issuer and Scope check failed");
        in.search.ForgetCRL(crl);
        throw;
    }

    // 3. The reasons the CRL covers.
    const CRLReasonFlags* dpReasons = point.reasons();
    const CRLReasonFlags* idpReasons = idp ? idp->onlySomeReasons.get() : nullptr;
    // Where both the CRL and the point limit the reasons, only the common ones count: CRL reasons
    // 1 and 2 with point reasons 2 and 3 leave reason 2. With no limit on either side the CRL
    // covers all reasons.
    const CRLReasonFlags reasons = idpReasons && dpReasons ? *idpReasons & *dpReasons
                                   : idpReasons           ? *idpReasons
                                   : dpReasons            ? *dpReasons
                                                          : CRLReasonFlags::allReasons();
    // Asked before the issuer is validated, so no candidate search or signature check is spent on
    // a CRL that could add nothing.
    if (!reasons.hasReasonsNotIn(state.covered)) {
        GetRevocationLog().Printf(HxUtil::Logger::kDetail, "%s",
                                  "CRL covers no additional reason codes.");
        return CRLOutcome::kNoAdditionalReasons;
    }

    // 4. A valid issuer of the CRL.
    if (!FindValidIssuer(crl, aki, in, state)) return CRLOutcome::kPassedOver;

    // 5. The listing, and what it decides.
    HxUtil::CTime revoked;
    // Can throw for an unknown critical entry extension. Nothing has been added to the covered
    // reasons by then, so such a CRL does not help towards a valid status.
    uint32_t reason = LookupCertInCRL(crl, subject, in.validationTime, state.referenceTime, revoked);
    // An entry with this reason lifts an earlier listing, so it counts as not revoked while the
    // CRL's reasons are still covered.
    if (reason == 8) reason = kNotRevoked; // removeFromCRL
    if (reason != kNotRevoked) {
        state.reason = reason;
        state.revocationTime = revoked;
    }
    // Copied before the merge, since the comparison below needs the old bits to tell whether this
    // CRL added anything.
    const BER::CBitString before = state.covered.bits();
    state.covered |= reasons;
    // A revocation ends the check at once; without one, CRLs are needed until all reasons are
    // covered.
    state.done = HxCrypt::bitStringEquals(state.covered.bits(), state.all.bits()) ||
                 state.reason != kNotRevoked;
    if (state.done || !(before == state.covered.bits())) RecordCRL(crl, in, state);
    return CRLOutcome::kUsed;
}

// --- the checker ---

CRLRevChecker::CRLRevChecker(ICRLCache* cache)
    : HxUtil::PImpl<CRLRevCheckerImpl>(
          HxUtil::HostNew<CRLRevCheckerImpl>(cache ? cache : new CRLCacheStub())) {}

void CRLRevChecker::Register() {
    HxPKI::SPIRegistry::RegisterRevocationChecker(this);
}

HxUtil::ISession* CRLRevChecker::BeginSession(HxUtil::MultiSession& store, const HxUtil::CTime& time) {
    // A nested begin shares the existing session, its time and its cached statuses; the time
    // passed with the second call is not used.
    if (auto* session = store.Find<CRLSession>(kID)) {
        ++session->useCount;
        return session;
    }
    return store.AddSession(kID, new CRLSession(time));
}

void CRLRevChecker::EndSession(HxUtil::MultiSession& store) {
    auto* session = store.Find<CRLSession>(kID);
    if (!session) return;
    // The count stands for begins beyond the first. Two begins need two ends: the first lowers the
    // count from 1 to 0, the second finds 0 and removes the session with its statuses.
    if (session->useCount == 0)
        store.RemoveSession(kID);
    else
        --session->useCount;
}

namespace {

// Holds references and a pointer, so it must not outlive the CheckChain call that fills it. prefs
// is the checker's own context, to which certificates are pushed; callerPrefs is passed on for
// validating CRL issuers.
struct ChainInputs {
    HxPKI::Context& context;
    HxPKI::IPrefContext& callerPrefs;
    HxPKI::CPrefContext& prefs;
    HxPKI::ICertSource& callerSource;
    HxPKI::ICertSource& evidenceCerts;
    HxUtil::CCab& evidence;
    CRLSession& session;
    ICRLCache& cache;
    const char* protocol; // what the results name the checker's protocol
};

// The link's status from its certificates, the session's cache, the reference time and the
// search; none when the session's cache answered (only the status is written then).
std::optional<int32_t> DecideLink(const ChainInputs& c, HxPKI::LinkIterator start,
                                  HxPKI::LinkIterator issuerPos, HxPKI::LinkIterator subjectPos,
                                  const HxPKI::LinkIterator& end, const std::string& key,
                                  CRLCheckState& state) {
    HxPKI::IChainLink& link = *subjectPos;
    std::unique_ptr<IBaseCert> subject(GetLinkCertificate(link));
    const CCert issuer(issuerPos->GetCertificate());
    HxPKI::CertSourceFromSingleCert issuerSource(issuerPos->GetCertificate(), 0, nullptr);
    HxPKI::CertSourceComposition source =
        HxPKI::MakeCertSourceComposition3(issuerSource, c.evidenceCerts, c.callerSource);
    GetRevocationLog().Printf(HxUtil::Logger::kInfo,
                              "CRL: Processing Certificate: \"%s\" issued by: \"%s\"",
                              Described(*subject).c_str(), Described(issuer).c_str());
    // Pushed before the session's cache is asked, so that a link answered from there still adds
    // its certificate for the links that follow.
    c.prefs.PushCertificate(*subject);

    auto cached = c.session.statuses.find(key);
    if (cached != c.session.statuses.end()) {
        SetRevStatus(link, cached->second);
        GetRevocationLog().Printf(HxUtil::Logger::kInfo, "CRL: Revocation Status: %s",
                                  HxPKI::RevStatusToText(cached->second));
        return std::nullopt;
    }

    const HxUtil::CTime validation = c.session.sessionTime;
    HxPKI::LinkIterator next = subjectPos;
    ++next;
    // In the chain model a certificate is judged by the moment it was used to issue the next one:
    // that one's generation date or, failing this, its notBefore. The last link has issued nothing
    // and keeps the session time.
    if (ProviderPrefs::GetValidityModel(c.prefs) == 1 && !(next == end)) {
        std::unique_ptr<IBaseCert> issued(GetLinkCertificate(*next));
        GetRevocationLog().Printf(HxUtil::Logger::kInfo, "CRL: chain model for subject cert: %s",
                                  Described(*issued).c_str());
        auto* generated = getCertExtension<DateOfCertGen>(*issued, OIDRow::kDateOfCertGen);
        state.referenceTime = generated ? static_cast<const HxUtil::CTime&>(*generated) : issued->getNotBefore();
        // The reference is never later than the validation time: validated on day 20, a next
        // certificate from day 12 gives 12, one from day 25 gives 20.
        if (validation < state.referenceTime) state.referenceTime = validation;
    }

    CRLEnumerator search(*subject, issuer, c.cache, c.evidence, c.prefs, c.context, validation,
                         state.referenceTime, state.errors);
    // Replaces the initial true. A CRL found later sets it again, and CheckLink needs it to tell
    // trouble from plain unknown.
    state.crlSeen = search.locationsKnown;
    const CRLCheckInputs in{*subject, link, start, subjectPos, validation, source, c.prefs,
                            c.callerPrefs, c.evidence, c.context, search};
    while (!state.done && search.NextDP()) {
        const CrlDP& point = search.CurrentDP();
        while (!state.done && search.NextCRL()) {
            state.crlSeen = true;
            const CRLEx crl = search.CurrentCRL();
            LogIndent crlIndent(3);
            GetRevocationLog().Printf(HxUtil::Logger::kInfo, "Processing CRL issued by: %s",
                                      HxUtil::ToString(crl.getIssuer().toString()).c_str());
            // Stays at this value when the examination throws, so the loop goes on to the point's
            // next CRL.
            CRLOutcome outcome = CRLOutcome::kPassedOver;
            try {
                outcome = ExamineCRL(crl, point, in, state);
            } catch (const CRLException& e) {
                state.errors.Add(e);
            } catch (const HxUtil::CErr& e) {
                // The cancel and the int thrown by the preference getters end the whole search.
                // Other failures belong to this one CRL and are filed with the CRL attached.
                if (IsUserCancel(e)) throw;
                CRLExceptionImpl error(&crl, CRLExceptionImpl::kOther, kFile, __LINE__);
                error.SetCause(e);
                state.errors.Add(error);
            } catch (int) {
                throw;
            } catch (...) {
                state.errors.Add(CRLExceptionImpl(&crl, CRLExceptionImpl::kOther, kFile, __LINE__));
            }
            // Leaves this point's remaining CRLs aside and moves on to the next point, which may
            // cover other reasons.
            if (outcome == CRLOutcome::kNoAdditionalReasons) break;
        }
    }
    // A revocation outweighs full coverage. Without one, valid requires every reason to be
    // covered; a search that ends with some reasons open gives unknown.
    return state.reason != kNotRevoked                                     ? HxPKI::kRevInvalid
           : HxCrypt::bitStringEquals(state.covered.bits(), state.all.bits()) ? HxPKI::kRevValid
                                                                            : HxPKI::kRevUnknown;
}

void CheckLink(const ChainInputs& c, HxPKI::LinkIterator start, HxPKI::LinkIterator issuerPos,
               HxPKI::LinkIterator subjectPos, const HxPKI::LinkIterator& end) {
    HxPKI::IChainLink& link = *subjectPos;
    HxPKI::RevResultGuard guard(link.GetResults());
    SetIFaceID(link, CRLRevChecker::kID);
    SetProtocolID(link, c.protocol);
    CRLCheckState state;
    // DecideLink replaces this in the chain model only, so the session time has to be set
    // beforehand.
    state.referenceTime = c.session.sessionTime;
    LogIndent indent(3);

    // Keyed by the certificate's hash, so the same certificate is recognised in another chain
    // checked within the session.
    const std::string key = SHA1Key(link.GetCertificate());
    int32_t status = HxPKI::kRevUnknown;
    // A certificate, extension or search that fails ends the link's check with the failure
    // among its errors; the chain's other links are still checked.
    try {
        std::optional<int32_t> decided = DecideLink(c, start, issuerPos, subjectPos, end, key, state);
        // The session's cache answered and the status is already on the link; going on would
        // overwrite it with the defaults of an unused state.
        if (!decided) return;
        status = *decided;
    } catch (...) {
        AddHandledError(state.errors, kFile, __LINE__);
        status = HxPKI::kRevUnknown;
    }

    // Errors on the link are dropped once it is valid, so failures of single CRLs do not stay
    // beside a good result.
    if (status == HxPKI::kRevValid) ResetErrors(link);
    // Unknown becomes trouble when a location was known or a CRL was found, and something failed.
    // With neither, the status stays unknown and the gathered errors are not written to the link.
    if (status == HxPKI::kRevUnknown && state.crlSeen && !state.errors.Empty()) {
        for (const auto& e : state.errors.Errors())
            SetStatusAndErrors(link, *e);
        status = HxPKI::kRevTrouble;
    }
    SetRevStatus(link, status);
    SetRevocationReason(link, static_cast<int32_t>(state.reason));
    SetRevocationTime(link, state.revocationTime);
    // Signer and validity describe the CRL behind a decision, so they are left out when partial
    // coverage ended in unknown or trouble.
    if ((status == HxPKI::kRevValid || status == HxPKI::kRevInvalid) && state.recorded) {
        SetSigner(link, state.recorded->issuer);
        SetValidFrom(link, state.recorded->thisUpdate);
        if (state.recorded->hasNext) SetValidTo(link, state.recorded->nextUpdate);
        SetSource(link, state.recorded->source);
    }
    GetRevocationLog().Printf(HxUtil::Logger::kInfo, "CRL: Revocation Status: %s",
                              HxPKI::RevStatusToText(status));
    // Unknown and trouble are remembered too, so the same certificate is not searched for again
    // within this session.
    c.session.statuses.emplace(key, status);
}

} // namespace

void CRLRevChecker::CheckChain(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                               HxPKI::ICertSource& source, HxPKI::LinkIterator, HxPKI::LinkIterator start,
                               HxPKI::LinkIterator end, HxUtil::CCab& evidence) {
    LogIndent indent(3);
    GetRevocationLog().Printf(HxUtil::Logger::kInfo, "%s", "----CRLRevChecker----");
    // The first link serves as issuer and is not checked itself, so a single link leaves nothing
    // to do.
    if (HxUtil::Distance(start, end) < 2) {
        GetRevocationLog().Printf(HxUtil::Logger::kInfo, "%s",
                                  "Finished CRL revocation checking on a chain of 1");
        return;
    }
    auto* session = context.Find<CRLSession>(kID);
    // Thrown before any link is touched: the session supplies the validation time and the status
    // cache that CheckLink relies on.
    if (!session) HxPKI::Throw(HxPKI::kErrInternal, kFile, __LINE__);
    const HxUtil::CCab noCerts;
    HxPKI::CertSourceFromJqCab evidenceCerts(evidence.KnownKey("Certs") ? evidence.GetCab("Certs") : noCerts,
                                             0, nullptr);
    HxPKI::CPrefContext pc(prefs);
    // Certificates the caller had pushed are cleared from the checker's own context, which then
    // starts with the chain's first one.
    pc.ResetCertificates();
    std::unique_ptr<IBaseCert> first(GetLinkCertificate(*start));
    pc.PushCertificate(*first);
    const ChainInputs c{context, prefs, pc, source, evidenceCerts, evidence, *session, *get()->cache,
                           GetProtocolID()};
    // The two positions move together, one link apart: for root, CA and user the pairs are root
    // with CA, then CA with user.
    HxPKI::LinkIterator issuerPos = start, subjectPos = start;
    ++subjectPos;
    for (; !(subjectPos == end); ++issuerPos, ++subjectPos) {
        const int32_t status = GetRevStatus(*subjectPos);
        // A link that already has a definite status is left alone; unknown and trouble get another
        // try here.
        if (status == HxPKI::kRevUnknown || status == HxPKI::kRevTrouble)
            CheckLink(c, start, issuerPos, subjectPos, end);
    }
    GetRevocationLog().Printf(HxUtil::Logger::kInfo, "%s",
                              "Finished CRL Revocation checking on a chain");
}

} // namespace HxCrypt
