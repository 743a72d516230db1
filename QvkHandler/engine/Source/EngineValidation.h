// What validation derives from a verification session for the signature layer: the signer's
// key-usage trouble, the chain that stands for the signer and its trust, the validation and
// signing times, and the digest's name.
#pragma once
#include "QvkHandler/EngineGlobal.h"

#include "CHxCab.h"
#include "CSubPluginPrefs.h"
#include "ValidationTimePolicy.h"

#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/Context.h>
#include <HxPKI/Sessions.h>

#include <TarvDateHFT.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QvkHandler {

// Whether the signer's certificate has a key usage that allows neither digitalSignature nor
// nonRepudiation.
bool SignerUsageRefused(const HxUtil::CMemBlob& signerCert);
// Called after path validation: for a refused signer, trouble bit 0x80 goes on the last link of
// every chain and on the chain, so that chain selection no longer takes it as path-valid.
void MarkSignerKeyUsage(HxPKI::Context& context, HxPKI::IDocVerSession* session);

// The chain that stands for the signer: the first of the path-valid, trusted and unrevoked
// chains, else of the path-valid and trusted, else of the trusted, else of all chains; the end
// of the graph's chains when it has none.
HxPKI::ChainIterator SignerChain(HxPKI::ICertGraph& graph);
// The trust flags of the trust anchor of that chain (0 when it has none), with those of
// QvkHandlerUtils_CheckTrustedAnchors.
uint32_t GraphTrustFlags(HxPKI::Context& context, HxPKI::ICertGraph& graph);
// The trusted identities' answer for each trusted chain of the graph (its certificates, the
// signer's first, checked for the first one), or-ed together; 0 without trusted chains.
int32_t QvkHandlerUtils_CheckTrustedAnchors(HxPKI::Context& context, HxPKI::ICertGraph& graph);
// Whether no record of the range carries the plug-in's own signature-property identifier.
bool QvkHandlerUtils_LacksPropertyOID(HxPKI::PropIterator first, const HxPKI::PropIterator& end);

// The time a validation is made at: now when the policy says the current time, the signing
// time when it says that time and the signature states one; else none (the verification
// chooses).
std::unique_ptr<HxUtil::CTime> QvkHandlerUtils_VerificationTimeSource(
    const TarvDateRec* signatureTime, const ValidationTimePolicy& when);
// Whether a host date record states a moment (a record left at the host's reference date, as a
// dictionary without /M gives, does not).
bool StatesTime(const TarvDateRec& record);
// The record's moment in seconds since the Unix epoch (its zone offset applied).
int64_t UnixSecondsOf(const TarvDateRec& record);
// "VerifyDate": the session's validation time; "Trusted_M" and "M": true and that time when it
// came from a time stamp, else false and the stated signing time (no "M" without one).  Times
// as PDF dates.
void PutValidationTimes(CHxCab& properties, const HxPKI::IDocVerSession& session,
                        const TarvDateRec* signingTime);
// Where the validation time came from ("VerifyTimeSource"): the current time, a verified
// time-stamp, the signing time the signature claims, or the time the document's validation
// data stores.
enum class TimeSource : int32_t { kCurrent = 0, kTimeStamp = 1, kClaimed = 2, kStored = 3 };
// A hook for the time fixed: a time-stamp that verified replaces a time the caller gave (the
// claimed signing time), as the session's time of kind 1.
void PreferTimeStampTime(HxPKI::Context& context, HxPKI::IDocVerSession* session);
// A hook after the signer's graph is built: the CRLs and OCSP responses of the document's
// validation data join the graph's evidence.
void AddDocumentEvidence(HxPKI::Context& context, HxPKI::IDocVerSession* session);
// Whether the session's time is a verified time-stamp's.
bool TimeIsProven(const HxPKI::IDocVerSession& session);
// Whether the session's graph reads revoked (a certificate of its chains revoked or on hold,
// for any reason), as the identity validity does.
bool SignerRevoked(HxPKI::IDocVerSession& session);
// Whether a validation at a proven time is to be made again at the current time: the overall
// state is 2 or 3, the graph has a trusted chain, none is trusted and unrevoked, and the
// session's time is a time-stamp's.
bool QvkHandlerUtils_NeedsTimeStampRevalidation(uint32_t overall, HxPKI::IDocVerSession& session);
// Whether the certificate's validity ended before now.
bool ExpiredNow(const HxUtil::CMemBlob& certificate);
// The time-stamp token's verdict: "TimeStampStatus" (0 valid, else not), "TimeStampTime" (PDF
// date) when valid, "TimeStampReason" when not; nothing when the signature carries none.  And
// "VerifyTimeSource".
void PutTimeStampVerdict(CHxCab& properties, const HxPKI::IDocVerSession& session,
                         TimeSource source);
// Why revocation information for a certificate of the signer's chain was refused: the rule
// the first refused OCSP answer failed and that of the first refused CRL of a link left
// undecided (from the signer up), joined by "; "; "" when none was.
std::string RevocationRefusal(HxPKI::ICertGraph& graph);
// The name of a digest algorithm as scripts know it ("SHA256"), else its dotted identifier.
std::string DigestAlgorithmName(const HxCrypt::CAlgorithmID& algorithm);

} // namespace QvkHandler
