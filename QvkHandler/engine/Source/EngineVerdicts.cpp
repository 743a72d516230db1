// The parts of a validation's verdict that the engine adds to the PKI services' own: the
// signer's key usage, the signer's chain and its trust, the times and the digest's name.
#include "EngineValidation.h"

#include "EngineInternal.h"

#include <HxPKI/PropAttributes.h>
#include <HxPKI/Providers/CRLRevChecker.h>
#include <HxPKI/Providers/OCSPRevChecker.h>
#include <HxPKI/SPIUtils.h>
#include <HxPKI/SigVerInfo.h>
#include <RizOre/Callbacks/ExportedTables.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Time.h>

#include "CHxDate.h"
#include "Jq_MemImpl.h"
#include "Jq_TimeImpl.h"

#include <ctime>
#include <utility>

namespace QvkHandler {

bool SignerUsageRefused(const HxUtil::CMemBlob& signerCert) {
    return !UsageAllows(HxCrypt::CCert(signerCert), kUseSign);
}

void MarkSignerKeyUsage(HxPKI::Context&, HxPKI::IDocVerSession* session) {
    HxPKI::ICertGraph* graph = session ? session->GetGraph() : nullptr;
    // The signer's certificate is the same for every chain, so its usage is checked once, before
    // the loop. Without a graph there is nothing to mark, so this has to run once the chains
    // exist.
    if (!graph || !SignerUsageRefused(session->GetSignerCert())) return;
    using HxPKI::SPIUtils::GetTroubleFlags;
    using HxPKI::SPIUtils::SetTroubleFlags;
    constexpr uint32_t bit = HxPKI::Trouble::kNotValidForUsage;
    for (auto chain = graph->ChainsBegin(), end = graph->ChainsEnd(); !(chain == end); ++chain) {
        // Links run from the anchor to the signer, so the first link in reverse order is the
        // signer's own.
        auto last = chain->LinksReverseBegin();
        // A chain without links has no signer link to dereference, so it is left unmarked.
        if (last == chain->LinksReverseEnd()) continue;
        // The bit is or-ed in because path validation may already have set others: 0x01 becomes
        // 0x81, where a plain write would lose the 0x01.
        SetTroubleFlags(*last, GetTroubleFlags(*last) | bit);
        SetTroubleFlags(*chain, GetTroubleFlags(*chain) | bit);
    }
}

HxPKI::ChainIterator SignerChain(HxPKI::ICertGraph& graph) {
    // The order of the lists is the order of preference. With a single chain that is path-valid
    // and trusted but revoked, the first list is empty and the second returns it, so a revoked
    // signer still has a chain to report on.
    std::pair<HxPKI::ChainIterator, HxPKI::ChainIterator> lists[] = {
        {HxPKI::GetPathValidTrustedAndUnRevokedChains(graph),
         HxPKI::GetPathValidTrustedAndUnRevokedChainsEnd(graph)},
        {HxPKI::GetPathValidAndTrustedChains(graph), HxPKI::GetPathValidAndTrustedChainsEnd(graph)},
        {HxPKI::GetTrustedChains(graph), HxPKI::GetTrustedChainsEnd(graph)},
        {graph.ChainsBegin(), graph.ChainsEnd()}};
    for (auto& [first, last] : lists)
        if (!(first == last)) return first;
    // Reached only when the graph has no chains at all. Callers must compare the result with
    // ChainsEnd() before dereferencing it, as GraphTrustFlags and RevocationRefusal do.
    return graph.ChainsEnd();
}

int32_t QvkHandlerUtils_CheckTrustedAnchors(HxPKI::Context&, HxPKI::ICertGraph& graph) {
    int32_t flags = 0;
    for (auto it = HxPKI::GetTrustedChains(graph), end = HxPKI::GetTrustedChainsEnd(graph);
         !(it == end); ++it) {
        CHxCab certificates;
        // Numbers the certificates from 0 in reverse link order, which puts the signer's at key 0
        // and the anchor's at the highest key.
        int32_t n = 0;
        for (auto link = it->LinksReverseBegin(), last = it->LinksReverseEnd(); !(link == last);
             ++link)
            certificates.PutBinary(n++, link->GetCertificate());
        // An empty chain must be skipped here, because the next line dereferences its first link.
        if (n == 0) continue;
        const HxUtil::CMemBlob& first = it->LinksReverseBegin()->GetCertificate();
        flags |= RizOreHFT_GetCertificateTrustFlags(
            first.Data(), static_cast<int32_t>(first.Size()), certificates.Cab(), nullptr);
    }
    return flags;
}

bool QvkHandlerUtils_LacksPropertyOID(HxPKI::PropIterator first, const HxPKI::PropIterator& end) {
    // Property identifiers are compared as text, so the wanted one is turned into its attribute
    // key once, before the loop. An empty range gives true.
    const HxUtil::CText wanted =
        HxCrypt::attributeKey(HxCrypt::COID(HxCrypt::OIDRow::kPrivateArc_1_2_4));
    for (; !(first == end); ++first)
        if (HxUtil::EqualText(HxPKI::CPropAttributes::GetID(first->GetCab()), wanted)) return false;
    return true;
}

uint32_t GraphTrustFlags(HxPKI::Context& context, HxPKI::ICertGraph& graph) {
    uint32_t flags = 0;
    const HxPKI::ChainIterator chain = SignerChain(graph);
    // This test has to come before *chain below. Returning 0 loses nothing, since a graph without
    // chains has no trusted chains to ask about either.
    if (chain == graph.ChainsEnd()) return 0;
    const HxPKI::LinkIterator anchor = HxPKI::FindTrustedLink(*chain);
    // A chain without a trusted link leaves the flags at 0, yet the trusted identities are still
    // asked below.
    if (!(anchor == chain->LinksEnd())) flags = HxPKI::SPIUtils::GetTrustFlags(*anchor);
    // An anchor from the trusted identities only says "trusted": what it is trusted for is
    // the trusted identities' answer for each trusted chain.
    return flags | static_cast<uint32_t>(QvkHandlerUtils_CheckTrustedAnchors(context, graph));
}

bool StatesTime(const TarvDateRec& r) {
    return r.year >= 1950 && r.month >= 1 && r.month <= 12 && r.day >= 1 && r.day <= 31;
}

int64_t UnixSecondsOf(const TarvDateRec& r) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    t.tm_year = r.year - 1900;
    t.tm_mon = r.month - 1;
    t.tm_mday = r.day;
    t.tm_hour = r.hour;
    t.tm_min = r.minute;
    t.tm_sec = r.second;
    // timegm reads the fields as UTC, where mktime would apply the machine's own zone. The offset
    // counts half hours east of UTC: 12:00 with offset 11 (+5:30) loses 11 * 1800 = 19800 seconds
    // and becomes 06:30 UTC.
    return static_cast<int64_t>(timegm(&t)) - int64_t(r.gmtOffset) * 1800;
}

namespace {

void PutPDFDate(CHxCab& cab, const char* key, const HxUtil::CTime& time) {
    HxUtil::CMemBlob text = time.ToBytes(kJq_PDFDate);
    // CHxText gets a bare char pointer without a length, so the text needs a terminating zero.
    text.Append(static_cast<uint8_t>(0));
    cab.PutText(key,
                CHxText(reinterpret_cast<const char*>(text.Data()), TextEncoding::PDFText).Text());
}

void PutPDFDate(CHxCab& cab, const char* key, const TarvDateRec& record) {
    // The formatted text belongs to this function and is released with Jq_MemFree once the cabinet
    // has been given it. When formatting yields null, the key is not put.
    char* text = CHxDate(record).Format(TarvHxDate::kFormPDF);
    if (!text) return;
    cab.PutText(key, CHxText(text, TextEncoding::PDFText).Text());
    Jq_MemFree(text);
}

} // namespace

void PutValidationTimes(CHxCab& properties, const HxPKI::IDocVerSession& session,
                        const TarvDateRec* signingTime) {
    // The second value tells where the time came from; 1 stands for a verified time stamp, which
    // is also what TimeIsProven tests.
    const auto [time, kind] = session.GetVerificationTime();
    PutPDFDate(properties, "VerifyDate", time);
    const bool trusted = kind == 1;
    properties.PutBool("Trusted_M", trusted);
    if (trusted)
        PutPDFDate(properties, "M", time);
    else if (signingTime && StatesTime(*signingTime))
        PutPDFDate(properties, "M", *signingTime);
}

void PreferTimeStampTime(HxPKI::Context&, HxPKI::IDocVerSession* session) {
    HxUtil::CTime stamped;
    // Only a time of kind 0 gives way; one already of kind 1, or of another kind, stays. The token
    // is searched last, and stamped is used only when that search succeeded.
    if (session && session->GetVerificationTime().second == 0 &&
        HxCrypt::findTimeStampTime(*session, stamped))
        session->SetVerificationTime(stamped, 1);
}

void AddDocumentEvidence(HxPKI::Context&, HxPKI::IDocVerSession* session) {
    HxPKI::ICertGraph* graph = session ? session->GetGraph() : nullptr;
    const HxPKI::CDocVerInfo* store = session ? session->GetSigVerInfo().Store() : nullptr;
    // Both ends are needed: the store supplies the evidence and the graph's results receive it.
    if (!graph || !store) return;
    for (const HxPKI::CSigVerInfoCRList* crl : store->CRLs())
        HxPKI::SPIUtils::AppendCRL(graph->GetResults(), crl->Bytes());
    for (const HxPKI::CSigVerInfoOCSPResponse* response : store->OCSPResponses())
        HxPKI::SPIUtils::AppendOCSP(graph->GetResults(), response->Bytes());
}

bool TimeIsProven(const HxPKI::IDocVerSession& session) {
    return session.GetVerificationTime().second == 1;
}

bool SignerRevoked(HxPKI::IDocVerSession& session) {
    HxPKI::ICertGraph* graph = session.GetGraph();
    // A session without a graph reads as not revoked.
    return graph && HxPKI::GetGraphRevocationStatus(*graph) == HxPKI::kRevInvalid;
}

bool QvkHandlerUtils_NeedsTimeStampRevalidation(uint32_t overall, HxPKI::IDocVerSession& session) {
    HxPKI::ICertGraph* graph = session.GetGraph();
    // The null test on the graph must stay ahead of the dereferences below.
    if ((overall != 2 && overall != 3) || !graph || !TimeIsProven(session)) return false;
    // With overall 3, a proven time and one trusted but revoked chain, the first list has an entry
    // and the second has none, so the answer is true. A further trusted chain that is unrevoked
    // would make it false.
    return !(HxPKI::GetTrustedChains(*graph) == HxPKI::GetTrustedChainsEnd(*graph)) &&
           HxPKI::GetTrustedChainsAlt(*graph) == HxPKI::GetTrustedChainsAltEnd(*graph);
}

bool ExpiredNow(const HxUtil::CMemBlob& certificate) {
    if (certificate.Size() == 0) return false;
    try {
        // A default-constructed CTime holds the current moment, not the session's validation time.
        return HxCrypt::CCert(certificate).getNotAfter() < HxUtil::CTime();
    } catch (...) {
        // A certificate that cannot be parsed counts as not expired, like an empty one, and the
        // caller sees no exception.
        return false;
    }
}

void PutTimeStampVerdict(CHxCab& properties, const HxPKI::IDocVerSession& session,
                         TimeSource source) {
    // Put before the early returns, so the source is stated even for a signature without a time
    // stamp.
    properties.PutInt("VerifyTimeSource", static_cast<int32_t>(source));
    const HxPKI::PropIterator found = HxPKI::FindTimeStampResult(&session);
    if (found == session.UnsignedPropResultsEnd()) return;
    const HxUtil::CCab& cab = found->GetCab();
    if (cab.KnownKey("NoTime")) return; // an empty attribute holds no token
    HxUtil::CTime stamped;
    if (HxCrypt::findTimeStampTime(session, stamped)) {
        properties.PutInt("TimeStampStatus", 0);
        PutPDFDate(properties, "TimeStampTime", stamped);
        return;
    }
    const int32_t status = HxPKI::CPropAttributes::GetStatus(cab);
    // No verified time was found, so a recorded status of 0 must not go out, as 0 means valid
    // here: it becomes 2, while a status of 5 stays 5.
    properties.PutInt("TimeStampStatus", status == 0 ? 2 : status);
    // The key is tested before it is read; a missing, null or empty reason falls back to the fixed
    // text below.
    const char* reason = cab.KnownKey("Reason") ? cab.GetString("Reason") : nullptr;
    properties.PutText(
        "TimeStampReason",
        CHxText(reason && *reason ? reason : "it cannot be checked", TextEncoding::PDFText).Text());
}

namespace {

// The rule of an OCSP answer's refusal, "" for another error.
std::string OCSPRule(const HxUtil::ChainedException* error) {
    namespace E = HxCrypt::OCSPError;
    static const std::pair<uint32_t, const char*> kRules[] = {
        {E::kNotTimeValid, "the OCSP answer is not valid at the time (thisUpdate, nextUpdate, "
                           "clock skew or freshness)"},
        {E::kInvalidSignature, "the OCSP answer's signature does not verify"},
        {E::kNotAuthorized, "the OCSP answer's responder may not answer for the issuer"},
        {E::kNotTrusted, "the OCSP answer's responder is not trusted"},
        {E::kNoCheckRefused, "the OCSP answer's responder is marked no-check, which the settings "
                             "refuse"},
        {E::kNoCertHash, "the OCSP answer has no certHash"},
        {E::kCertHashMismatch, "the OCSP answer's certHash does not match"},
        {E::kResponderIsSubject, "the OCSP answer names the certificate as its own responder"},
        {E::kNoResponder, "the OCSP answer's responder certificate is not found"},
    };
    // The cast gives null for a null error and for other exception types; both then match no rule
    // and yield "".
    const auto* e = dynamic_cast<const HxUtil::SimpleException*>(error);
    for (const auto& [code, rule] : kRules)
        if (e && e->Code() == code) return rule;
    return "";
}

} // namespace

std::string RevocationRefusal(HxPKI::ICertGraph& graph) {
    const HxPKI::ChainIterator chain = SignerChain(graph);
    if (chain == graph.ChainsEnd()) return "";
    std::string ocsp, crl;
    // Walks from the signer up, so the refusal kept is the one nearest the signer.
    for (auto link = chain->LinksReverseBegin(), end = chain->LinksReverseEnd(); !(link == end);
         ++link) {
        // A refused CRL counts only where no other CRL or answer decided the link.
        const bool open = HxPKI::SPIUtils::GetRevStatus(*link) >= HxPKI::kRevUnknown;
        HxUtil::CCab errors = HxPKI::SPIUtils::GetErrors(*link);
        // Errors are keyed 0, 1, 2 and so on; the first missing key ends the list.
        for (int32_t i = 0; errors.KnownKey(i); ++i) {
            const auto* error = static_cast<HxUtil::ChainedException*>(errors.GetCustom(i)->Get());
            // OCSPRule gives "" for errors it does not list, so the search goes on until one
            // matches. Unlike the CRL rule, this one is kept even for a link whose status is
            // decided.
            if (ocsp.empty()) ocsp = OCSPRule(error);
            if (const auto* refused = dynamic_cast<const HxCrypt::CRLExceptionImpl*>(error);
                refused && open && crl.empty())
                crl = refused->Rule();
        }
    }
    // The separator appears only when both texts are present; otherwise the sum is the one that
    // exists, or "".
    return ocsp.empty() || crl.empty() ? ocsp + crl : ocsp + "; " + crl;
}

std::string DigestAlgorithmName(const HxCrypt::CAlgorithmID& algorithm) {
    static const std::pair<uint32_t, const char*> kNames[] = {
        {HxCrypt::OIDRow::kMd5, "MD5"},       {HxCrypt::OIDRow::kSha1, "SHA1"},
        {HxCrypt::OIDRow::kSha256, "SHA256"}, {HxCrypt::OIDRow::kSha384, "SHA384"},
        {HxCrypt::OIDRow::kSha512, "SHA512"}, {HxCrypt::OIDRow::kRipemd160, "RIPEMD160"}};
    for (const auto& [row, name] : kNames)
        if (algorithm.is(row)) return name;
    // An algorithm outside the table, such as SHA-224, comes out as "2.16.840.1.101.3.4.2.4".
    return algorithm.getType().toDotted();
}

} // namespace QvkHandler
