/*
 * Moves text, secrets and pointers between host cabinets and the engine's own types, raises errors
 * by string-table name, and remembers digital IDs in the preferences. A stored ID is not the
 * credential itself but a cabinet with its certificate's SHA-1 and its provider's ID; StoreID
 * writes that pair and StoredIDMatches compares it. DefaultKey and LastUsedKey turn a use into the
 * preference key that these functions take. The readers answer a missing entry with an empty value
 * instead of an error.
 */
#include "EngineInternal.h"

#include "CSubPluginPrefs.h"
#include "QvkHandlerGlobalPrefs.h"
#include "StringTable.h"

#include <RizOre/ByteRange.h>

#include <HxCrypt/DigestContext.h>
#include <HxCrypt/OIDRows.h>

#include <algorithm>
#include <cstring>

namespace QvkHandler {

std::string Utf8(const CHxText& text) {
    if (!text.Text() || text.IsEmpty()) return "";
    int32_t n = 0;
    const char* bytes = text.GetBytesRef(&n, 4);
    return bytes && n > 0 ? std::string(bytes, static_cast<size_t>(n)) : "";
}

std::string Utf8(const HxUtil::IConstText& text) {
    return Utf8(CHxText(text.GetText()));
}

std::string TextEntry(const CHxCab& cab, const char* key) {
    if (cab.IsEmpty() || !cab.HasKey(key)) return "";
    return Utf8(CHxText(cab.GetTextRef(key)));
}

std::string TextEntry(const CHxCab& cab, int32_t index) {
    if (cab.IsEmpty() || !cab.HasKey(index)) return "";
    return Utf8(CHxText(cab.GetTextRef(index)));
}

// Fills the SecretBytes directly, because going through TextEntry would leave another copy of the
// secret in a plain std::string. A missing entry, one that is not text and an empty text all give
// the same empty result.
osutil::SecretBytes SecretEntry(const CHxCab& cab, const char* key) {
    osutil::SecretBytes out;
    if (cab.IsEmpty() || !cab.HasKey(key) || cab.GetType(key) != kTarvCabText) return out;
    CHxText text(cab.GetTextRef(key));
    int32_t n = 0;
    const char* bytes = text.GetBytesRef(&n, 4);
    if (bytes && n > 0) out.Append(bytes, static_cast<size_t>(n));
    return out;
}

HxUtil::CText SecretText(const osutil::SecretBytes& secret) {
    osutil::SecretBytes terminated(secret);
    // The stored bytes carry no terminator, and CText is given only a pointer. The zero goes on a
    // copy, so the caller's secret keeps its length.
    terminated.push_back(0);
    return HxUtil::CText(reinterpret_cast<const char*>(terminated.data()));
}

// The destroy routine travels with the pointer: once a session is stored here, the cabinet deletes
// it and the caller must not.
void PutPointerEntry(TarvCab cab, const char* key, const char* typeName, void* pointer,
                     TarvCabDestroyProc destroy) {
    HX_HOST_CALL("QvkHandlerEngine",
                 HostEntry<TarvCabEntry::PutPointerProc>(gHxExtraHFT, TarvCabEntry::kPutPointer)(
                     cab, key, typeName, pointer, destroy));
}

void* GetPointerEntry(TarvCab cab, const char* key, const char* typeName) {
    return HX_HOST_CALL("QvkHandlerEngine",
                        HostEntry<TarvCabEntry::GetPointerProc>(gHxExtraHFT,
                                                                TarvCabEntry::kGetPointer)(
                            cab, key, typeName));
}

std::string ResourceText(const char* name) {
    const int32_t number = StringTableNumber(name);
    if (number < 0) return "";
    return Utf8(CHxText(static_cast<uint16_t>(number)));
}

// Never returns, so callers such as BeginSignSession rely on it to end the operation. The name's
// string-table number becomes the error's code.
void ThrowGeneral(const char* name, int32_t line) {
    throw general_error(static_cast<uint32_t>(StringTableNumber(name)), "QvkHandlerEngine", line);
}

HxUtil::CCab SPIConfiguration() {
    CQvkHandlerPrefs prefs;
    CHxCab host = CHxCab::Attach(QvkHandler_GetSPIPrefs(prefs));
    const HxUtil::CCab borrowed(host.Cab());
    // The result has to outlive prefs and host, which both end with this function.
    return HxUtil::CCab(borrowed); // a deep copy
}

const char* DefaultKey(int32_t use) {
    switch (use) {
    case kUseSign:
        return "QvkHandler:CredSign";
    case kUseEncrypt:
        return "QvkHandler:CredCrypt";
    case kUseCertify:
        return "QvkHandler:CredCertify";
    default:
        // An unknown use gives the empty key, on which the store, match and remove functions below
        // do nothing.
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
    CHxCab stored = CHxCab::Attach(prefs.GetCab(key));
    if (stored.IsEmpty() || !stored.HasKey("CertSHA1")) return {};
    return stored.GetBinary("CertSHA1");
}

bool StoredIDMatches(const char* key, const HxPKI::Credential& id) {
    if (!*key) return false;
    CQvkHandlerPrefs prefs;
    CHxCab stored = CHxCab::Attach(prefs.GetCab(key));
    if (stored.IsEmpty() || !stored.HasKey("CertSHA1")) return false;
    const HxUtil::CMemBlob want = stored.GetBinary("CertSHA1");
    const HxUtil::CMemBlob have = CertSHA1(id);
    // Sizes are compared first, so memcmp never reads past a shorter stored digest.
    if (want.Size() != have.Size() || std::memcmp(want.Data(), have.Data(), have.Size()) != 0)
        return false;
    // The same certificate offered by another provider is a different ID, so a digest match alone
    // is not enough.
    const char* provider = stored.GetString("CredProvider");
    return provider && std::strcmp(provider, id.GetProvider()->GetID()) == 0;
}

void StoreID(const char* key, const HxPKI::Credential& id) {
    if (!*key) return;
    CHxCab cab;
    cab.PutBinary("CertSHA1", CertSHA1(id));
    cab.PutString("CredProvider", id.GetProvider()->GetID());
    CQvkHandlerPrefs prefs;
    // The handle is taken before Detach, after which cab no longer holds the cabinet passed to
    // PutCab.
    TarvCab given = cab.Cab();
    cab.Detach();
    prefs.PutCab(key, given);
    prefs.Commit(true);
}

void RemoveStoredID(const char* key) {
    if (!*key) return;
    CQvkHandlerPrefs prefs;
    std::string name, cabinet;
    // Reads the cabinet around the entry and fills in the entry's name and that cabinet's own key;
    // the entry is removed there and the whole cabinet written back.
    CHxCab cab = CHxCab::Attach(prefs.ReadPrefCab(key, name, cabinet));
    if (!cab.HasKey(name.c_str())) return;
    cab.RemoveKey(name.c_str());
    prefs.WritePrefCab(cabinet, cab);
    prefs.Commit(true);
}

} // namespace QvkHandler
