#include "CCredStore.h"

#include "AggHost.h"
#include "CaughtFailure.h"
#include "CHxText.h"
#include "HostedServicesPrefs.h"
#include "TessaryCrypto.h"
#include "TextBytes.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/Base.h>
#include <HxUtil/ConstMem.h>
#include <HxUtil/Encoding.h>

#include <TarvPrefsHFT.h>
#include <TarvTessaryCrypto.h>

#include <cstring>
#include <string>

namespace {

namespace T = TarvTessaryCrypto;

// Fixed for all versions: stored accounts are found by keys made with it.
constexpr const char kSalt[] = "hS4!qT8#vW2$kZ6%nB1&rC5*mX9@jY";
static_assert(sizeof(kSalt) == 31);

constexpr const char* kSection = "HostedServices";
constexpr char kSecretMark = '=';

CCredStore* gStore = nullptr;

TarvHFT Table() {
    TarvHFT t = TessaryCryptoTable();
    if (!t) return nullptr;
    const uint32_t valid = CAgg::host::Call<TarvSupport::HFTIsValidProc>(gTarvSupportHFT,
                                                                         TarvSupport::kHFTIsValid, t);
    return valid ? t : nullptr;
}

char* HostCopy(const char* bytes, size_t length) {
    auto* out = static_cast<char*>(HxUtil::HostCalloc(length + 1, 1));
    std::memcpy(out, bytes, length);
    return out;
}

} // namespace

const char* CCredStore::Salt() {
    return kSalt;
}

CCredStore& GetCredStore() {
    if (!gStore) gStore = new CCredStore();
    return *gStore;
}

void ReleaseCredStore() {
    CCredStore* store = gStore;
    gStore = nullptr;
    delete store;
}

CCredStore::CCredStore() {
    accounts_.AsStringMap();
    TarvHFT table = Table();
    if (!table || !TarvEntry<T::CanSavePasswordsProc>(table, T::kCanSavePasswords)()) return;
    TarvCab cab = CAgg::host::Call<TarvPrefsView::GetPrefsCabProc>(gTarvViewHFT, TarvPrefsView::kGetPrefsCab,
                                                                 kSection, kPrefMeetingInfo);
    if (cab) {
        try {
            CAgg::CValue::FromCab(accounts_, cab);
        } catch (...) {
            CAgg::host::Call<TarvCabEntry::DestroyProc>(gHxExtraHFT, TarvCabEntry::kDestroy, cab);
            throw;
        }
        CAgg::host::Call<TarvCabEntry::DestroyProc>(gHxExtraHFT, TarvCabEntry::kDestroy, cab);
        accounts_.ConvertTo(CAgg::kStringMap);
    }
    loaded_ = 1;
}

CCredStore::~CCredStore() {
    try {
        if (loaded_) Persist();
    } catch (...) {
        // The accounts written after each Store are already in the preferences.
        LogCaughtFailure(kSection, __LINE__, "storing the accounts");
    }
    try {
        accounts_.Clear();
    } catch (...) {
        LogCaughtFailure(kSection, __LINE__, "clearing the accounts");
    }
}

void CCredStore::Persist() {
    TarvCab cab = CAgg::CValue::ToCab(accounts_);
    CAgg::host::Call<TarvPrefsUI::SetPrefsCabProc>(gTarvViewUserInterfaceHFT, TarvPrefsUI::kSetPrefsCab, kSection,
                                                   kPrefMeetingInfo, cab);
    CAgg::host::Call<TarvPrefsUI::CommitProc>(gTarvViewUserInterfaceHFT, TarvPrefsUI::kCommit, kSection);
}

miEStr* CCredStore::HashKey(const miEStr* text) {
    const char* bytes = text ? miEStrGetBuffer(text) : nullptr;
    const uint32_t length = bytes ? static_cast<uint32_t>(miEStrGetLength(text)) : 0;
    HxCrypt::CDigestContext md5(HxCrypt::CAlgorithmID(HxCrypt::COID(HxCrypt::OIDRow::kMd5)));
    md5.update(HxUtil::CConstMem(bytes, length));
    HxUtil::CMemBlob digest = md5.final();
    HxUtil::CMemBlob b64 = HxUtil::EncodeBase64(digest);
    std::string key(reinterpret_cast<const char*>(b64.Data()), b64.Size());
    return miEStrNew(key.c_str(), kEStrAuto);
}

miEStr* CCredStore::MakeAccountKey(const char* account, const char* salt) {
    if (!salt) return miEStrNew("", kEStrPDFDoc);
    miEStrHolder text;
    text.value = miEStrNew("", kEStrPlatform);
    // A UTF-16 account makes the text UTF-16: the rest is converted to it.
    if (account) miEStrHolderAppendString(text, account);
    miEStrHolderAppendString(text, "@@");
    miEStrHolderAppendString(text, salt);
    return HashKey(text.value);
}

void CCredStore::Store(const char* account, const char* login, const char* password) {
    if (!loaded_) return;
    TarvHFT table = Table();
    if (!table) return;
    miEStrHolder key;
    key.value = MakeAccountKey(account, kSalt);
    std::string nameBytes = std::string(CAgg::CValue::StringTextOrEmpty(key.value)) + ":" + (login ? login : "");
    // Made from bytes and a length: no entry that logs its string arguments sees them.
    CHxText name(nameBytes.data(), static_cast<int32_t>(nameBytes.size()),
                 TextEncoding::Viewer8Bit);
    // The secret goes behind a mark, so that an empty password is kept too (the lockbox takes
    // no empty secret).
    std::string marked = std::string(1, kSecretMark) + (password ? password : "");
    CHxText secret(marked.data(), static_cast<int32_t>(marked.size()), TextEncoding::Viewer8Bit);
    Wipe(marked);
    char* id = nullptr;
    const TarvBool32 saved = TarvEntry<T::SavePasswordProc>(table, T::kSavePassword)(name.Text(), secret.Text(), &id);
    secret.Release(true);
    if (!saved || !id) {
        if (id) HxUtil::HostFree(id);
        return;
    }
    CAgg::CValue& entry = accounts_.MapEntry(key.value);
    // The record it replaces goes from the lockbox.
    if (entry.GetType() == CAgg::kString) {
        const char* old = CAgg::CValue::StringTextOrEmpty(entry.AsString());
        if (*old && std::strcmp(old, id) != 0)
            TarvEntry<T::RemoveSavedPasswordProc>(table, T::kRemoveSavedPassword)(old);
    }
    entry.SetString(id, kEStrAuto);
    Wipe(nameBytes);
    HxUtil::HostFree(id);
    Persist(); // a viewer that ends without unloading keeps the account
}

int32_t CCredStore::Load(const char* account, char** login, char** password) {
    if (!loaded_) return 0;
    *login = nullptr;
    *password = nullptr;
    TarvHFT table = Table();
    if (!table) return 0;
    miEStrHolder key;
    key.value = MakeAccountKey(account, kSalt);
    CAgg::StringMap& map = accounts_.AsStringMap();
    auto found = map.find(HostedValueKey(key.value));
    if (found == map.end() || found->second.GetType() != CAgg::kString) return 0;
    const char* id = CAgg::CValue::StringTextOrEmpty(found->second.AsString());
    if (!*id) return 0;
    CHxText name, secret;
    if (!TarvEntry<T::GetSavedPasswordProc>(table, T::kGetSavedPassword)(id, name.Text(), secret.Text()))
        return 0;
    std::string nameBytes = TextBytes(name, TextEncoding::Viewer8Bit);
    const std::string keyText = CAgg::CValue::StringTextOrEmpty(key.value);
    if (keyText.empty() || nameBytes.size() <= keyText.size() || nameBytes.compare(0, keyText.size(), keyText) != 0 ||
        nameBytes[keyText.size()] != ':') {
        secret.Release(true);
        return 0; // an entry copied under another key yields nothing
    }
    std::string secretBytes = TextBytes(secret, TextEncoding::Viewer8Bit);
    secret.Release(true);
    if (secretBytes.empty() || secretBytes[0] != kSecretMark) {
        Wipe(secretBytes);
        return 0;
    }
    secretBytes.erase(0, 1);
    *login = HostCopy(nameBytes.data() + keyText.size() + 1, nameBytes.size() - keyText.size() - 1);
    *password = HostCopy(secretBytes.data(), secretBytes.size());
    Wipe(secretBytes);
    return 1;
}

void CCredStore::FreeLoaded(char* bytes) {
    if (!bytes) return;
    std::memset(bytes, 0, std::strlen(bytes));
    HxUtil::HostFree(bytes);
}
