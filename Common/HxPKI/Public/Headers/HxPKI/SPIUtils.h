// Utilities the providers and the verification paths share: typed accessors of the result
// cabinets of graphs, chains and links, the policy test, digest-algorithm helpers and the
// process-wide PKI log.
//
// Link cabinets: "TrustFlags", "TrustSources", "TroubleFlags", "VerificationTime",
// "ValidityModel" (999 when never judged), "valid_policies" and the revocation record
// "RevStatus" ("Status" 2 when absent, "Source", "IFaceID", "ProtocolID", "ValidFrom",
// "ValidTo", "Signer", "RevocationTime", "RevocationReason", "InfoFlags", "Errors").  Chain
// cabinets: "ID", "TroubleFlags", "RevStatus", "PolicyProcessingResults".  Graph cabinets:
// the evidence lists "Certs", "CRL" and "OCSP".
#pragma once
#include <HxPKI/CertGraph.h>

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/Cab.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Logger.h>
#include <HxUtil/Text.h>
#include <HxUtil/Time.h>

#include <cstdint>
#include <optional>

namespace HxPKI {

class IPrefContext;

// Revocation status codes.
enum RevStatusCode : int32_t { kRevValid = 0, kRevInvalid = 1, kRevUnknown = 2, kRevTrouble = 3 };

// The bits of "TroubleFlags".
namespace Trouble {
constexpr uint32_t kUnexpectedError = 0x1;
constexpr uint32_t kInvalidSignature = 0x4;
constexpr uint32_t kNotTimeValid = 0x8;
constexpr uint32_t kIssuerNameMismatch = 0x10;
constexpr uint32_t kCertNotCA = 0x20;
constexpr uint32_t kExceededMaxPathLen = 0x40;
constexpr uint32_t kNotValidForUsage = 0x80;
constexpr uint32_t kUnrecognizedCriticalExtension = 0x100;
constexpr uint32_t kInvalidPolicyConstraint = 0x200;
constexpr uint32_t kNameConstraintViolation = 0x800;
constexpr uint32_t kNotSupportedNameConstraint = 0x1000;
constexpr uint32_t kPolicyAlgorithmRule = 0x10000;
} // namespace Trouble

constexpr uint32_t kErrUnknownDigest = 0x30000180u;
constexpr uint32_t kErrRevocationCancelled = 0x30000401u;
constexpr uint32_t kErrTimeStampProvider = 0x30000140u;

namespace SPIUtils {

int32_t GetCabUInt(const HxUtil::CCab& cab, const char* key, int32_t def);

uint32_t GetTrustFlags(IChainLink& link);
void SetTrustFlags(IChainLink& link, uint32_t flags);
HxUtil::CCab GetTrustSources(IChainLink& link);
uint32_t GetTroubleFlags(IChainLink& link);
uint32_t GetTroubleFlags(ICertChain& chain);
void SetTroubleFlags(IChainLink& link, uint32_t flags);
void SetTroubleFlags(ICertChain& chain, uint32_t flags);
std::optional<HxUtil::CTime> GetVerificationTime(IChainLink& link);
void SetVerificationTime(IChainLink& link, const HxUtil::CTime& time);
int32_t GetValidityModel(IChainLink& link);
void SetValidityModel(IChainLink& link, int32_t model);

// "RevStatus" of the cabinet, made with "Status" 2 when absent (borrowed).
HxUtil::CCab GetResultCab(HxUtil::CCab& cab);
int32_t GetRevStatus(const HxUtil::CCab& cab);
int32_t GetRevStatus(IChainLink& link);
void SetRevStatus(IChainLink& link, int32_t status);
int32_t GetChainRevStatus(ICertChain& chain);
void SetChainRevStatus(ICertChain& chain, int32_t status);
uint32_t GetRevInfoFlags(IChainLink& link);
void SetRevInfoFlags(IChainLink& link, uint32_t flags);
void SetSource(IChainLink& link, int32_t source);
int32_t GetResultSource(IChainLink& link);
void SetIFaceID(IChainLink& link, const char* id);
HxUtil::STLBasicString GetIFaceID(IChainLink& link);
void SetProtocolID(IChainLink& link, const char* id);
void SetValidFrom(IChainLink& link, const HxUtil::CTime& time);
std::optional<HxUtil::CTime> GetValidFrom(IChainLink& link);
void SetValidTo(IChainLink& link, const HxUtil::CTime& time);
std::optional<HxUtil::CTime> GetValidTo(IChainLink& link);
void ClearValidTo(IChainLink& link);
void SetSigner(IChainLink& link, const HxUtil::IConstText& signer);
void SetRevocationTime(IChainLink& link, const HxUtil::CTime& time);
void SetRevocationReason(IChainLink& link, int32_t reason);
// "Errors" of "RevStatus" (both made when absent; borrowed).
HxUtil::CCab GetErrors(HxUtil::CCab& cab);
HxUtil::CCab GetErrors(IChainLink& link);
void ResetErrors(HxUtil::CCab& cab);
void ResetErrors(IChainLink& link);
// "Status" 3 and a copy of error appended to "Errors".
void SetStatusAndErrors(HxUtil::CCab& cab, const HxUtil::CErr& error);
void SetStatusAndErrors(IChainLink& link, const HxUtil::CErr& error);
void SetStatusAndErrors(ICertChain& chain, const HxUtil::CErr& error);
void SetChainID(ICertChain& chain, const HxUtil::IConstText& id);
HxUtil::CText GetChainID(ICertChain& chain);

// The evidence lists of a graph (made when absent; borrowed) and their appenders.
HxUtil::CCab GetCerts(ICertGraph& graph);
HxUtil::CCab GetCRLResults(ICertGraph& graph);
HxUtil::CCab GetOCSPResults(ICertGraph& graph);
void AppendCert(HxUtil::CCab& cab, const HxUtil::IConstMem& der);
void AppendCRL(HxUtil::CCab& cab, const HxUtil::IConstMem& der);
void AppendOCSP(HxUtil::CCab& cab, const HxUtil::IConstMem& der);

// The link's certificate, owned by the caller: a CCert for "PKC", a CAttrCert otherwise.
HxCrypt::IBaseCert* GetLinkCertificate(const IChainLink& link);

HxCrypt::CAlgorithmID GetDigestAlgorithmID(const HxCrypt::COID& algorithm);
bool IsAcceptedDigestAlgorithm(const HxCrypt::COID& algorithm);

// Whether a equals b or lies below it: whole arcs are compared, so 1.2.840.114021.12 does not
// lie below 1.2.840.114021.1.
bool OIDTextContains(const HxCrypt::COID& a, const HxCrypt::COID& b);
bool HasPolicyContaining(const HxCrypt::IBaseCert& cert, const HxCrypt::COID& oid);

// Set up from "Orvane_ChainBuilder" "LogLevel" and "LogFilePath".
void ConfigureChainBuilderLogger(HxUtil::Logger& logger, const IPrefContext& prefs);
inline void IgnoreException(const void*) {}

} // namespace SPIUtils

// The process-wide PKI log, configured from prefs when it is made.
HxUtil::Logger& PKILog(const IPrefContext& prefs);
// The log if it has been made, else null.
HxUtil::Logger* PKILogIfMade();
// Deletes the log; the next use makes a new one.
void ResetPKILog();

} // namespace HxPKI
