// The protector of stored assertions: AES-256-CBC under a key of the user's own in the
// password lockbox, found again by its record's user name.
#include "SubPluginsRoaming.h"

#include "CHxText.h"
#include "PluginUtilsLockbox.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Algorithms/SymmetricCipher.h>
#include <HxCrypt/Keys/SymmetricKey.h>

#include <memory>
#include <string>
#include <HxUtil/SecretBlob.h>

const char* const LockboxSAMLProtector::kKeyRecordName = "9E4C99D3-D35F-4d18-9AB6-30A45B3F5049";

namespace {

// The key of the lockbox record; with create, a new one is made and saved when there is no
// record.  False when the protector declines.
bool LockboxKey(bool create, HxCrypt::CSymmetricKey& key) {
    if (!IsPasswordSavingAllowed()) return false;
    CPasswordLockbox& lockbox = GetPasswordLockbox();
    const CHxText user(LockboxSAMLProtector::kKeyRecordName, TextEncoding::PDFText);
    std::unique_ptr<LockboxIdIterator> it(lockbox.BeginIds(user)), end(lockbox.EndIds(user));
    if (!it->Equals(end.get())) {
        CHxText stored;
        HxCrypt::CSecData secret;
        if (!lockbox.GetEntry(it->Get(), stored, secret)) return false;
        HxUtil::CMemBlob bytes = secret.getData();
        key = HxCrypt::CSymmetricKey(bytes);
        HxUtil::DropSecret(bytes);
        return true;
    }
    if (!create) return false;
    key = HxCrypt::makeSymmetricKey(HxCrypt::COID(HxCrypt::OIDRow::kAes256CBC), 32);
    std::string id;
    lockbox.AddEntry(id, user, key.secret());
    return true;
}

} // namespace

void LockboxSAMLProtector::Encrypt(const HxUtil::IConstMem& plain, HxUtil::CMemBlob& cipher, HxUtil::CMemBlob& iv) {
    const HxCrypt::AES256CBCParams params;
    HxCrypt::CSymmetricKey key;
    if (!LockboxKey(true, key)) return;
    cipher = HxCrypt::encryptData(HxCrypt::CAlgorithmID(params), key, plain);
    iv = HxUtil::CMemBlob(params.iv());
}

HxUtil::CMemBlob LockboxSAMLProtector::Decrypt(const HxUtil::IConstMem& cipher, const HxUtil::IConstMem& iv) {
    if (!IsPasswordSavingAllowed()) return HxUtil::CMemBlob();
    const HxCrypt::AES256CBCParams params(iv, true);
    HxCrypt::CSymmetricKey key;
    if (!LockboxKey(false, key)) return HxUtil::CMemBlob();
    return HxCrypt::decryptData(HxCrypt::CAlgorithmID(params), key, cipher);
}
