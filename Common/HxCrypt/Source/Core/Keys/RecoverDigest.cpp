/*
 * Opens an RSA signature with the public key and reads the DigestInfo inside, giving back its
 * digest or its digest algorithm. Each function opens the signature anew.
 */
#include <HxCrypt/Keys/PublicKey.h>

#include "BSafe/OperationGuard.h"
#include "CryptRows.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Keys/DigestInfo.h>
#include <HxCrypt/Algorithms/OID.h>

namespace HxCrypt {
namespace {

CDigestInfo RecoverDigestInfo(const HxUtil::IConstMem& signature, const CPublicKey& key) {
    // Checked ahead of publicKeyDecrypt(), whose own test for the same condition reports
    // 0x22000005 instead.
    BSafe::RequireLayer(key.getKeyAlgorithmOID().is(OIDRow::kRsaEncryption), 0x22000008, __LINE__);
    HxUtil::CMemBlob block = publicKeyDecrypt(key, signature);
    CDigestInfo info;
    BER::CDecoder reader(block);
    info.decode(reader, false);
    return info;
}

} // namespace

HxUtil::CMemBlob recoverDigest(const HxUtil::IConstMem& signature, const CPublicKey& key) {
    return RecoverDigestInfo(signature, key).digest();
}

CAlgorithmID recoverDigestAlgorithm(const HxUtil::IConstMem& signature, const CPublicKey& key) {
    return makeDigestAlgorithmID(RecoverDigestInfo(signature, key).algorithm());
}

} // namespace HxCrypt
