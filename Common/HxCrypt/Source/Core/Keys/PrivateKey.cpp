/*
 * Signs and decrypts with a private key whose DER and decoded form sit behind impl_. Both
 * operations look at the key's algorithm first, then build a back-end key through
 * MakeKitPrivateKey for that one call, so no back-end key outlives it. RSA work goes through
 * RunRSA, while DSA signing streams the data into a KitDSASigner. Copies get an implementation
 * object of their own.
 */
#include <HxCrypt/Keys/PrivateKey.h>

#include "BSafe/OperationGuard.h"
#include "CryptRows.h"
#include "DigestTable.h"
#include "PrivateKeyImpl.h"
#include "RSAOperation.h"

#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/Keys/DigestInfo.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/DataSource.h>

#include <vector>

namespace HxCrypt {

using namespace BSafe;

namespace {

constexpr uint32_t kChunk = 65535;

} // namespace

CPrivateKey::CPrivateKey(const HxUtil::IConstMem& privateKeyInfo)
    : impl_(HxUtil::HostNew<CPrivateKeyImpl>(privateKeyInfo)) {}

CPrivateKey::CPrivateKey(const CPrivateKey& other)
    : HxUtil::CBase(), IPrivateKey(), impl_(HxUtil::HostNew<CPrivateKeyImpl>(*other.impl_)) {}

// The copy is made before anything is swapped, so a copy that throws leaves this key as it was.
// The old implementation goes away with the local.
CPrivateKey& CPrivateKey::operator=(const CPrivateKey& other) {
    if (this != &other) {
        CPrivateKey copy(other);
        swap(copy);
    }
    return *this;
}

CPrivateKey::~CPrivateKey() = default;

void CPrivateKey::swap(CPrivateKey& other) {
    std::swap(impl_, other.impl_);
}

HxUtil::CMemBlob CPrivateKey::getEncoded() const {
    return impl_->der();
}

// The constructor only stores the DER. The first call that needs the algorithm decodes it, so
// malformed input shows up here or in sign() and decrypt().
CAlgorithmID CPrivateKey::getAlgorithmID() const {
    return impl_->decodedForm().algorithm;
}

HxUtil::CMemBlob CPrivateKey::decrypt(const HxUtil::IConstMem& bytes) {
    return GuardOperation(0x21000014, __LINE__, HxUtil::CMemBlob(), [&] {
        RequireLayer(AlgorithmIs(getAlgorithmID(), OIDRow::kRsaEncryption), 0x22000005, __LINE__);
        KitKey kit = MakeKitPrivateKey(*this);
        return RunRSA(kit, true, RSADirection::Decrypt, bytes);
    });
}

HxUtil::CMemBlob CPrivateKey::sign(HxUtil::IDataSource& data,
                                   const CAlgorithmID& digestAlgorithm) const {
    return GuardOperation(0x21000011, __LINE__, HxUtil::CMemBlob(), [&] {
        CAlgorithmID keyAlgorithm = getAlgorithmID();
        if (AlgorithmIs(keyAlgorithm, OIDRow::kRsaEncryption)) {
            CDigestContext digest(digestAlgorithm);
            // Rewinding makes the signature cover the source from its start, even if it was read
            // before.
            data.Rewind();
            while (data.HasMore())
                digest.update(data.Next(kChunk));
            // RSA signs the DigestInfo, not the data, and RunRSA adds 11 bytes of minimum padding:
            // a 51-byte DigestInfo needs a modulus of at least 62 bytes.
            HxUtil::CMemBlob info = EncodeSignatureDigestInfo(digestAlgorithm, digest.final());
            KitKey kit = MakeKitPrivateKey(*this);
            return RunRSA(kit, true, RSADirection::Encrypt, info);
        }
        // A key that is not RSA has to be id-dsa and the digest SHA-1; other pairs are refused
        // before the data source is touched.
        RequireLayer(AlgorithmIs(keyAlgorithm, OIDRow::kIdDsa) &&
                         AlgorithmIs(digestAlgorithm, OIDRow::kSha1),
                     0x22000005, __LINE__);
        KitKey kit = MakeKitPrivateKey(*this);
        KitDSASigner signer;
        CheckKit(signer.Init(kit), __LINE__);
        data.Rewind();
        while (data.HasMore()) {
            HxUtil::CConstMem chunk = data.Next(0xFFFFFFFF);
            CheckKit(signer.Update({static_cast<const uint8_t*>(chunk.Data()), chunk.Size()}),
                     __LINE__);
        }
        // Room for any subprime: 50 bytes hold only the signatures of 160-bit ones.
        std::vector<uint8_t> signature;
        CheckKit(signer.Final(signature), __LINE__);
        return HxUtil::CMemBlob(signature.data(), uint32_t(signature.size()));
    });
}

} // namespace HxCrypt
