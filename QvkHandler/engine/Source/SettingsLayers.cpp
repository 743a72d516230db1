#include "SettingsLayers.h"

#include "EngineInternal.h"

#include "CSubPluginPrefs.h"

#include <HxCrypt/Extensions/CertExtensionList.h>
#include <HxCrypt/Certificates/GeneralName.h>
#include <HxCrypt/Extensions/ValidationExtensions.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxPKI/Library.h>
#include <HxPKI/Providers/ProviderPrefs.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Text.h>

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <RizOre/State/CRizOreGlobal.h>

#include <functional>
#include <optional>

namespace QvkHandler {

namespace {

void Put(HxUtil::CCab& layer, const char* section,
         const std::function<void(HxUtil::CCab&)>& put) {
    HxUtil::CCab s = layer.KnownKey(section) ? layer.GetCab(section) : HxUtil::CCab();
    put(s);
    layer.PutCab(section, s);
}

// The default server's address as the preferences keep it, or empty.
std::string DefaultTimeStampURL() {
    CQvkHandlerPrefs prefs;
    // The settings hand over a copy: the wrapper frees it.
    const CHxCab tsp = CHxCab::Adopt(prefs.GetCab("HxPKI:Orvane_TSPProvider"));
    const char* url = !tsp.IsEmpty() && tsp.GetType("URL") == kTarvCabString ? tsp.GetString("URL")
                                                                              : nullptr;
    return url ? url : "";
}

// A server named for one signing gets the login stored for it: the list entry's of the same
// address, else the default server's when it is the default's address.  The default's user,
// password and lockbox entry never go to another server.
void PutTimeStampServer(HxUtil::CCab& layer, const std::string& url) {
    HxCrypt::ProviderPrefs::SetTSPURL(layer, url.c_str());
    const std::string lockbox = QvkHandlerUtils_GetTimeStampLockboxId(url);
    if (url == DefaultTimeStampURL()) {
        if (!lockbox.empty()) HxCrypt::ProviderPrefs::SetTSPLockboxId(layer, lockbox.c_str());
        return;
    }
    Put(layer, "Orvane_TSPProvider", [](HxUtil::CCab& s) {
        s.PutString("User", "");
        s.PutString("Password", "");
    });
    HxCrypt::ProviderPrefs::SetTSPLockboxId(layer, lockbox.c_str());
}

} // namespace

HxUtil::CCab QvkHandlerUtils_OfflineRevocationContext() {
    HxUtil::CCab layer;
    HxPKI::SetReqRevCheck(layer, HxPKI::kVerify, 1);
    HxCrypt::ProviderPrefs::SetOCSPGoOnline(layer, false);
    HxCrypt::ProviderPrefs::SetOCSPIgnoreValidityDates(layer, true);
    HxCrypt::ProviderPrefs::SetCRLGoOnline(layer, false);
    HxCrypt::ProviderPrefs::SetCRLIgnoreValidityDates(layer, true);
    return layer;
}

OrvaneRootRevInfoMaxCacheLifetimePrefContext QvkHandlerUtils_RootLifetimeContext(
    int32_t maxLifetime) {
    // The maker's root, unless one was set: the signature layer's built-in root certificate.
    if (MakerRootKeyIdentifier().Size() == 0) {
        const HxUtil::CMemBlob der = BuiltInRoot(0);
        if (der.Size() != 0)
            SetMakerRootKeyIdentifier(HxCrypt::CCert(der).getPublicKey().computeKeyIdentifier(
                HxCrypt::CAlgorithmID(HxCrypt::SHA1Params())));
    }
    return OrvaneRootRevInfoMaxCacheLifetimePrefContext(maxLifetime);
}

HxUtil::CCab QvkHandlerUtils_NoTimeStampContext() {
    HxUtil::CCab layer;
    HxCrypt::ProviderPrefs::SetTSPURL(layer, "");
    return layer;
}

namespace {
// The server the time-stamp extension names: the URI of its location (version, location,
// requiresAuth); a value that is a bare general name is taken as the location.  A location
// that is no URI, or a value that is neither, names no server.
std::string TimeStampServerOf(const HxUtil::CMemBlob& der) {
    std::optional<HxCrypt::CGeneralName> where;
    try {
        where = HxCrypt::CTimeStamp(der).getLocation();
    } catch (const HxUtil::CErr&) {
        try {
            where.emplace(der);
        } catch (const HxUtil::CErr&) {
            return "";
        }
    }
    if (where->type() != HxCrypt::CGeneralName::kURI) return "";
    return HxUtil::ToString(where->getURI()).c_str();
}
} // namespace

HxUtil::CCab QvkHandlerUtils_TimeStampContextFromCert(const HxCrypt::IBaseCert& cert) {
    HxUtil::CCab layer;
    HxCrypt::IExtensions& extensions = cert.getExtensions();
    bool applied = false, critical = false;
    auto server = extensions.find(HxCrypt::COID(HxCrypt::OIDRow::kTimeStampExtension));
    if (!(server == extensions.mutableEnd())) {
        const HxCrypt::ICodec* value = server->getValue();
        const std::string url = value ? TimeStampServerOf(HxCrypt::EncodeToBlob(*value)) : "";
        if (!url.empty()) PutTimeStampServer(layer, url);
        critical = server->isCritical();
        applied = true;
    }
    auto archive = extensions.find(HxCrypt::COID(HxCrypt::OIDRow::kArchiveRevInfoExtension));
    if (!(archive == extensions.mutableEnd())) {
        HxPKI::SetReqRevCheck(layer, HxPKI::kSign, 2);
        HxCrypt::ProviderPrefs::SetLTVIsEnabled(layer, true);
        critical = critical || archive->isCritical();
        applied = true;
    }
    // A flag the signing reads as a boolean: required when either extension is critical.
    if (applied) HxPKI::SetReqSigProp(layer, HxPKI::kSign, critical);
    return layer;
}

HxUtil::CCab QvkHandlerUtils_TimeStampContextFromText(const CHxCab& cab) {
    HxUtil::CCab layer;
    if (!cab.IsEmpty() && cab.HasKey("timeStamp"))
        PutTimeStampServer(layer, TextEntry(cab, "timeStamp"));
    return layer;
}

bool QvkHandlerUtils_HasTimeStampSpec(const CHxCab& cab) {
    if (cab.IsEmpty() || cab.GetType("timeStampspec") != kTarvCabCab) return false;
    CHxCab spec = cab.GetCab("timeStampspec");
    const bool has = spec.HasKey("url");
    return has;
}

HxUtil::CCab QvkHandlerUtils_TimeStampContextFromSpec(const CHxCab& cab) {
    HxUtil::CCab layer;
    bool applied = false, required = false;
    if (QvkHandlerUtils_HasTimeStampSpec(cab)) {
        CHxCab spec = cab.GetCab("timeStampspec");
        const std::string url = TextEntry(spec, "url");
        required = spec.GetInt("flags", 0) > 0;
        PutTimeStampServer(layer, url);
        applied = true;
    }
    if (!cab.IsEmpty() && cab.HasKey("shouldAddRevInfo")) {
        const bool add = cab.GetBool("shouldAddRevInfo", false);
        HxPKI::SetReqRevCheck(layer, HxPKI::kSign, add ? 2 : 0);
        HxCrypt::ProviderPrefs::SetLTVIsEnabled(layer, add);
        required = required || (cab.GetInt("flags", 0) & 0x20) != 0;
        applied = true;
    }
    if (applied) HxPKI::SetReqSigProp(layer, HxPKI::kSign, required);
    return layer;
}

std::string QvkHandlerUtils_GetTimeStampLockboxId(const std::string& url) {
    CQvkHandlerPrefs prefs;
    CHxCab servers = CHxCab::Adopt(prefs.GetCab("QvkHandler:TimeStampServers"));
    for (int32_t i = 0; !servers.IsEmpty() && i < servers.NumKeys(); ++i) {
        if (servers.GetType(i) != kTarvCabCab) continue;
        CHxCab entry = servers.GetCab(i);
        const bool match = TextEntry(entry, "Server") == url && entry.HasKey("LockboxId");
        const std::string id = match ? TextEntry(entry, "LockboxId") : std::string();
        if (match) return id;
    }
    return "";
}

} // namespace QvkHandler
