// The OCSP revocation checker (RFC 2560): for each open link of a chain, the status from the
// session's cache, else from a response carried with the signature, else (with "GoOnline")
// from a responder asked now; and the judgement of a response for one certificate.
#pragma once
#include <HxPKI/CertGraph.h>
#include <HxPKI/CertSource.h>
#include <HxPKI/Context.h>
#include <HxPKI/MultiSession.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/SPI.h>
#include <HxPKI/URL.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/OCSP/OCSP.h>
#include <HxUtil/Cab.h>
#include <HxUtil/PImpl.h>
#include <HxUtil/Time.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace HxCrypt {

// Failure codes the checker records.
namespace OCSPError {
constexpr uint32_t kRevocationCancelled = 0x21000030u; // a user's cancel inside a check
constexpr uint32_t kResponderIsSubject = 0x22000050u;
constexpr uint32_t kNoCertHash = 0x22000051u;
constexpr uint32_t kCertHashMismatch = 0x22000052u;
constexpr uint32_t kNoCheckRefused = 0x22000053u;
constexpr uint32_t kMalformedRequest = 0x22000055u;
constexpr uint32_t kInternalError = 0x22000056u;
constexpr uint32_t kTryLater = 0x22000057u;
constexpr uint32_t kSigRequired = 0x22000058u; // also: no request-signing credential
constexpr uint32_t kUnauthorized = 0x22000059u;
constexpr uint32_t kNoResponder = 0x22000015u;
constexpr uint32_t kNotAuthorized = 0x22000016u;
constexpr uint32_t kNonce = 0x22000018u;
constexpr uint32_t kInvalidSignature = 0x22000031u;
constexpr uint32_t kNotTimeValid = 0x22000032u;
constexpr uint32_t kNotTrusted = 0x22000033u;
} // namespace OCSPError

// The checker's record in an operation context.  Every opening pushes its validation time
// and every closing takes it off again, so a nested verification's time holds for its own
// checks only.
class OCSPSession : public HxUtil::CBase, public HxUtil::ISession {
public:
    explicit OCSPSession(const HxUtil::CTime& time) : times{time} {}
    const HxUtil::CTime& SessionTime() const { return times.back(); }
    std::vector<HxUtil::CTime> times;
    // Openings beyond the first that are still open.
    uint32_t useCount = 0;
    // (status, source) by the SHA-1 of the certificate's DER.
    std::map<std::string, std::pair<int32_t, int32_t>> statuses;
};

// Which responder may answer: 0 nothing known, 1 the request went to the configured
// address, 2 a certificate marked "AuthorizedResponder" (its SHA-1 key identifier in
// upper-case hexadecimal).
struct OCSPResponderRecord {
    int32_t kind = 0;
    std::string keyId;
};

class OCSPRevCheckerImpl : public HxUtil::CBase {
public:
    // The time at which responder certificates are validated.
    HxUtil::CTime responderTime;
};

class OCSPRevChecker : public HxUtil::CBase,
                       public HxPKI::IRevocationChecker,
                       public HxUtil::PImpl<OCSPRevCheckerImpl> {
public:
    static constexpr const char* kID = "Orvane_OCSPRevChecker";
    OCSPRevChecker();

    HxUtil::CText GetName() const override { return HxUtil::CText("OCSP Revocation Checker"); }
    HxUtil::CText GetDescription() const override {
        return HxUtil::CText("Does OCSP revocation checking as per RFC 2560");
    }
    const char* GetID() const override { return kID; }
    void Register() override;
    uint8_t GetCapabilities() const override { return 63; }
    const char* GetProtocolID() const override { return "OCSP"; }
    HxUtil::ISession* BeginSession(HxUtil::MultiSession& store, const HxUtil::CTime& time) override;
    void EndSession(HxUtil::MultiSession& store) override;
    void CheckChain(HxPKI::Context& context, HxPKI::IPrefContext& prefs, HxPKI::ICertSource& source,
                    HxPKI::LinkIterator first, HxPKI::LinkIterator start, HxPKI::LinkIterator end,
                    HxUtil::CCab& evidence) override;

    // The judgement of one response for the certificate of the subject's link: 1 when one
    // of its single responses for the identifier was applied, else 0.
    int32_t CheckResponse(const OCSPResponse& response, const OCSPCertID& id,
                          HxPKI::LinkIterator subject, HxPKI::LinkIterator end,
                          HxPKI::Context& context, HxPKI::ICertSource& source,
                          HxPKI::IPrefContext& callerPrefs, HxPKI::IPrefContext& prefs,
                          HxUtil::CCab& evidence, OCSPResponderRecord record, int32_t sourceValue);
    bool CheckResponseTime(const OCSPSingleResponse& single, const OCSPSession& session,
                           const IBaseCert& cert, HxPKI::IPrefContext& prefs);
    bool CheckResponder(const OCSPBasicResponse& basic, const OCSPCertID& id,
                        HxPKI::Context& context, HxPKI::ICertSource& source,
                        HxPKI::IPrefContext& callerPrefs, HxPKI::IPrefContext& prefs,
                        HxUtil::CCab& evidence, HxPKI::IChainLink& link, OCSPResponderRecord record);
    bool IsAuthorizedResponder(HxPKI::Context& context, const CCert& responder, const OCSPCertID& id,
                               const OCSPResponderRecord& record);
    // The certificate's "AuthorizedResponder" setting among the custom certificate preferences.
    static OCSPResponderRecord AuthorizedResponderSetting(HxPKI::IPrefContext& prefs,
                                                         const IBaseCert& cert);
    // Called while an exception is handled: records it on the link ("Status" 3); a user's
    // cancel leaves as 0x21000030.
    static void RecordError(HxPKI::IChainLink& link, int32_t line);
};

// The OCSP address of a certificate's authorityInfoAccess (the first id-ad-ocsp location that
// is a URI); empty text when it has none.
std::string CertificateOCSPAddress(const IBaseCert& cert);
// Whether one of the certificate's policies is oid or lies below it (whole arcs: 1.2.3 covers
// 1.2.3.4, not 11.2.3).
bool CertificateHasPolicy(const CCert& cert, const COID& oid);
// Appends the signer's certificate chains to a signed request's signature certificates: every
// certificate of every path-valid chain of its graph over the context's directories.  An
// unsigned request is refused with 0x10000001.
void AddSignerChain(OCSPRequest& request, HxPKI::Context& context, const CCert& signer);

} // namespace HxCrypt
