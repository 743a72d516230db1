// Provider preferences.
#include <HxPKI/Providers/ProviderPrefs.h>

#include <HxPKI/CertGraph.h>
#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/SPIUtils.h>

#include <HxUtil/Exception.h>

#include <memory>

namespace HxCrypt::ProviderPrefs {

namespace {
// Reads the provider settings of an IPrefContext through typed getters and writes a few of them
// into a CCab. Getters built by the macros pass a section, a key and, for numbers and flags, a
// default through Wrapped, which turns failures into kErrPrefs. The GetChain functions first load
// the certificates of one chain into the context, so that the plain getter they call then answers
// with that chain in place. Setters go through Put, which creates a missing section, and use the
// same section and key names as the getters.
constexpr const char* kCB = "Orvane_ChainBuilder";
constexpr const char* kTSP = "Orvane_TSPProvider";
constexpr const char* kOCSP = "Orvane_OCSPRevChecker";
constexpr const char* kCRL = "Orvane_CRLRevChecker";
constexpr const char* kLTV = "Orvane_LTVProvider";

// Runs one read and hands its result through unchanged. Failures carry the line passed in, so that
// an error points to the getter and not to this helper.
template <class Read> auto Wrapped(int line, Read&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const HxUtil::SimpleException& e) {
        // This one code leaves as the plain int 1. The CRL checker's loop has a catch (int) that
        // passes it on; wrapped in a chained exception, it would miss that handler.
        if (e.Code() == 0x10000014u) throw 1;
        HxUtil::ThrowChained(kErrPrefs, "ProviderPrefs", line, e);
    } catch (const HxUtil::ChainedException& e) {
        HxUtil::ThrowChained(kErrPrefs, "ProviderPrefs", line, e);
    } catch (...) {
        throw HxUtil::SimpleException(kErrPrefs, "ProviderPrefs", line);
    }
}

void Put(HxUtil::CCab& root, const char* section, const char* key, bool value) {
    // The empty section is put in only when there is none, so that other keys already stored in
    // the section are kept.
    if (!root.KnownKey(section)) root.PutCab(section, HxUtil::CCab());
    root.GetCab(section).PutBool(key, value);
}
// Without this overload a string argument would still compile, because a pointer converts to bool,
// and the preference would be stored as a flag.
void Put(HxUtil::CCab& root, const char* section, const char* key, const char* value) {
    if (!root.KnownKey(section)) root.PutCab(section, HxUtil::CCab());
    root.GetCab(section).PutString(key, value);
}
} // namespace

// __LINE__ expands to the line where the macro is used, so each getter reports its own line.
// Capturing p by reference is enough, as Wrapped calls the lambda before it returns.
#define HX_BOOL(Name, Section, Key, Def)                                                           \
    bool Name(const IPrefContext& p) {                                                             \
        return Wrapped(__LINE__, [&] { return p.GetBool(Section, Key, Def); });                    \
    }
#define HX_INT(Name, Section, Key, Def)                                                            \
    int32_t Name(const IPrefContext& p) {                                                          \
        return Wrapped(__LINE__, [&] { return p.GetInt(Section, Key, Def); });                     \
    }
#define HX_TEXT(Name, Section, Key)                                                                \
    Text Name(const IPrefContext& p) {                                                             \
        return Wrapped(__LINE__, [&] { return p.GetText(Section, Key); });                         \
    }

// The last argument is the default handed to the context with the read: GetTSPSize passes 4096,
// GetOCSPMaxClockSkew 5. Text getters have none. A section or key renamed here must be renamed in
// its setter too, where one exists.
HX_INT(GetChainBuilderLogLevel, kCB, "LogLevel", 0)
HX_TEXT(GetChainBuilderLogFilePath, kCB, "LogFilePath")
HX_BOOL(GetChainBuilderFollowURIsFromAIA, kCB, "FollowURIsFromAIA", false)
HX_TEXT(GetChainBuilderLDAP, kCB, "LDAP")
HX_BOOL(GetChainBuilderAllowCAToIssueAC, kCB, "AllowCAToIssueAC", false)
HX_BOOL(GetChainBuilderCheckCABasicConstraints, kCB, "CheckCABasicConstraints", true)
HX_TEXT(GetTSPURL, kTSP, "URL")
HX_TEXT(GetTSPUser, kTSP, "User")
HX_TEXT(GetTSPPassword, kTSP, "Password")
HX_TEXT(GetTSPLockboxId, kTSP, "LockboxId")
HX_INT(GetTSPReqRevCheck, kTSP, "ReqRevCheck", 1)
HX_INT(GetTSPSize, kTSP, "Size", 4096)
HX_BOOL(GetTSPUseExpiredTimestamps, kTSP, "UseExpiredTimestamps", true)
HX_TEXT(GetOCSPURL, kOCSP, "URL")
HX_INT(GetOCSPURLToConsult, kOCSP, "URLToConsult", 0)
HX_INT(GetOCSPMaxClockSkew, kOCSP, "MaxClockSkew", 5)
HX_INT(GetOCSPResponseFreshness, kOCSP, "ResponseFreshness", 525600)
HX_INT(GetOCSPReqRevCheck, kOCSP, "ReqRevCheck", 2)
HX_BOOL(GetOCSPIgnoreValidityDates, kOCSP, "IgnoreValidityDates", false)
HX_BOOL(GetOCSPRequireOCSPCertHash, kOCSP, "RequireOCSPCertHash", false)
HX_BOOL(GetOCSPAllowOCSPNoCheck, kOCSP, "AllowOCSPNoCheck", true)
HX_BOOL(GetOCSPSendNonce, kOCSP, "SendNonce", true)
HX_BOOL(GetOCSPSignRequest, kOCSP, "SignRequest", false)
HX_BOOL(GetOCSPGoOnline, kOCSP, "GoOnline", true)
HX_INT(GetCRLReqRevCheck, kCRL, "ReqRevCheck", 1)
HX_TEXT(GetCRLLDAP, kCRL, "LDAP")
HX_BOOL(GetCRLGoOnline, kCRL, "GoOnline", true)
HX_BOOL(GetCRLRequireAKI, kCRL, "RequireAKI", false)
HX_BOOL(GetCRLIgnoreValidityDates, kCRL, "IgnoreValidityDates", false)
HX_BOOL(GetLTVIsEnabled, kLTV, "IsEnabled", true)
HX_INT(GetLTVMaxRevInfoArchiveSize, kLTV, "MaxRevInfoArchiveSize", 1500)
HX_INT(GetLTVUseArchivedRevInfo, kLTV, "UseArchivedRevInfo", 2)
HX_INT(GetValidityModel, "Orvane_Validation", "ValidityModel", 0)
#undef HX_BOOL
#undef HX_INT
#undef HX_TEXT

bool GetTSPUseExpiredTimestampsDefault() {
    // The context is made for this one call, so certificates pushed into a caller's context play
    // no part in the answer.
    std::unique_ptr<HxPKI::PrefContextComposition> p(HxPKI::PrefContext::Create());
    return GetTSPUseExpiredTimestamps(*p);
}

COID GetOCSPSignCertOID(const IPrefContext& p) {
    return Wrapped(__LINE__, [&] {
        // A missing preference gives an empty COID and no error, while a failure of the conversion
        // below is turned into kErrPrefs by Wrapped.
        if (!p.HasPref(kOCSP, "SignCertOID")) return COID();
        return COID::fromDotted(p.GetText(kOCSP, "SignCertOID").c_str());
    });
}

bool GetCRLURLDPAlwaysConsult(const IPrefContext& p) {
    return Wrapped(__LINE__, [&] {
        if (!p.HasPref(kCRL, "URLDP")) return false;
        const HxUtil::CCab cab = p.GetCab(kCRL, "URLDP");
        // The type is tested before the read, so an AlwaysConsult stored as something other than a
        // bool counts as false and does not fail.
        return cab.KnownKey("AlwaysConsult") && cab.GetType("AlwaysConsult") == HxUtil::CCab::kBool
                   ? cab.GetBool("AlwaysConsult")
                   : false;
    });
}

Text GetCRLURLDPURL(const IPrefContext& p) {
    return Wrapped(__LINE__, [&] {
        if (!p.HasPref(kCRL, "URLDP")) return Text();
        const HxUtil::CCab cab = p.GetCab(kCRL, "URLDP");
        // Both results are spelled as Text because a lambda with no declared return type must
        // return one type throughout.
        return cab.KnownKey("URL") && cab.GetType("URL") == HxUtil::CCab::kString
                   ? Text(cab.GetString("URL"))
                   : Text();
    });
}

// Maps the numeric form of the preference to a digest by OID: 0 is MD5, 1 SHA-1, 2 SHA-256.
// Another code, such as 3, throws and does not fall back to a default.
CAlgorithmID HashAlgoFromCode(int32_t code) {
    switch (code) {
    case 0:
        return HxPKI::SPIUtils::GetDigestAlgorithmID(COID::fromDotted("1.2.840.113549.2.5"));
    case 1:
        return HxPKI::SPIUtils::GetDigestAlgorithmID(COID::fromDotted("1.3.14.3.2.26"));
    case 2:
        return HxPKI::SPIUtils::GetDigestAlgorithmID(COID::fromDotted("2.16.840.1.101.3.4.2.1"));
    default:
        throw HxUtil::SimpleException(HxPKI::kErrUnknownDigest, "ProviderPrefs", __LINE__);
    }
}

CAlgorithmID GetTSPHashAlgo(const IPrefContext& p) {
    Text text;
    // The preference can be a dotted OID or a number. A failed read as text counts as no text, and
    // the numeric form is tried next.
    try {
        text = p.GetText(kTSP, "HashAlgo");
    } catch (...) {
        text.clear();
    }
    if (!text.empty()) return HxPKI::SPIUtils::GetDigestAlgorithmID(COID::fromDotted(text.c_str()));
    // With no number stored the default 1 selects SHA-1. Wrapped is not used here, so
    // kErrUnknownDigest reaches the caller as it is.
    return HashAlgoFromCode(p.GetInt(kTSP, "HashAlgo", 1));
}

void ApplyChainCertPrefs(IPrefContext& p, HxPKI::LinkIterator begin, HxPKI::LinkIterator end) {
    // Certificates left from an earlier chain must go first, or they would stay in the context
    // beside those of this chain.
    p.ResetCertificates();
    for (HxPKI::LinkIterator it = begin; !(it == end); ++it) {
        std::unique_ptr<IBaseCert> cert(HxPKI::SPIUtils::GetLinkCertificate(*it));
        p.PushCertificate(*cert);
    }
}

IPrefContext& GetChainPref(IPrefContext& p, HxPKI::ICertGraph& graph) {
    // Prefers the first trusted chain and falls back to the first chain of the graph. With no
    // chain at all p is returned untouched, including certificates pushed earlier.
    HxPKI::ChainIterator chain = HxPKI::GetTrustedChains(graph);
    if (chain == HxPKI::GetTrustedChainsEnd(graph)) chain = graph.ChainsBegin();
    if (chain == graph.ChainsEnd()) return p;
    ApplyChainCertPrefs(p, chain->LinksBegin(), chain->LinksEnd());
    return p;
}

IPrefContext& GetSignerPref(IPrefContext& p, HxPKI::ICertGraph* graph) {
    return graph ? GetChainPref(p, *graph) : p;
}

// The chain's certificates stay in p after the call, so later reads through the same context see
// them as well. The other GetChain getters behave alike.
Text GetChainTSPURL(IPrefContext& p, HxPKI::ICertGraph& g) {
    return GetTSPURL(GetChainPref(p, g));
}
int32_t GetChainTSPSize(IPrefContext& p, HxPKI::ICertGraph& g) {
    return GetTSPSize(GetChainPref(p, g));
}
bool GetChainLTVIsEnabled(IPrefContext& p, HxPKI::ICertGraph& g) {
    return GetLTVIsEnabled(GetChainPref(p, g));
}
int32_t GetChainLTVMaxRevInfoArchiveSize(IPrefContext& p, HxPKI::ICertGraph& g) {
    return GetLTVMaxRevInfoArchiveSize(GetChainPref(p, g));
}
int32_t GetChainLTVUseArchivedRevInfo(IPrefContext& p, HxPKI::ICertGraph& g) {
    return GetLTVUseArchivedRevInfo(GetChainPref(p, g));
}

void SetLTVIsEnabled(HxUtil::CCab& r, bool v) {
    Put(r, kLTV, "IsEnabled", v);
}
void SetCRLIgnoreValidityDates(HxUtil::CCab& r, bool v) {
    Put(r, kCRL, "IgnoreValidityDates", v);
}
void SetCRLGoOnline(HxUtil::CCab& r, bool v) {
    Put(r, kCRL, "GoOnline", v);
}
void SetOCSPIgnoreValidityDates(HxUtil::CCab& r, bool v) {
    Put(r, kOCSP, "IgnoreValidityDates", v);
}
void SetOCSPGoOnline(HxUtil::CCab& r, bool v) {
    Put(r, kOCSP, "GoOnline", v);
}
void SetTSPLockboxId(HxUtil::CCab& r, const char* v) {
    Put(r, kTSP, "LockboxId", v);
}
void SetTSPURL(HxUtil::CCab& r, const char* v) {
    Put(r, kTSP, "URL", v);
}

} // namespace HxCrypt::ProviderPrefs
