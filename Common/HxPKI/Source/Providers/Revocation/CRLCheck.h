// Inside the CRL checker: the search for CRLs of one certificate (evidence, then cache, then
// network, one distribution point at a time), the working state of the check of one link and
// the examination of one CRL.
#pragma once
#include <HxPKI/CertSource.h>
#include <HxPKI/Context.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/Providers/CRLRevChecker.h>
#include <HxPKI/Providers/LDAPNames.h>
#include <HxPKI/SPIUtils.h>

#include <HxCrypt/CRLs/CRL.h>
#include <HxCrypt/Extensions/CRLDP.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/Cab.h>
#include <HxUtil/Exception.h>
#include <HxUtil/OutputIterator.h>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace HxCrypt {

// Where failures of a search and of the examination of CRLs go.
class ErrorList {
public:
    void Add(const HxUtil::CErr& error);
    bool Empty() const { return errors_.empty(); }
    const std::vector<std::unique_ptr<HxUtil::CErr>>& Errors() const { return errors_; }

private:
    std::vector<std::unique_ptr<HxUtil::CErr>> errors_;
};

// Whether the failure being handled is the user's cancel (which passes through unwrapped).
bool IsUserCancel(const HxUtil::ChainedException& error);
// The error being handled as a CErr: itself, or a new one carrying file and line.
void AddHandledError(ErrorList& errors, const char* file, int32_t line);

class CRLEnumerator {
public:
    using Points = std::list<std::unique_ptr<CrlDP>>;
    using Found = std::list<CRLEx>;

    // A lookup still to make for the current point: a URI or a distinguished name.
    struct Target {
        std::optional<std::string> uri;
        std::optional<CCertName> dn;
    };

    // One source of CRLs, walking its list of points.
    class DPEnumerator {
    public:
        DPEnumerator(CRLEnumerator& owner, Points& points) : owner_(owner), points_(points) {}
        virtual ~DPEnumerator() = default;
        bool NextDP();
        bool NextCRL();
        const CRLEx& CurrentCRL() const { return found_.front(); }
        const CrlDP& CurrentDP() const { return **position_; }

    protected:
        virtual void FindByURI(const std::string& uri, Found& out) = 0;
        virtual void FindByDN(const CCertName& dn, Found& out) = 0;
        virtual void OnDPExhausted(const CrlDP& point) = 0;
        bool AcceptCRL(const CRLEx& crl);
        void ReportError(const HxUtil::CErr& error) { owner_.errors_.Add(error); }
        // Called while a failure to read or weigh a CRL is handled: reports it as code 6 (the
        // caught CErr as its cause); the user's cancel passes.
        void ReportUnreadable(int line);
        CRLEnumerator& owner_;

    private:
        void BuildTargets(const CrlDP& point);
        void Fetch(const Target& target);
        Points& points_;
        Points::iterator position_;
        bool firstCall_ = true;
        std::list<Target> targets_;
        Found found_;
    };
    class EvidenceEnumerator;
    class CacheEnumerator;
    class OnlineEnumerator;

    CRLEnumerator(const IBaseCert& cert, const CCert& issuer, ICRLCache& cache,
                  HxUtil::CCab& evidence, HxPKI::IPrefContext& prefs, HxPKI::Context& context,
                  const HxUtil::CTime& validationTime, const HxUtil::CTime& referenceTime,
                  ErrorList& errors);
    ~CRLEnumerator();
    CRLEnumerator(const CRLEnumerator&) = delete;
    CRLEnumerator& operator=(const CRLEnumerator&) = delete;

    bool NextDP();
    const CrlDP& CurrentDP() const;
    bool NextCRL();
    const CRLEx& CurrentCRL() const;
    void ForgetCRL(const CRL& crl);

    bool locationsKnown = false;

    // The point naming one URI.
    static std::unique_ptr<CrlDP> MakeURLDP(const std::string& url);
    // The point naming the certificate's issuer and its alternative names.
    static std::unique_ptr<CrlDP> MakeIssuerDP(const IBaseCert& cert, const CCert& issuer);

private:
    std::unique_ptr<IBaseCert> cert_;
    HxUtil::CTime validationTime_, referenceTime_;
    ICRLCache& cache_;
    HxUtil::CCab& evidence_;
    HxPKI::IPrefContext& prefs_;
    HxPKI::Context& context_;
    ErrorList& errors_;
    Points evidencePoints_, cachePoints_, onlinePoints_;
    std::list<std::unique_ptr<DPEnumerator>> sources_;
    std::set<std::string> offered_;
};

// The state of the check of one link (the checker's locals).
struct CRLCheckState {
    int32_t status = HxPKI::kRevUnknown;
    uint32_t reason = kNotRevoked;
    HxUtil::CTime revocationTime;
    HxUtil::CTime referenceTime;
    CRLReasonFlags covered;
    CRLReasonFlags all = CRLReasonFlags::allReasons();
    ErrorList errors;
    bool crlSeen = true;
    bool done = false;
    struct Recorded {
        HxUtil::CText issuer;
        HxUtil::CTime thisUpdate, nextUpdate;
        bool hasNext = false;
        int32_t source = 0;
    };
    std::optional<Recorded> recorded;
};

// What the examination of one CRL needs besides the CRL and its point.
struct CRLCheckInputs {
    const IBaseCert& subject;
    HxPKI::IChainLink& link;
    HxPKI::LinkIterator start, subjectPosition;
    HxUtil::CTime validationTime;
    HxPKI::ICertSource& source;
    HxPKI::IPrefContext& checkerPrefs;
    HxPKI::IPrefContext& callerPrefs;
    HxUtil::CCab& evidence;
    HxPKI::Context& context;
    CRLEnumerator& search;
};

enum class CRLOutcome { kPassedOver, kNoAdditionalReasons, kUsed };

CRLOutcome ExamineCRL(const CRLEx& crl, const CrlDP& point, const CRLCheckInputs& in,
                      CRLCheckState& state);

} // namespace HxCrypt
