// The members the plug-in adds to the host's signature-information objects ("SigInfo"):
// the signer's certificates, the signature value and the revocation evidence, read from the
// object's private data "signatureInfo" (a cabinet the validation filled).
#include "CHxCab.h"
#include "CaughtFailure.h"
#include "KsCertificate.h"
#include "KsMembers.h"
#include "KsStructure.h"
#include "SubPluginsHooks.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMaxListed = 199;

// The byte strings under "0", "1", ... up to the first missing one.
std::vector<HxUtil::CMemBlob> Binaries(const CHxCab& list) {
    std::vector<HxUtil::CMemBlob> out;
    for (int32_t i = 0; i < kMaxListed && list.HasKey(i); ++i) out.push_back(list.GetBinary(i));
    return out;
}

CKs::Val HexArray(const CKs::Context& ctx, const CHxCab& list) {
    std::vector<std::string> hex;
    for (const HxUtil::CMemBlob& b : Binaries(list)) hex.push_back(KsHex(b));
    return KsArrayFromStrings(ctx, hex);
}

CKs::Val RevocationInformation(const CKs::Context& ctx, const CHxCab& info) {
    CKs::Val rev = CKs::Val::NewOf(ctx, "RevocationInformation");
    if (!info.HasKey("revInfo")) return rev;
    CHxCab revInfo = info.GetCab("revInfo");
    for (const char* key : {"CRL", "OCSP"})
        if (revInfo.HasKey(key)) {
            CHxCab list = revInfo.GetCab(key);
            CKs::Property(rev, key) = HexArray(ctx, list);
        }
    if (revInfo.HasKey("revDebugInfo")) {
        CHxCab debug = revInfo.GetCab("revDebugInfo");
        CKs::Property(rev, "revDebugInfo") = KsCabToObject(ctx, debug, "revDebugInfo");
    }
    return rev;
}

extern "C" TarvKsBool16 SigInfoGetter(TarvKsObject object, const char* name, TarvKsVal result) {
    return KsMember(object, name, nullptr, [&]() -> TarvKsBool16 {
        CKs::ObjectRef o(object);
        bool revInfo = std::strcmp(name, "revInfo") == 0;
        auto* cab = static_cast<TarvCab>(o.GetPrivate("signatureInfo"));
        if (!cab) return RaiseKsError(object, name, nullptr, kTarvKsScriptUnavailable);
        CHxCab info = CHxCab::Borrow(cab);
        if (revInfo) {
            KsSet(result, RevocationInformation(o.Ctx(), info));
        } else if (std::strcmp(name, "sigValue") == 0) {
            KsSet(result, KsHex(info.GetBinary("sigValue")));
        } else {
            std::vector<HxCrypt::CCert> certs;
            if (info.HasKey("certificates")) {
                CHxCab list = info.GetCab("certificates");
                for (const HxUtil::CMemBlob& der : Binaries(list))
                    certs.emplace_back(der);
            }
            KsSet(result, KsArrayFromCerts(o.Ctx(), certs));
        }
        return KsSuccess;
    });
}

} // namespace

extern "C" void AddSigInfoMembers(TarvKsObject object, void*) {
    try {
        CKs::ObjectRef o(object);
        for (const char* p : {"certificates", "sigValue", "revInfo"})
            o.DefineGetter(p, &SigInfoGetter);
    } catch (...) {
        LogCaughtFailure("KsSigInfo", __LINE__, "defining the signature information getters");
    }
}
