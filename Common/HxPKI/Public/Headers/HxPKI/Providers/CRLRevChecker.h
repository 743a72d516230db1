// The CRL revocation checker and the types it shares with its CRL sources and the OCSP
// checker: the two exception classes of CRL checking, the checker's session, the CRL cache
// interface (an empty one and one kept in memory), the result guard, the status words and the
// log the revocation checkers write to.
#pragma once
#include <HxPKI/CertGraph.h>
#include <HxPKI/MultiSession.h>
#include <HxPKI/SPI.h>

#include <HxCrypt/CRLs/CRL.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxUtil/Allocator.h>
#include <HxUtil/Cab.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Logger.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/OutputIterator.h>
#include <HxUtil/PImpl.h>
#include <HxUtil/Text.h>
#include <HxUtil/Time.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace HxPKI {
class IPrefContext;

// "Valid", "Invalid", "Unknown", "Trouble"; empty text for any other value.
const char* RevStatusToText(int32_t status);

// The log of the revocation checkers: the one installed, else the PKI log over the default
// preferences.
HxUtil::Logger& GetRevocationLog();
// Installs a log (null: none); the caller keeps it alive while installed.
void SetRevocationLog(HxUtil::Logger* log);

// Keeps a result cabinet's earlier revocation record where the scope would only make it
// less definite: a Valid or Invalid record is put back whatever the scope left, a Trouble one
// only when the scope left Unknown.
class RevResultGuard {
public:
    explicit RevResultGuard(HxUtil::CCab& results);
    ~RevResultGuard();
    RevResultGuard(const RevResultGuard&) = delete;
    RevResultGuard& operator=(const RevResultGuard&) = delete;
    // The rule: whether an earlier status s gives way to the status n left by the scope.
    static bool Restores(int32_t s, int32_t n);

private:
    HxUtil::CCab& target_;
    HxUtil::CCab snapshot_;
};

} // namespace HxPKI

namespace HxCrypt {

// Why a CRL was not used (the CRL attached, when it could be read).
class CRLException : public HxUtil::CErr {
public:
    using HxUtil::CErr::CErr;
    virtual int32_t GetCode() const = 0;
    virtual HxUtil::CText GetIssuer() const = 0;
    virtual HxUtil::CText GetThisUpdate() const = 0;
    virtual HxUtil::CText GetNextUpdate() const = 0;
};

class CRLExceptionImpl : public CRLException {
public:
    enum Code : int32_t {
        kDates = 0,        // issued or expiring outside the certificate's time
        kIssuer = 1,       // does not belong to the distribution point or the issuer
        kScope = 2,        // its issuing distribution point excludes the certificate
        kNoValidIssuer = 3,
        kUnknownCritical = 4,
        kDelta = 5,
        kOther = 6,
    };
    // Logs "CRL revocation checker exception: <code>: " at level 2; a CRL that cannot be
    // read makes the code 6 and leaves the CRL out.
    CRLExceptionImpl(const CRL* crl, int32_t code, const char* file, int32_t line);
    CRLExceptionImpl(const CRLExceptionImpl& other);
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    HxUtil::ChainedException* Clone() const override;
    // Same code and a CRL of the same bytes (none on both sides counts as the same).
    bool Matches(const HxUtil::ChainedException* other) const override;
    int32_t GetCode() const override { return code_; }
    HxUtil::CText GetIssuer() const override;
    HxUtil::CText GetThisUpdate() const override;
    HxUtil::CText GetNextUpdate() const override;
    const CRL* GetCRL() const { return crl_ ? &*crl_ : nullptr; }
    // The rule that refused the CRL, as the user reads it ("the CRL is not valid at the time
    // (its nextUpdate has passed)"): the one set, else the code's.
    void SetRule(const char* rule) { rule_ = rule; }
    std::string Rule() const;

private:
    std::optional<CRL> crl_;
    int32_t code_;
    const char* rule_ = nullptr;
};

// A CRL that could not be fetched from a location (a URI, or a DN's display text).
class CRLDownloadException : public HxUtil::CErr {
public:
    using HxUtil::CErr::CErr;
    virtual int32_t GetCode() const = 0;
    virtual HxUtil::CText GetLocation() const = 0;
};

class CRLDownloadExceptionImpl : public CRLDownloadException {
public:
    enum Code : int32_t {
        kNoTransport = 0, // no transport for the location
        kFailed = 2,      // the download failed or brought nothing
    };
    // Log "CRL download error: <code> from location: <location>" at level 2.
    CRLDownloadExceptionImpl(const CCertName& dn, int32_t code, const char* file, int32_t line);
    CRLDownloadExceptionImpl(const HxUtil::IConstText& uri, int32_t code, const char* file,
                             int32_t line);
    CRLDownloadExceptionImpl(const CRLDownloadExceptionImpl& other) = default;
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    HxUtil::ChainedException* Clone() const override;
    bool Matches(const HxUtil::ChainedException* other) const override;
    int32_t GetCode() const override { return code_; }
    HxUtil::CText GetLocation() const override { return location_; }

private:
    HxUtil::CText location_;
    int32_t code_;
};

// The CRL checker's record in an operation context: how many openings beyond the first are
// still open, the time of the validation, and the final status of every certificate checked
// (by the SHA-1 of its DER).
class CRLSession : public HxUtil::CBase, public HxUtil::ISession {
public:
    explicit CRLSession(const HxUtil::CTime& time) : sessionTime(time) {}
    uint32_t useCount = 0;
    HxUtil::CTime sessionTime;
    std::map<std::string, int32_t> statuses;
};

// The CRL cache as the checker sees it.
class ICRLCache : public HxUtil::VirtualDestructor {
public:
    using Sink = HxUtil::IOutputIterator<const CRL>;
    virtual void FindByDN(HxPKI::IPrefContext& prefs, const CCertName& dn, Sink& out) = 0;
    virtual void FindByURI(HxPKI::IPrefContext& prefs, const HxUtil::IConstText& uri,
                           Sink& out) = 0;
    virtual void StoreByDN(HxPKI::IPrefContext& prefs, const CCertName& dn, const CRL& crl) = 0;
    virtual void StoreByURI(HxPKI::IPrefContext& prefs, const HxUtil::IConstText& uri,
                            const CRL& crl) = 0;
    // Keyed by the CRL's own issuer.
    virtual void Store(HxPKI::IPrefContext& prefs, const CRL& crl) = 0;
};

// Finds and keeps nothing.
class CRLCacheStub : public HxUtil::CBase, public ICRLCache {
public:
    void FindByDN(HxPKI::IPrefContext&, const CCertName&, Sink&) override {}
    void FindByURI(HxPKI::IPrefContext&, const HxUtil::IConstText&, Sink&) override {}
    void StoreByDN(HxPKI::IPrefContext&, const CCertName&, const CRL&) override {}
    void StoreByURI(HxPKI::IPrefContext&, const HxUtil::IConstText&, const CRL&) override {}
    void Store(HxPKI::IPrefContext&, const CRL&) override {}
};

// CRLs kept in memory for the life of the cache, by location; a new CRL for a location
// replaces the one kept.
class InMemoryCRLCache : public HxUtil::CBase, public ICRLCache {
public:
    void FindByDN(HxPKI::IPrefContext& prefs, const CCertName& dn, Sink& out) override;
    void FindByURI(HxPKI::IPrefContext& prefs, const HxUtil::IConstText& uri, Sink& out) override;
    void StoreByDN(HxPKI::IPrefContext& prefs, const CCertName& dn, const CRL& crl) override;
    void StoreByURI(HxPKI::IPrefContext& prefs, const HxUtil::IConstText& uri,
                    const CRL& crl) override;
    void Store(HxPKI::IPrefContext& prefs, const CRL& crl) override;
    size_t Size() const { return byDN_.size() + byURI_.size(); }

private:
    std::vector<std::pair<CCertName, CRL>> byDN_;
    std::map<std::string, CRL> byURI_;
};

// Puts each CRL into a CRLEx sink with the adapter's source tag.
class CRLExSinkAdapter : public HxUtil::CBase, public HxUtil::IOutputIterator<const CRL> {
public:
    CRLExSinkAdapter(const HxUtil::IOutputIterator<const CRLEx>& sink, int32_t source)
        : sink_(sink.Clone()), source_(source) {}
    CRLExSinkAdapter(const CRLExSinkAdapter& other)
        : HxUtil::CBase(), HxUtil::IOutputIterator<const CRL>(), sink_(other.sink_->Clone()),
          source_(other.source_) {}
    HxUtil::IOutputIterator<const CRL>* Clone() const override { return new CRLExSinkAdapter(*this); }
    void Put(const CRL& crl) override { sink_->Put(CRLEx(crl, source_)); }

private:
    std::unique_ptr<HxUtil::IOutputIterator<const CRLEx>> sink_;
    int32_t source_;
};

// Whether one of the CRL's extensions is critical and none of authorityKeyIdentifier,
// cRLNumber and issuingDistributionPoint.
bool HasUnknownCriticalCRLExtension(const CRL& crl);
// Whether the general name is a directoryName equal to name.
bool IsDirectoryNameOf(const CGeneralName& general, const CCertName& name);
// name with the relative name appended as its last RDN.
CCertName AppendRDN(const CCertName& name, const CCertName& relative);

// Whether the certificate is revoked by the CRL at the validation time t1 and the validity
// model's time t2: the CRL reason of the listing (0 when the entry has none) with the
// revocation date in revoked, or 0xFFFF0000.  An unknown critical extension of the matching
// entry raises CRLException code 4.
constexpr uint32_t kNotRevoked = 0xFFFF0000u;
uint32_t LookupCertInCRL(const CRL& crl, const IBaseCert& cert, const HxUtil::CTime& t1,
                         const HxUtil::CTime& t2, HxUtil::CTime& revoked);

class CRLRevCheckerImpl : public HxUtil::CBase {
public:
    explicit CRLRevCheckerImpl(ICRLCache* cache) : cache(cache) {}
    std::unique_ptr<ICRLCache> cache;
};

// Revocation checking with CRLs after RFC 3280 6.3 (reason masks; no delta CRLs, no clock
// skew): for each open link of a chain, the CRLs carried with the signature, then the cache,
// then the network, judged one by one.
class CRLRevChecker : public HxUtil::CBase,
                      public HxPKI::IRevocationChecker,
                      public HxUtil::PImpl<CRLRevCheckerImpl> {
public:
    static constexpr const char* kID = "Orvane_CRLRevChecker";
    // Takes the cache over; none: a CRLCacheStub.
    explicit CRLRevChecker(ICRLCache* cache = nullptr);

    HxUtil::CText GetName() const override { return HxUtil::CText("CRL Revocation Checker"); }
    HxUtil::CText GetDescription() const override {
        return HxUtil::CText("Does revocation checking according to RFC3280");
    }
    const char* GetID() const override { return kID; }
    void Register() override;
    uint8_t GetCapabilities() const override { return 127; }
    const char* GetProtocolID() const override { return "CRL"; }
    HxUtil::ISession* BeginSession(HxUtil::MultiSession& store, const HxUtil::CTime& time) override;
    void EndSession(HxUtil::MultiSession& store) override;
    void CheckChain(HxPKI::Context& context, HxPKI::IPrefContext& prefs, HxPKI::ICertSource& source,
                    HxPKI::LinkIterator first, HxPKI::LinkIterator start, HxPKI::LinkIterator end,
                    HxUtil::CCab& evidence) override;
};

} // namespace HxCrypt
