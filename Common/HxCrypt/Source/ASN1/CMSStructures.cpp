// The generic codecs of the CMS structures.  Each body runs under the PKCS7 wrapping rule:
// a failure beneath is raised again as 0x21000008 (encode) or 0x21000009 (decode).
#include "ASN1/CodecGuard.h"
#include "ASN1/SequenceSteps.h"

#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/PKCS7/CMSStructures.h>
#include <HxUtil/Exception.h>

namespace PKCS7 {

namespace {
constexpr const char* kFile = "PKCS7";

using ASN1::BeginSequence;
using ASN1::EndSequence;

template <class Body> BER::CEncoderRef Encoding(int line, Body&& body) {
    return ASN1::Guarded(kEncodeError, kFile, line, std::forward<Body>(body));
}
template <class Body> void Decoding(int line, Body&& body) {
    ASN1::Guarded(kDecodeError, kFile, line, std::forward<Body>(body));
}

BER::CEncoderRef Sequence(std::initializer_list<BER::CEncoderRef> children) {
    return BER::newFlatSequence(children);
}

// The encoding under [number] IMPLICIT, or nothing when it has no contents.
BER::CEncoderRef ImplicitIfContent(const BER::CEncoderRef& set, uint32_t number) {
    return BER::contentLength(set) ? BER::newImplicitTagger(set, number, BER::kContext)
                                   : BER::newEncoderRef();
}

bool NextIsContext(const BER::CDecoder& d, uint32_t number) {
    return d.hasMore() && d.currentRecord().number == number;
}
} // namespace

// --- IssuerAndSerialNumber ---

BER::CEncoderRef IIssuerAndSerialNumber::encode() const {
    return Encoding(212, [&] {
        return Sequence({getIssuer()->encode(), BER::newIntegerBytesEncoder(getSerialNumber())});
    });
}

void IIssuerAndSerialNumber::decode(BER::CDecoder& d) {
    Decoding(231, [&] {
        BeginSequence(d);
        getIssuer()->decode(d);
        setSerialNumber(d.readIntegerBytes());
        EndSequence(d);
    });
}

// --- SignerInfo ---

BER::CEncoderRef ISignerInfo::encode() const {
    return Encoding(305, [&] {
        return Sequence({encodeVersion(), getIssuerAndSerialNumber()->encode(),
                         getDigestAlgorithm()->encode(),
                         ImplicitIfContent(getAuthenticatedAttributes()->encode(), 0),
                         getDigestEncryptionAlgorithm()->encode(),
                         BER::newOctetStringEncoder(getEncryptedDigest()),
                         ImplicitIfContent(getUnauthenticatedAttributes()->encode(), 1)});
    });
}

void ISignerInfo::decode(BER::CDecoder& d) {
    Decoding(352, [&] {
        BeginSequence(d);
        decodeVersion(d);
        getIssuerAndSerialNumber()->decode(d);
        getDigestAlgorithm()->decodeFrom(d);
        if (NextIsContext(d, 0)) {
            d.implicitTag(BER::kContext, 0, BER::kUniversal, BER::kTagSet);
            getAuthenticatedAttributes()->decode(d);
        }
        getDigestEncryptionAlgorithm()->decodeFrom(d);
        setEncryptedDigest(d.readOctetString());
        if (NextIsContext(d, 1)) {
            d.implicitTag(BER::kContext, 1, BER::kUniversal, BER::kTagSet);
            getUnauthenticatedAttributes()->decode(d);
        }
        EndSequence(d);
    });
}

// --- RecipientInfo ---

BER::CEncoderRef IRecipientInfo::encode() const {
    return Encoding(420, [&] {
        return Sequence({encodeVersion(), getIssuerAndSerialNumber()->encode(),
                         getKeyEncryptionAlgorithm()->encode(),
                         BER::newOctetStringEncoder(getEncryptedKey())});
    });
}

void IRecipientInfo::decode(BER::CDecoder& outer) {
    Decoding(447, [&] {
        // The element is read whole first, so the enclosing reader is past it afterwards.
        const HxUtil::CMemBlob element = outer.readEncoded();
        BER::CDecoder d(element);
        BeginSequence(d);
        decodeVersion(d);
        getIssuerAndSerialNumber()->decode(d);
        getKeyEncryptionAlgorithm()->decodeFrom(d);
        setEncryptedKey(d.readOctetString());
        EndSequence(d);
    });
}

// --- EncryptedContentInfo ---

BER::CEncoderRef IEncryptedContentInfo::encode() const {
    return Encoding(498, [&] {
        const HxUtil::CMemBlob content = getEncryptedContent();
        return Sequence(
            {BER::newOIDEncoder(getContentType()), getContentEncryptionAlgorithm()->encode(),
             content.Size()
                 ? BER::newImplicitTagger(BER::newOctetStringEncoder(content), 0, BER::kContext)
                 : BER::newEncoderRef()});
    });
}

void IEncryptedContentInfo::decode(BER::CDecoder& d) {
    Decoding(527, [&] {
        BeginSequence(d);
        setContentType(d.readOID());
        getContentEncryptionAlgorithm()->decodeFrom(d);
        if (d.hasMore()) {
            d.implicitTag(BER::kContext, 0, BER::kUniversal, BER::kTagOctetString);
            setEncryptedContent(d.readOctetString());
        }
        EndSequence(d);
    });
}

// --- SignedData ---

BER::CEncoderRef ISignedData::encode() const {
    return Encoding(118, [&] {
        const BER::CEncoderRef version = encodeVersion();
        const BER::CEncoderRef digestAlgorithms = ASN1::encodeSetOf(*getDigestAlgorithms());
        const BER::CEncoderRef signerInfos = ASN1::encodeSetOf(*getSignerInfos());
        // Without signers there is nothing the content could be bound to: plain id-data.
        const BER::CEncoderRef contentInfo =
            BER::contentLength(signerInfos)
                ? getContentInfo()->encode()
                : Sequence({BER::newOIDEncoder(HxCrypt::COID(HxCrypt::OIDRow::kData))});
        return Sequence({version, digestAlgorithms, contentInfo,
                         ImplicitIfContent(ASN1::encodeSetOf(*getCertificates()), 0),
                         ImplicitIfContent(ASN1::encodeSetOf(*getCRLs()), 1), signerInfos});
    });
}

void ISignedData::decode(BER::CDecoder& d) {
    Decoding(166, [&] {
        BeginSequence(d);
        decodeVersion(d);
        ASN1::decodeSetOf(*getDigestAlgorithms(), d);
        getContentInfo()->decode(d);
        if (NextIsContext(d, 0)) {
            d.implicitTag(BER::kContext, 0, BER::kUniversal, BER::kTagSet);
            ASN1::decodeSetOf(*getCertificates(), d);
        }
        if (NextIsContext(d, 1)) {
            d.implicitTag(BER::kContext, 1, BER::kUniversal, BER::kTagSet);
            ASN1::decodeSetOf(*getCRLs(), d);
        }
        ASN1::decodeSetOf(*getSignerInfos(), d);
        EndSequence(d);
    });
}

// --- EnvelopedData ---

BER::CEncoderRef IEnvelopedData::encode() const {
    return Encoding(583, [&] {
        return Sequence({encodeVersion(), ASN1::encodeSetOf(*getRecipientInfos()),
                         getEncryptedContentInfo()->encode()});
    });
}

void IEnvelopedData::decode(BER::CDecoder& d) {
    Decoding(604, [&] {
        BeginSequence(d);
        decodeVersion(d);
        ASN1::decodeSetOf(*getRecipientInfos(), d);
        getEncryptedContentInfo()->decode(d);
        EndSequence(d);
    });
}

// --- EncryptedData ---

BER::CEncoderRef IEncryptedData::encode() const {
    return Encoding(640, [&] {
        return Sequence({encodeVersion(), getEncryptedContentInfo()->encode()});
    });
}

void IEncryptedData::decode(BER::CDecoder& d) {
    Decoding(657, [&] {
        BeginSequence(d);
        decodeVersion(d);
        getEncryptedContentInfo()->decode(d);
        EndSequence(d);
    });
}

} // namespace PKCS7
