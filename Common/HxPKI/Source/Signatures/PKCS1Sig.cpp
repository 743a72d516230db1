// Bare signature values: the creator signs the bytes and wraps the raw signature in an OCTET
// STRING; the parser unwraps it and checks it with the signer's key.
#include <HxPKI/Errors.h>
#include <HxPKI/PKCS1Sig.h>
#include <HxPKI/Sessions.h>

#include "SigInternal.h"

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Keys/PublicKey.h>

namespace HxPKI {
namespace {

// Supplies the creator and the parser of one signature kind and registers both with SigFactory
// under kSigKindPKCS1. Sign stores the encoded signature in impl_, and GetSignatureValue hands it
// out afterwards; attributes are refused because the format has no place for them. The parser
// keeps the encoded value and decodes it again for each call, taking the digest algorithm from the
// key type or from the signature itself. Work on keys and signatures runs inside GuardOperation,
// which raises a failure under the operation's own code and turns a cancel into a neutral result.
constexpr const char* kFile = "PKCS1SigFactory";
// The largest subprime of FIPS 186 DSA, for a key that inherits its parameters.
constexpr uint32_t kLargestSubprime = 32;

// Either of two object identifiers marks a DSA key, and both lead DigestOf and Verify to SHA-1.
bool IsDSA(const HxCrypt::CAlgorithmID& algorithm) {
    return algorithm.is(HxCrypt::OIDRow::kIdDsa) || algorithm.is(HxCrypt::OIDRow::kDsa);
}

// The bytes of q of a DSA key's parameters, or kLargestSubprime without parameters.
uint32_t SubprimeBytes(const HxCrypt::CPublicKey& key) {
    HxCrypt::CAlgorithmID algorithm = key.getAlgorithmID();
    const HxCrypt::DSAParams* params = algorithm.params<HxCrypt::DSAParams>();
    // Without parameters the length of q cannot be read from this key, so the size estimate takes
    // the upper bound instead of failing.
    if (!params || params->encoded().Size() == 0) return kLargestSubprime;
    BER::CDecoder reader(params->encoded());
    reader.beginConstructed(BER::kUniversal, BER::kTagSequence);
    // The parameters are ordered p, q, g, so p has to be read to bring the decoder to q; g is not
    // needed and stays unread.
    reader.readUnsignedIntegerBytes(); // p
    return reader.readUnsignedIntegerBytes().Size();
}

// SEQUENCE { INTEGER r, INTEGER s }, each below q, so at most q's length and a sign octet.
uint32_t LargestDSASignature(uint32_t qBytes) {
    // For a q of 32 bytes an INTEGER has up to 33 content bytes and takes 35 encoded; two make 70,
    // and the SEQUENCE around them brings the result to 72.
    const uint32_t integer = DerElementSize(qBytes + 1);
    return DerElementSize(2 * integer);
}

} // namespace

// --- creator ---

RFC3279SigCreator::RFC3279SigCreator(std::unique_ptr<RFC3279SigCreatorImpl> impl)
    : impl_(std::move(impl)), timeStampType_(HxCrypt::OIDRow::kIdAaTimeStampToken) {}

RFC3279SigCreator::~RFC3279SigCreator() = default;

// Throws whatever it is given, so a provider that yields a signed attribute during FinishSign ends
// up here.
void RFC3279SigCreator::AddSignedAttribute(const HxCrypt::COID&, const HxUtil::CMemBlob&) {
    Throw(kErrNoAttributes, kFile, __LINE__);
}

void RFC3279SigCreator::AddUnsignedAttribute(const HxCrypt::COID&, const HxUtil::CMemBlob&) {
    Throw(kErrNoAttributes, kFile, __LINE__);
}

// Replaces the value of an earlier call. A cancel clears that value too, while a failure throws
// before the assignment and leaves it as it was.
void RFC3279SigCreator::Sign(HxUtil::IDataSource& data) {
    // A cancel leaves no value.
    impl_->value = GuardOperation(kErrSignFailed, kFile, __LINE__, HxUtil::CMemBlob(), [&] {
        // The source may have been read before, and the signature has to cover it from its first
        // byte.
        data.Rewind();
        const HxUtil::CMemBlob raw = impl_->key->sign(data, impl_->digestAlgorithm);
        return BER::encodeToBlob(BER::newOctetStringEncoder(raw));
    });
}

HxUtil::CMemBlob RFC3279SigCreator::GetSignatureValue() {
    // Empty means that Sign has not run or was cancelled: a finished value has at least the tag
    // and length of its OCTET STRING.
    if (impl_->value.Size() == 0) Throw(kErrNoSignature, kFile, __LINE__);
    return impl_->value;
}

HxCrypt::CAlgorithmID RFC3279SigCreator::GetDigestAlgorithm() const {
    return impl_->digestAlgorithm;
}

HxCrypt::CCert RFC3279SigCreator::GetCertificate() const {
    return impl_->cert;
}

// Naming the time-stamp type here makes FinishSign pass over a provider of it, which would
// otherwise produce a token that AddUnsignedAttribute refuses.
void RFC3279SigCreator::GetExcludedUnsignedAttributes(HxUtil::IOutputIterator<HxCrypt::COID>& out) {
    out.Put(timeStampType_);
}

// The bound follows from the signer's public key alone; the graph and the providers are ignored
// because no attributes go into the value. A cancel answers 0.
uint32_t RFC3279SigCreator::GetMaxSignatureSize(Context&, IPrefContext&, ICertGraph*,
                                                HxUtil::CIterator<IAuthPropProvider>&,
                                                HxUtil::CIterator<IAuthPropProvider>&,
                                                HxUtil::CIterator<IUnauthPropProvider>&,
                                                HxUtil::CIterator<IUnauthPropProvider>&) {
    return GuardOperation(kErrSigSize, kFile, __LINE__, 0u, [&] {
        const HxCrypt::CPublicKey key = impl_->cert.getPublicKey();
        const HxCrypt::COID algorithm = key.getKeyAlgorithmOID();
        // An RSA signature is as long as the modulus in whole bytes, so 2048 bits give (2048 + 7)
        // / 8 = 256.
        uint32_t n;
        if (algorithm.is(HxCrypt::OIDRow::kIdDsa))
            n = LargestDSASignature(SubprimeBytes(key));
        else if (algorithm.is(HxCrypt::OIDRow::kRsaEncryption))
            n = (key.getKeySizeInBits() + 7) / 8;
        else
            Throw(kErrKeyAlgorithm, kFile, __LINE__);
        // Adds the OCTET STRING that Sign puts around the raw signature: 256 bytes become 260, and
        // 72 become 74.
        return DerElementSize(n);
    });
}

// --- parser ---

RFC3279SigParser::RFC3279SigParser(int32_t kind, const HxUtil::CMemBlob& signatureValue,
                                   HxUtil::IDataSource& signedData)
    : kind_(kind), value_(signatureValue), data_(signedData) {}

HxUtil::CMemBlob RFC3279SigParser::RawSignature() const {
    BER::CDecoder reader(value_);
    HxUtil::CMemBlob raw = reader.readOctetString();
    // Bytes after the OCTET STRING are an error, so one signature cannot appear as several values
    // that differ in their tail.
    if (reader.bytesLeft() != 0) Throw(kErrSigCheck, kFile, __LINE__);
    return raw;
}

namespace {

// The digest the signature names: SHA-1 for DSA, the DigestInfo's for RSA.
HxCrypt::CAlgorithmID DigestOf(HxCrypt::IPublicKey& key, const HxUtil::CMemBlob& raw) {
    // A DSA signature is just two integers and names no digest, so the algorithm is fixed by the
    // key type.
    if (IsDSA(key.getAlgorithmID())) return HxCrypt::SHA1AlgorithmID();
    // An RSA signature has to be opened with the public key to show its DigestInfo, and that needs
    // the concrete key class rather than the interface.
    auto* rsa = dynamic_cast<const HxCrypt::CPublicKey*>(&key);
    if (!rsa) Throw(kErrWrongClass, kFile, __LINE__);
    return HxCrypt::recoverDigestAlgorithm(raw, *rsa);
}

} // namespace

HxCrypt::CAlgorithmID RFC3279SigParser::GetDigestAlgorithm(HxCrypt::IPublicKey& key) {
    return GuardOperation(kErrDigestAlgorithm, kFile, __LINE__, HxCrypt::CAlgorithmID(),
                          [&] { return DigestOf(key, RawSignature()); });
}

// A value that cannot be decoded raises kErrSigCheck, while a decodable one that does not match
// returns kStatusInvalid, as does a cancel. Callers must be ready for both the exception and the
// status.
int32_t RFC3279SigParser::Verify(HxCrypt::IPublicKey& key) {
    return GuardOperation(kErrSigCheck, kFile, __LINE__, kStatusInvalid, [&] {
        const HxUtil::CMemBlob raw = RawSignature();
        HxCrypt::CAlgorithmID digest;
        if (IsDSA(key.getAlgorithmID())) {
            digest = HxCrypt::SHA1AlgorithmID();
        } else {
            auto* rsa = dynamic_cast<const HxCrypt::CPublicKey*>(&key);
            // Tested outside the try block below, so an unsupported key is raised as an error and
            // not reported as an invalid signature.
            if (!rsa || !rsa->getKeyAlgorithmOID().is(HxCrypt::OIDRow::kRsaEncryption))
                Throw(kErrKeyAlgorithm, kFile, __LINE__);
            try {
                digest = DigestOf(key, raw);
            } catch (const HxUtil::ChainedException&) {
                // No DigestInfo opens under this key: altered bytes, or another key.
                return kStatusInvalid;
            }
        }
        return HxCrypt::verifyRangesSignature(raw, data_, digest, key) ? kStatusValid
                                                                       : kStatusInvalid;
    });
}

ISigCreator* CreateRFC3279SigCreator(const HxCrypt::CCert& cert, HxCrypt::IPrivateKey* key,
                                     const HxCrypt::CAlgorithmID& digestAlgorithm) {
    // The key is owned from the first statement on, so it is freed even if building the creator
    // throws.
    std::unique_ptr<HxCrypt::IPrivateKey> owned(key);
    auto impl = std::make_unique<RFC3279SigCreatorImpl>(cert, std::move(owned), digestAlgorithm);
    return new RFC3279SigCreator(std::move(impl));
}

// The parser refers to signedData and reads it in Verify, so the source must outlive the parser.
ISigParser* CreateRFC3279SigParser(int32_t kind, const HxUtil::CMemBlob& signatureValue,
                                   HxUtil::IDataSource& signedData) {
    return new RFC3279SigParser(kind, signatureValue, signedData);
}

// Has to run after SigFactory::Initialize, since registering throws while the maps do not exist.
// Running it twice changes nothing, as the first entry of a kind stays.
void RegisterPKCS1SigFactories() {
    SigFactory::RegisterCreator(kSigKindPKCS1, &CreateRFC3279SigCreator);
    SigFactory::RegisterParser(kSigKindPKCS1, &CreateRFC3279SigParser);
}

} // namespace HxPKI
