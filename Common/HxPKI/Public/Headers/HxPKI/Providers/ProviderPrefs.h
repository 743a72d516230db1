// The typed preferences of the providers, one getter per key with its type and default, read
// through a preference context; a few setters write straight into a cabinet of provider
// cabinets.  Getters turn the user's cancel into the integer exception 1 and any other failure
// into 0x30000409.
#pragma once
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxPKI/SPI.h>
#include <HxUtil/Allocator.h>
#include <HxUtil/Cab.h>

#include <cstdint>

namespace HxPKI {
class ICertGraph;
class IPrefContext;
} // namespace HxPKI

namespace HxCrypt::ProviderPrefs {

using HxPKI::IPrefContext;
using Text = HxUtil::STLBasicString;

constexpr uint32_t kErrPrefs = 0x30000409u;

int32_t GetChainBuilderLogLevel(const IPrefContext& p);
Text GetChainBuilderLogFilePath(const IPrefContext& p);
bool GetChainBuilderFollowURIsFromAIA(const IPrefContext& p);
Text GetChainBuilderLDAP(const IPrefContext& p);
bool GetChainBuilderAllowCAToIssueAC(const IPrefContext& p);
bool GetChainBuilderCheckCABasicConstraints(const IPrefContext& p);
Text GetTSPURL(const IPrefContext& p);
Text GetTSPUser(const IPrefContext& p);
Text GetTSPPassword(const IPrefContext& p);
Text GetTSPLockboxId(const IPrefContext& p);
int32_t GetTSPReqRevCheck(const IPrefContext& p);
int32_t GetTSPSize(const IPrefContext& p);
bool GetTSPUseExpiredTimestamps(const IPrefContext& p);
bool GetTSPUseExpiredTimestampsDefault();
CAlgorithmID GetTSPHashAlgo(const IPrefContext& p);
CAlgorithmID HashAlgoFromCode(int32_t code);
Text GetOCSPURL(const IPrefContext& p);
int32_t GetOCSPURLToConsult(const IPrefContext& p);
int32_t GetOCSPMaxClockSkew(const IPrefContext& p);
int32_t GetOCSPResponseFreshness(const IPrefContext& p);
int32_t GetOCSPReqRevCheck(const IPrefContext& p);
bool GetOCSPIgnoreValidityDates(const IPrefContext& p);
bool GetOCSPRequireOCSPCertHash(const IPrefContext& p);
bool GetOCSPAllowOCSPNoCheck(const IPrefContext& p);
bool GetOCSPSendNonce(const IPrefContext& p);
bool GetOCSPSignRequest(const IPrefContext& p);
bool GetOCSPGoOnline(const IPrefContext& p);
COID GetOCSPSignCertOID(const IPrefContext& p);
int32_t GetCRLReqRevCheck(const IPrefContext& p);
Text GetCRLLDAP(const IPrefContext& p);
bool GetCRLGoOnline(const IPrefContext& p);
bool GetCRLRequireAKI(const IPrefContext& p);
bool GetCRLIgnoreValidityDates(const IPrefContext& p);
bool GetCRLURLDPAlwaysConsult(const IPrefContext& p);
Text GetCRLURLDPURL(const IPrefContext& p);
bool GetLTVIsEnabled(const IPrefContext& p);
int32_t GetLTVMaxRevInfoArchiveSize(const IPrefContext& p);
int32_t GetLTVUseArchivedRevInfo(const IPrefContext& p);
int32_t GetValidityModel(const IPrefContext& p);

// Replaces the certificates of p with those of the links, in order.
void ApplyChainCertPrefs(IPrefContext& p, HxPKI::LinkIterator begin, HxPKI::LinkIterator end);
// Pushes the certificates of the graph's first trusted chain (else its first chain) into p.
IPrefContext& GetChainPref(IPrefContext& p, HxPKI::ICertGraph& graph);
// The same for a signer that may have no graph (then p itself).
IPrefContext& GetSignerPref(IPrefContext& p, HxPKI::ICertGraph* graph);
Text GetChainTSPURL(IPrefContext& p, HxPKI::ICertGraph& graph);
int32_t GetChainTSPSize(IPrefContext& p, HxPKI::ICertGraph& graph);
bool GetChainLTVIsEnabled(IPrefContext& p, HxPKI::ICertGraph& graph);
int32_t GetChainLTVMaxRevInfoArchiveSize(IPrefContext& p, HxPKI::ICertGraph& graph);
int32_t GetChainLTVUseArchivedRevInfo(IPrefContext& p, HxPKI::ICertGraph& graph);

void SetLTVIsEnabled(HxUtil::CCab& root, bool value);
void SetCRLIgnoreValidityDates(HxUtil::CCab& root, bool value);
void SetCRLGoOnline(HxUtil::CCab& root, bool value);
void SetOCSPIgnoreValidityDates(HxUtil::CCab& root, bool value);
void SetOCSPGoOnline(HxUtil::CCab& root, bool value);
void SetTSPLockboxId(HxUtil::CCab& root, const char* value);
void SetTSPURL(HxUtil::CCab& root, const char* value);

} // namespace HxCrypt::ProviderPrefs
