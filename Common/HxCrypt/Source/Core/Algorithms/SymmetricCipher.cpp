#include <HxCrypt/Algorithms/SymmetricCipher.h>

#include "BSafe/OperationGuard.h"
#include "BlobWipe.h"
#include "CipherParameters.h"
#include "CipherRun.h"
#include "CipherTable.h"
#include "CryptRows.h"
#include "PBKDF1.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/Random.h>

#include <cstring>

namespace HxCrypt {

using namespace BSafe;

namespace {

// The plain key bytes of a key, in a buffer wiped when it goes.
SecureBuffer KeyBytes(const CSymmetricKey& key) {
    HxUtil::CMemBlob plain = key.getData();
    SecureBuffer bytes(static_cast<const uint8_t*>(plain.Data()), plain.Size());
    WipeBlob(plain);
    return bytes;
}

CipherSetup SetUp(const CipherRow& row, const CAlgorithmID& algorithm, const CSymmetricKey& key) {
    CipherSetup setup{row.cipher, {}, {}, 0};
    if (row.kind == CipherKind::PasswordPBE) {
        PBEParameters pbe = ReadPBEParameters(algorithm, true);
        SecureBuffer password = KeyBytes(key);
        SecureBuffer derived =
            DerivePBKDF1(row.pbeDigestRow, HxUtil::CConstMem(password.data(), password.size()),
                         pbe.salt, pbe.iterations);
        setup.key = SecureBuffer(derived.data(), 8);
        setup.iv = HxUtil::CMemBlob(derived.data() + 8, 8);
        if (row.cipher == KitCipherType::RC2_CBC) setup.rc2EffectiveBits = 64;
        return setup;
    }
    setup.key = KeyBytes(key);
    if (row.cipher == KitCipherType::RC2_CBC) {
        RC2Parameters rc2 = ReadRC2Parameters(algorithm);
        setup.iv = rc2.iv;
        setup.rc2EffectiveBits = rc2.effectiveKeyBits;
    } else if (row.cipher != KitCipherType::RC4) {
        setup.iv = ReadIV(algorithm, uint32_t(KitCipherIVSize(row.cipher)));
    }
    return setup;
}

} // namespace

HxUtil::CMemBlob runSymmetricCipher(CipherDirection direction, const CAlgorithmID& algorithm,
                                    const CSymmetricKey& key, const HxUtil::IConstMem& data) {
    const uint32_t code = direction == CipherDirection::Encrypt ? 0x21000013 : 0x21000014;
    return GuardOperation(code, __LINE__, HxUtil::CMemBlob(), [&] {
        if (data.Size() == 0) return HxUtil::CMemBlob();
        RequirePBES2IterationBound(algorithm);
        const CipherRow* row = FindCipherRow(AlgorithmOID(algorithm));
        RequireLayer(row != nullptr, 0x22000005, __LINE__);
        RequireLayer(key.size() >= row->minKey && key.size() <= row->maxKey, 0x22000007, __LINE__);
        return RunCipher(direction, SetUp(*row, algorithm, key), data);
    });
}

namespace {

constexpr uint32_t kOwnSchemeIterations = 32;
constexpr uint32_t kOwnSchemeHeader = 16; // salt (8), then 8 bytes nobody reads

CAlgorithmID OwnSchemeCipher(const HxUtil::IConstMem& salt) {
    return CAlgorithmID(PBEWithMD5AndDESParams(salt, kOwnSchemeIterations));
}

} // namespace

HxUtil::CMemBlob decryptData(const CAlgorithmID& algorithm, const CSymmetricKey& key,
                             const HxUtil::IConstMem& data) {
    CAlgorithmID cipher = algorithm;
    CSymmetricKey cipherKey = key;
    HxUtil::CConstMem input(data.Data(), data.Size());
    if (AlgorithmIs(algorithm, OIDRow::kOwnPasswordScheme)) {
        RequireLayer(data.Size() >= kOwnSchemeHeader, 0x10000007, __LINE__);
        cipher = OwnSchemeCipher(HxUtil::CConstMem(data.Data(), 8));
        input = HxUtil::CConstMem(static_cast<const uint8_t*>(data.Data()) + kOwnSchemeHeader,
                                  data.Size() - kOwnSchemeHeader);
    } else {
        derivePKCS12Cipher(algorithm, key, cipher, cipherKey);
    }
    return runSymmetricCipher(CipherDirection::Decrypt, cipher, cipherKey, input);
}

HxUtil::CMemBlob encryptData(const CAlgorithmID& algorithm, const CSymmetricKey& key,
                             const HxUtil::IConstMem& data) {
    CAlgorithmID cipher = algorithm;
    CSymmetricKey cipherKey = key;
    const bool own = AlgorithmIs(algorithm, OIDRow::kOwnPasswordScheme);
    HxUtil::CMemBlob salt;
    if (own) {
        salt = RandomBlob(8);
        cipher = OwnSchemeCipher(salt);
    } else {
        derivePKCS12Cipher(algorithm, key, cipher, cipherKey);
    }
    HxUtil::CMemBlob ciphertext =
        runSymmetricCipher(CipherDirection::Encrypt, cipher, cipherKey, data);
    if (!own) return ciphertext;
    HxUtil::CMemBlob result = salt;
    result.ResizeFill(kOwnSchemeHeader, 0);
    result.Append(ciphertext);
    return result;
}

} // namespace HxCrypt
