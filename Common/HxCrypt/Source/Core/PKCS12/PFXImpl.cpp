/*
 * Reads and writes the outer PFX structure and protects its contents with a MAC keyed from the
 * password. On reading, decodeValue keeps the exact authSafe bytes, and verifyMac compares their
 * MAC with the stored digest once everything is decoded. On writing, getValue serialises the
 * contents and sets macDigest_ from the same bytes, so the digest is current only after getValue
 * has run.
 */
#include <HxCrypt/PKCS12/PFXImpl.h>

#include "BlobWipe.h"

#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/PKCS12/PKCS12MacKey.h>
#include <HxCrypt/PKCS12/PKCS12KDF.h>
#include <HxUtil/Exception.h>

namespace HxCrypt {
namespace {

constexpr const char* kFile = "PFX";

// The digests a MAC may use: the MAC key is derived with the same digest (RFC 7292 B.2).
bool MacDigestOffered(const CAlgorithmID& algorithm) {
    return algorithm.is(OIDRow::kSha1) || algorithm.is(OIDRow::kSha256) ||
           algorithm.is(OIDRow::kSha384) || algorithm.is(OIDRow::kSha512);
}

// Differences are gathered over the full length, so the running time does not show where the first
// mismatch lies; only unequal lengths return early.
bool SameBytes(const HxUtil::IConstMem& a, const HxUtil::IConstMem& b) {
    if (a.Size() != b.Size()) return false;
    uint8_t diff = 0;
    for (uint32_t k = 0; k < a.Size(); ++k)
        diff |= uint8_t(a.Data()[k] ^ b.Data()[k]);
    return diff == 0;
}

} // namespace

PFXImpl::PFXImpl(const HxUtil::IConstMem& der, const CSymmetricKey& password)
    : password_(password) {
    BER::CDecoder d(der);
    static_cast<PKCS12::IPFX&>(*this).decode(d);
    // This must follow decoding, which supplies the MAC algorithm, salt, iteration count and
    // digest. A wrong password throws here, so no object comes into being.
    verifyMac();
}

PFXImpl::PFXImpl(const CSymmetricKey& password, const HxUtil::IConstMem& salt, uint32_t iterations)
    : password_(password), macAlgorithm_(SHA1AlgorithmID()), salt_(salt, 64),
      iterations_(iterations) {}

PFXImpl::PFXImpl(const PFXImpl& other)
    : HxUtil::CBase(other), PKCS12::IPFX(other), PKCS12::IMacData(other), PKCS1::IDigestInfo(other),
      ASN1::ITypeValuePair(other), password_(other.password_), macAlgorithm_(other.macAlgorithm_),
      salt_(other.salt_), iterations_(other.iterations_), macDigest_(other.macDigest_),
      authSafeBytes_(other.authSafeBytes_), contents_(other.contents_) {}

HxUtil::CMemBlob PFXImpl::encodeToBlob() const {
    return BER::encodeToBlob(static_cast<const PKCS12::IPFX&>(*this).encode());
}

HxUtil::CMemBlob PFXImpl::computeMac(const HxUtil::IConstMem& data) const {
    if (!MacDigestOffered(macAlgorithm_))
        throw HxUtil::SimpleException(kPFXMacDigestUnsupported, kFile, __LINE__);
    HxUtil::CMemBlob pass = password_.getData();
    const uint32_t size = CDigestContext(macAlgorithm_).digestSize();
    HxUtil::CMemBlob key;
    try {
        // The MAC key is as long as the digest output, for example 32 bytes with SHA-256. The
        // password copy is wiped whether or not the derivation succeeds.
        key = pkcs12DeriveKeyWith(macAlgorithm_, salt_, pass, iterations_, size, kPKCS12MacID);
    } catch (...) {
        WipeBlob(pass);
        throw;
    }
    WipeBlob(pass);
    CHMACContext mac(macAlgorithm_, key);
    WipeBlob(key);
    mac.update(data);
    return mac.final();
}

BER::CEncoderRef PFXImpl::getValue() const {
    BER::CSequenceEncoder sequence;
    BER::newSequenceEncoder(sequence);
    for (const CMSContentInfo& info : contents_)
        BER::addToConstructed(sequence, info.encode());
    BER::CEncoderRef flat;
    BER::flattenEncoder(flat, sequence);
    HxUtil::CMemBlob authSafe = BER::encodeToBlob(flat);
    // The MAC covers the content of the octet string without its tag and length, the same bytes
    // that decodeValue keeps for checking.
    macDigest_ = computeMac(authSafe);
    return BER::newExplicitTagger(BER::newOctetStringEncoder(authSafe), 0, BER::kContext);
}

void PFXImpl::decodeValue(BER::CDecoder& decoder) {
    decoder.beginConstructed(BER::kContext, 0);
    authSafeBytes_ = decoder.readOctetString();
    decoder.endConstructed(BER::kContext, 0);

    ContentInfos contents;
    BER::CDecoder d(authSafeBytes_);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    while (d.hasMore()) {
        CMSContentInfo& info = contents.emplace_front();
        info.decode(d.readEncoded());
        const COID type = info.getContentType();
        if (!type.is(OIDRow::kData) && !type.is(OIDRow::kEncryptedData) &&
            !type.is(OIDRow::kEnvelopedData))
            throw HxUtil::SimpleException(0x10000001u, kFile, 535);
    }
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
    // Parsing fills a local list, so an unsupported content type or a malformed element leaves
    // contents_ untouched.
    contents_.swap(contents);
}

void PFXImpl::verifyMac() {
    const HxUtil::CMemBlob expected = computeMac(authSafeBytes_);
    if (!SameBytes(expected, macDigest_))
        throw HxUtil::SimpleException(kPFXMacMismatch, kFile, 427);
    // The bytes are needed for this one check only. A second call would compute the MAC over empty
    // data.
    authSafeBytes_.Clear();
}

} // namespace HxCrypt
