// Result-cabinet accessors, policy and digest helpers, the PKI log.
#include <HxPKI/PrefContext.h>
#include <HxPKI/SPIUtils.h>
#include <HxPKI/Providers/ProviderPrefs.h>

#include "GraphInternal.h"
#include "Internal.h"

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/Certificates/CertDescription.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Extensions/PolicyExtensions.h>
#include <HxUtil/HolderPtr.h>

#include <memory>

namespace HxPKI {

using HxUtil::CCab;

std::string Decimal(uint32_t n) {
    return std::to_string(n);
}

CCab SubCab(CCab& cab, const char* key) {
    if (!cab.KnownKey(key) || cab.GetType(key) != CCab::kCab) cab.PutCab(key, CCab());
    return cab.GetCab(key);
}

void AppendToList(CCab& list, const HxUtil::IConstMem& value) {
    list.PutBinary(Decimal(list.NumKeys()).c_str(), value);
}

namespace SPIUtils {

namespace {
constexpr const char* kRevStatus = "RevStatus";
constexpr const char* kStatus = "Status";
constexpr const char* kErrors = "Errors";

// The link's "RevStatus" when there is one (borrowed).
std::optional<CCab> ExistingRecord(const CCab& cab) {
    if (!cab.KnownKey(kRevStatus) || cab.GetType(kRevStatus) != CCab::kCab) return std::nullopt;
    return cab.GetCab(kRevStatus);
}
// "RevStatus" made empty when absent (the setters that start without a status).
CCab BareRecord(CCab& cab) {
    return SubCab(cab, kRevStatus);
}
CCab Record(IChainLink& link) {
    return GetResultCab(link.GetResults());
}
std::optional<HxUtil::CTime> ReadTime(const CCab& cab, const char* key) {
    if (!cab.KnownKey(key) || cab.GetType(key) != CCab::kBinary) return std::nullopt;
    const HxUtil::CMemBlob bytes = cab.GetBinary(key);
    if (bytes.Size() == 0) return std::nullopt;
    return TimeFromGeneralizedText(bytes);
}
void WriteTime(CCab& cab, const char* key, const HxUtil::CTime& time) {
    cab.PutBinary(key, time.ToBytes(24));
}
class ErrorEntry : public HxUtil::ICustomCabEntry {
public:
    explicit ErrorEntry(HxUtil::ChainedException* e) : e_(e) {}
    ~ErrorEntry() override { delete e_; }
    ICustomCabEntry* Clone() const override { return new ErrorEntry(e_ ? e_->Clone() : nullptr); }
    void* Get() const override { return e_; }
    void* Release() override { return std::exchange(e_, nullptr); }

private:
    HxUtil::ChainedException* e_;
};
} // namespace

int32_t GetCabUInt(const CCab& cab, const char* key, int32_t def) {
    if (!cab.KnownKey(key) || cab.GetType(key) != CCab::kInt) return def;
    return cab.GetInt(key);
}

uint32_t GetTrustFlags(IChainLink& link) {
    return static_cast<uint32_t>(GetCabUInt(link.GetResults(), "TrustFlags", 0));
}
void SetTrustFlags(IChainLink& link, uint32_t flags) {
    link.GetResults().PutInt("TrustFlags", static_cast<int32_t>(flags));
}
CCab GetTrustSources(IChainLink& link) {
    return SubCab(link.GetResults(), "TrustSources");
}
uint32_t GetTroubleFlags(IChainLink& link) {
    return static_cast<uint32_t>(GetCabUInt(link.GetResults(), "TroubleFlags", 0));
}
uint32_t GetTroubleFlags(ICertChain& chain) {
    return static_cast<uint32_t>(GetCabUInt(chain.GetResults(), "TroubleFlags", 0));
}
void SetTroubleFlags(IChainLink& link, uint32_t flags) {
    link.GetResults().PutInt("TroubleFlags", static_cast<int32_t>(flags));
}
void SetTroubleFlags(ICertChain& chain, uint32_t flags) {
    chain.GetResults().PutInt("TroubleFlags", static_cast<int32_t>(flags));
}
std::optional<HxUtil::CTime> GetVerificationTime(IChainLink& link) {
    return ReadTime(link.GetResults(), "VerificationTime");
}
void SetVerificationTime(IChainLink& link, const HxUtil::CTime& time) {
    WriteTime(link.GetResults(), "VerificationTime", time);
}
int32_t GetValidityModel(IChainLink& link) {
    return GetCabUInt(link.GetResults(), "ValidityModel", 999);
}
void SetValidityModel(IChainLink& link, int32_t model) {
    link.GetResults().PutInt("ValidityModel", model);
}

CCab GetResultCab(CCab& cab) {
    if (!cab.KnownKey(kRevStatus) || cab.GetType(kRevStatus) != CCab::kCab) {
        CCab fresh;
        fresh.PutInt(kStatus, kRevUnknown);
        cab.PutCab(kRevStatus, fresh);
    }
    return cab.GetCab(kRevStatus);
}
int32_t GetRevStatus(const CCab& cab) {
    const std::optional<CCab> record = ExistingRecord(cab);
    return record ? GetCabUInt(*record, kStatus, kRevUnknown) : kRevUnknown;
}
int32_t GetRevStatus(IChainLink& link) {
    return GetRevStatus(link.GetResults());
}
void SetRevStatus(IChainLink& link, int32_t status) {
    BareRecord(link.GetResults()).PutInt(kStatus, status);
}
int32_t GetChainRevStatus(ICertChain& chain) {
    return GetRevStatus(chain.GetResults());
}
void SetChainRevStatus(ICertChain& chain, int32_t status) {
    GetResultCab(chain.GetResults()).PutInt(kStatus, status);
}
uint32_t GetRevInfoFlags(IChainLink& link) {
    const std::optional<CCab> record = ExistingRecord(link.GetResults());
    return record ? static_cast<uint32_t>(GetCabUInt(*record, "InfoFlags", 0)) : 0;
}
void SetRevInfoFlags(IChainLink& link, uint32_t flags) {
    BareRecord(link.GetResults()).PutInt("InfoFlags", static_cast<int32_t>(flags));
}
void SetSource(IChainLink& link, int32_t source) {
    Record(link).PutInt("Source", source);
}
int32_t GetResultSource(IChainLink& link) {
    const std::optional<CCab> record = ExistingRecord(link.GetResults());
    return record ? GetCabUInt(*record, "Source", 0) : 0;
}
void SetIFaceID(IChainLink& link, const char* id) {
    Record(link).PutString("IFaceID", id);
}
HxUtil::STLBasicString GetIFaceID(IChainLink& link) {
    const std::optional<CCab> record = ExistingRecord(link.GetResults());
    if (!record || !record->KnownKey("IFaceID") || record->GetType("IFaceID") != CCab::kString)
        return {};
    return record->GetString("IFaceID");
}
void SetProtocolID(IChainLink& link, const char* id) {
    Record(link).PutString("ProtocolID", id);
}
void SetValidFrom(IChainLink& link, const HxUtil::CTime& time) {
    CCab r = Record(link);
    WriteTime(r, "ValidFrom", time);
}
std::optional<HxUtil::CTime> RecordTime(IChainLink& link, const char* key) {
    const std::optional<CCab> record = ExistingRecord(link.GetResults());
    return record ? ReadTime(*record, key) : std::nullopt;
}
std::optional<HxUtil::CTime> GetValidFrom(IChainLink& link) {
    return RecordTime(link, "ValidFrom");
}
void SetValidTo(IChainLink& link, const HxUtil::CTime& time) {
    CCab r = Record(link);
    WriteTime(r, "ValidTo", time);
}
std::optional<HxUtil::CTime> GetValidTo(IChainLink& link) {
    return RecordTime(link, "ValidTo");
}
void ClearValidTo(IChainLink& link) {
    CCab r = Record(link);
    if (r.KnownKey("ValidTo")) r.Remove("ValidTo");
}
void SetSigner(IChainLink& link, const HxUtil::IConstText& signer) {
    Record(link).PutBinary("Signer", HxUtil::ToBytes(signer, 12));
}
void SetRevocationTime(IChainLink& link, const HxUtil::CTime& time) {
    CCab r = Record(link);
    WriteTime(r, "RevocationTime", time);
}
void SetRevocationReason(IChainLink& link, int32_t reason) {
    Record(link).PutInt("RevocationReason", reason);
}
CCab GetErrors(CCab& cab) {
    CCab record = GetResultCab(cab);
    return SubCab(record, kErrors);
}
CCab GetErrors(IChainLink& link) {
    return GetErrors(link.GetResults());
}
void ResetErrors(CCab& cab) {
    GetResultCab(cab).PutCab(kErrors, CCab());
}
void ResetErrors(IChainLink& link) {
    ResetErrors(link.GetResults());
}
void SetStatusAndErrors(CCab& cab, const HxUtil::CErr& error) {
    CCab record = GetResultCab(cab);
    CCab errors = SubCab(record, kErrors);
    record.PutInt(kStatus, kRevTrouble);
    errors.PutCustom(Decimal(errors.NumKeys()).c_str(), new ErrorEntry(error.Clone()));
}
void SetStatusAndErrors(IChainLink& link, const HxUtil::CErr& error) {
    SetStatusAndErrors(link.GetResults(), error);
}
void SetStatusAndErrors(ICertChain& chain, const HxUtil::CErr& error) {
    SetStatusAndErrors(chain.GetResults(), error);
}
void SetChainID(ICertChain& chain, const HxUtil::IConstText& id) {
    chain.GetResults().PutText("ID", id);
}
HxUtil::CText GetChainID(ICertChain& chain) {
    const CCab& cab = chain.GetResults();
    if (!cab.KnownKey("ID") || cab.GetType("ID") != CCab::kText) return HxUtil::CText();
    return cab.GetText("ID");
}

CCab GetCerts(ICertGraph& graph) {
    return SubCab(graph.GetResults(), "Certs");
}
CCab GetCRLResults(ICertGraph& graph) {
    return SubCab(graph.GetResults(), "CRL");
}
CCab GetOCSPResults(ICertGraph& graph) {
    return SubCab(graph.GetResults(), "OCSP");
}
namespace {
void AppendTo(CCab& cab, const char* key, const HxUtil::IConstMem& der) {
    CCab list = SubCab(cab, key);
    AppendToList(list, der);
}
} // namespace
void AppendCert(CCab& cab, const HxUtil::IConstMem& der) {
    AppendTo(cab, "Certs", der);
}
void AppendCRL(CCab& cab, const HxUtil::IConstMem& der) {
    AppendTo(cab, "CRL", der);
}
void AppendOCSP(CCab& cab, const HxUtil::IConstMem& der) {
    AppendTo(cab, "OCSP", der);
}

HxCrypt::IBaseCert* GetLinkCertificate(const IChainLink& link) {
    if (link.GetKind() == "PKC") return new HxCrypt::CCert(link.GetCertificate());
    return new HxCrypt::CAttrCert(link.GetCertificate());
}

namespace {
HxCrypt::COID DigestOf(const HxCrypt::COID& algorithm) {
    HxCrypt::COID digest = HxCrypt::signatureOIDToDigestOID(algorithm);
    return digest.empty() ? algorithm : digest;
}
} // namespace

HxCrypt::CAlgorithmID GetDigestAlgorithmID(const HxCrypt::COID& algorithm) {
    using namespace HxCrypt;
    const COID d = DigestOf(algorithm);
    if (d.is(OIDRow::kMd2)) return CAlgorithmID(MD2Params());
    if (d.is(OIDRow::kMd5)) return CAlgorithmID(MD5Params());
    if (d.is(OIDRow::kSha1)) return CAlgorithmID(SHA1Params());
    if (d.is(OIDRow::kSha256)) return CAlgorithmID(SHA256Params());
    if (d.is(OIDRow::kSha384)) return CAlgorithmID(SHA384Params());
    if (d.is(OIDRow::kSha512)) return CAlgorithmID(SHA512Params());
    throw HxUtil::SimpleException(kErrUnknownDigest, "HxPKISPIUtils", __LINE__);
}

bool IsAcceptedDigestAlgorithm(const HxCrypt::COID& algorithm) {
    using namespace HxCrypt;
    const COID d = DigestOf(algorithm);
    return d.is(OIDRow::kMd2) || d.is(OIDRow::kMd5) || d.is(OIDRow::kSha1) ||
           d.is(OIDRow::kSha256) || d.is(OIDRow::kSha384) || d.is(OIDRow::kSha512);
}

bool OIDTextContains(const HxCrypt::COID& a, const HxCrypt::COID& b) {
    return HxCrypt::oidWithinArc(a, b);
}

bool HasPolicyContaining(const HxCrypt::IBaseCert& cert, const HxCrypt::COID& oid) {
    auto* policies = HxCrypt::getCertExtension<HxCrypt::CCertificatePolicies>(
        cert, HxCrypt::OIDRow::kCertificatePolicies);
    if (!policies) return false;
    for (const HxCrypt::CTVPair* p : *policies)
        if (OIDTextContains(p->getType(), oid)) return true;
    return false;
}

void ConfigureChainBuilderLogger(HxUtil::Logger& logger, const IPrefContext& prefs) {
    logger.SetTimestamps(true); // the chain builder's lines carry their time
    const int32_t level = HxCrypt::ProviderPrefs::GetChainBuilderLogLevel(prefs);
    logger.SetLevelMask(level == 0 ? 3u : static_cast<uint32_t>(2 * level - 1));
    HxUtil::CHolderPtr<HxUtil::ILoggerSink> console(new HxUtil::ConsoleLoggerSink(false));
    logger.AddSink(console);
    const HxUtil::STLBasicString path = HxCrypt::ProviderPrefs::GetChainBuilderLogFilePath(prefs);
    if (!path.empty()) {
        HxUtil::CHolderPtr<HxUtil::ILoggerSink> file(
            new HxUtil::FileLoggerSink(path.c_str(), true, false));
        logger.AddSink(file);
    }
}

} // namespace SPIUtils

namespace {
HxUtil::Logger*& LogSlot() {
    static HxUtil::Logger* log = nullptr;
    return log;
}
} // namespace

HxUtil::Logger& PKILog(const IPrefContext& prefs) {
    HxUtil::Logger*& slot = LogSlot();
    if (!slot) {
        auto log = std::make_unique<HxUtil::Logger>(1024);
        SPIUtils::ConfigureChainBuilderLogger(*log, prefs);
        slot = log.release();
    }
    return *slot;
}
HxUtil::Logger* PKILogIfMade() {
    return LogSlot();
}
void ResetPKILog() {
    delete LogSlot();
    LogSlot() = nullptr;
}

} // namespace HxPKI
