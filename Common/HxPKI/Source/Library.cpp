// Start-up and shut-down, the transport table, request preferences and unique identifiers.
#include <HxPKI/Library.h>
#include <HxPKI/SPIUtils.h>
#include <HxPKI/Providers/ProviderPrefs.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/SPI.h>
#include <HxPKI/SigFactory.h>

#include "Internal.h"

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/Random.h>
#include <HxUtil/CabPath.h>
#include <HxUtil/DataSource.h>

#include <cctype>
#include <utility>

namespace HxPKI {
namespace {

using TransportKey = std::pair<HxUtil::STLBasicString, HxUtil::STLBasicString>;
// The scheme and kind as registered, and the factory.
struct TransportEntry {
    // The table is keyed by the lower-cased pair, so lookups ignore case; these keep the
    // registered spelling, which CreateTransport passes to the factory.
    HxUtil::STLBasicString scheme, kind;
    TransportFactory factory;
};
using TransportTable = HxUtil::STLMap<TransportKey, TransportEntry>;

// Owned here and null outside the span from Initialize to Terminate; registration and lookup both
// test it.
TransportTable* gTransports = nullptr;
bool gInitialized = false;

// Null reads as empty text. The cast to unsigned char is needed because tolower is undefined for
// negative char values.
HxUtil::STLBasicString Lowered(const char* text) {
    HxUtil::STLBasicString out(text ? text : "");
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// For kSign and "ReqRevCheck" the key is "Sign:ReqRevCheck", looked up in the section "HxPKI".
HxUtil::STLBasicString FlagKey(Operation operation, const char* flag) {
    return HxUtil::STLBasicString(OperationText(operation)) + ":" + flag;
}

// Anything but kSign gets the verification flag, so callers admit only kSign and kVerify
// beforehand.
const char* SigPropFlag(Operation operation) {
    return operation == kSign ? "ReqSigPropRetrieval" : "ReqSigPropVerification";
}

// The cabinet "HxPKI" -> operation of cab, made when absent, and the flag's key in it.
HxUtil::CCab FlagHolder(HxUtil::CCab& cab, Operation operation, const char* flag,
                        HxUtil::STLBasicString& leaf) {
    return HxUtil::MakeKeyHolder(cab, ("HxPKI:" + FlagKey(operation, flag)).c_str(), leaf);
}

} // namespace

void Initialize() {
    SPIRegistry::Create();
    SigFactory::Initialize();
    // A repeated call keeps the existing table and its registrations.
    if (!gTransports) gTransports = HxUtil::HostNew<TransportTable>();
    gInitialized = true;
}

void Terminate() {
    ResetPKILog();
    SPIRegistry::Destroy();
    SigFactory::Terminate();
    // The pointer is cleared along with the table, so a later CreateTransport throws
    // kErrNoTransport and a later Initialize builds an empty table.
    HxUtil::Destroy(std::exchange(gTransports, nullptr));
    gInitialized = false;
}

bool IsInitialized() {
    return gInitialized;
}

void ContextNotify(Context&) {}

void RegisterTransport(const char* scheme, const char* kind, TransportFactory factory) {
    if (!gTransports) Throw(kErrInternal, "CTransport", __LINE__);
    // emplace leaves an existing entry alone: the first registration of a scheme and kind wins,
    // and a second one differing only in case is ignored.
    gTransports->emplace(TransportKey(Lowered(scheme), Lowered(kind)),
                         TransportEntry{scheme ? scheme : "", kind ? kind : "", factory});
}

ITransport* CreateTransport(const char* scheme, const char* kind) {
    if (gTransports) {
        auto it = gTransports->find(TransportKey(Lowered(scheme), Lowered(kind)));
        // An entry registered with a null factory counts as no transport.
        if (it != gTransports->end() && it->second.factory)
            return it->second.factory(it->second.scheme.c_str(), it->second.kind.c_str());
    }
    Throw(kErrNoTransport, "CTransport", __LINE__);
}

const char* OperationText(Operation operation) {
    switch (operation) {
    case kSign:
        return "Sign";
    case kVerify:
        return "Verify";
    case kEncrypt:
        return "Encrypt";
    case kDecrypt:
        return "Decrypt";
    }
    Throw(kErrInternal, "HxPKI", __LINE__);
}

int32_t GetReqRevCheck(Operation operation, const IPrefContext& prefs) {
    // Without a preference, signing and verifying ask for level 2, encrypting and decrypting for
    // 0.
    const int32_t def = operation == kSign || operation == kVerify ? 2 : 0;
    return prefs.GetInt("HxPKI", FlagKey(operation, "ReqRevCheck").c_str(), def);
}

bool GetReqSigProp(Operation operation, const IPrefContext& prefs) {
    if (operation != kSign && operation != kVerify) return false;
    return prefs.GetBool("HxPKI", FlagKey(operation, SigPropFlag(operation)).c_str(), false);
}

bool GetRevCheckTrust(const IPrefContext& prefs) {
    const char* key = "Verify:RevCheckTrust";
    // A boolean reads the same whatever the default; anything else is read as an integer.
    const bool asFalse = prefs.GetBool("HxPKI", key, false);
    // A stored false gives false twice and is returned. A stored integer 0 gives false, then true,
    // so the two reads differ and the integer decides.
    if (asFalse == prefs.GetBool("HxPKI", key, true)) return asFalse;
    // Here 0 means false and any other integer true; when the key is absent the default 1 makes
    // the answer true.
    return prefs.GetInt("HxPKI", key, 1) != 0;
}

HxUtil::CCab& SetReqRevCheck(HxUtil::CCab& cab, Operation operation, int32_t level) {
    HxUtil::STLBasicString leaf;
    // FlagHolder fills leaf before PutInt's arguments are evaluated, an order C++17 guarantees for
    // a call on a returned object.
    FlagHolder(cab, operation, "ReqRevCheck", leaf).PutInt(leaf, level);
    return cab;
}

HxUtil::CCab& SetReqSigProp(HxUtil::CCab& cab, Operation operation, bool flag) {
    // Unlike GetReqSigProp, which answers false for the other operations, the setter refuses them.
    if (operation != kSign && operation != kVerify) Throw(kErrInternal, "HxPKI", __LINE__);
    HxUtil::STLBasicString leaf;
    FlagHolder(cab, operation, SigPropFlag(operation), leaf).PutBool(leaf, flag);
    return cab;
}

HxUtil::CText NewUniqueID() {
    uint8_t seed[8];
    // Eight generated bytes are digested to 16, which HexText writes as 32 digits.
    HxCrypt::generateIdentifierBytes(seed, sizeof seed);
    HxUtil::CDataSource source(HxUtil::CConstMem(seed, sizeof seed));
    const HxUtil::CMemBlob md5 =
        HxCrypt::digest(HxCrypt::CAlgorithmID(HxCrypt::MD5Params()), source);
    return HxUtil::CText(HexText(md5));
}

HxUtil::CCab MakeTimeStampVerifyPrefs(const IPrefContext& prefs) {
    HxUtil::CCab cab;
    SetReqRevCheck(cab, kVerify, HxCrypt::ProviderPrefs::GetTSPReqRevCheck(prefs));
    // Written out although false is also the default, so that this cabinet answers the key itself
    // when it is asked ahead of other preferences.
    SetReqSigProp(cab, kVerify, false);
    return cab;
}

} // namespace HxPKI
