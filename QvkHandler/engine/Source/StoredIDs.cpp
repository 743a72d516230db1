// The stored default and last-used digital IDs: their preference keys and the cabinets that
// name an ID by its certificate's SHA-1 and its provider.
#include "EngineInternal.h"

#include "CSubPluginPrefs.h"
#include "QvkHandlerGlobalPrefs.h"

#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/Algorithms/OIDRows.h>

#include <cstring>

namespace QvkHandler {

const char* DefaultKey(int32_t use) {
    switch (use) {
    case kUseSign:
        return "QvkHandler:CredSign";
    case kUseEncrypt:
        return "QvkHandler:CredCrypt";
    case kUseCertify:
        return "QvkHandler:CredCertify";
    default:
        return "";
    }
}

const char* LastUsedKey(int32_t use) {
    switch (use) {
    case kUseSign:
        return "QvkHandler:LastUsedCredSign";
    case kUseEncrypt:
        return "QvkHandler:LastUsedCredCrypt";
    case kUseCertify:
        return "QvkHandler:LastUsedCredCertify";
    default:
        return "";
    }
}

HxUtil::CMemBlob CertSHA1(const HxPKI::Credential& id) {
    HxCrypt::CDigestContext digest(HxCrypt::CAlgorithmID(HxCrypt::COID(HxCrypt::OIDRow::kSha1)));
    digest.update(id.GetCertificate().getEncoded());
    return digest.final();
}

HxUtil::CMemBlob StoredDigest(const char* key) {
    if (!*key) return {};
    CQvkHandlerPrefs prefs;
    CHxCab stored = CHxCab::Adopt(prefs.GetCab(key));
    if (stored.IsEmpty() || !stored.HasKey("CertSHA1")) return {};
    return stored.GetBinary("CertSHA1");
}

bool StoredIDMatches(const char* key, const HxPKI::Credential& id) {
    if (!*key) return false;
    CQvkHandlerPrefs prefs;
    CHxCab stored = CHxCab::Adopt(prefs.GetCab(key));
    if (stored.IsEmpty() || !stored.HasKey("CertSHA1")) return false;
    const HxUtil::CMemBlob want = stored.GetBinary("CertSHA1");
    const HxUtil::CMemBlob have = CertSHA1(id);
    if (want.Size() != have.Size() || std::memcmp(want.Data(), have.Data(), have.Size()) != 0)
        return false;
    const char* provider = stored.GetString("CredProvider");
    return provider && std::strcmp(provider, id.GetProvider()->GetID()) == 0;
}

void StoreID(const char* key, const HxPKI::Credential& id) {
    if (!*key) return;
    CHxCab cab;
    cab.PutBinary("CertSHA1", CertSHA1(id));
    cab.PutString("CredProvider", id.GetProvider()->GetID());
    CQvkHandlerPrefs prefs;
    TarvCab given = cab.Handover();
    prefs.PutCab(key, given);
    prefs.Commit(true);
}

void RemoveStoredID(const char* key) {
    if (!*key) return;
    CQvkHandlerPrefs prefs;
    std::string name, cabinet;
    CHxCab cab = CHxCab::Adopt(prefs.ReadPrefCab(key, name, cabinet));
    if (!cab.HasKey(name.c_str())) return;
    cab.RemoveKey(name.c_str());
    prefs.WritePrefCab(cabinet, cab);
    prefs.Commit(true);
}

} // namespace QvkHandler
