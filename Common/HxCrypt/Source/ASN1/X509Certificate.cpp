// The generic codecs of certificates, their TBS part, key info and extensions.
#include "ASN1/CodecGuard.h"
#include "ASN1/X509Codec.h"

#include <HxCrypt/ASN1/Version.h>
#include <HxCrypt/X509/Certificate.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Time.h>

namespace X509 {

namespace {
template <class Body> auto Encoding(int line, Body&& body) {
    return ASN1::Guarded(kEncodeError, kCodecFile, line, std::forward<Body>(body));
}
template <class Body> void Decoding(int line, Body&& body) {
    ASN1::Guarded(kDecodeError, kCodecFile, line, std::forward<Body>(body));
}

BER::CEncoderRef Integer(const HxUtil::IConstMem& contents) {
    return BER::newUniversalEncoder(BER::kUniversal, BER::kPrimitive, BER::kTagInteger, contents);
}
} // namespace

// --- SubjectPublicKeyInfo ---

BER::CEncoderRef IPubKeyInfo::encode() const {
    return Encoding(71, [&] {
        return Sequence({getAlgorithm()->encode(), BER::newBitStringEncoder(getPublicKey())});
    });
}

void IPubKeyInfo::decode(BER::CDecoder& d) {
    Decoding(89, [&] {
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        getAlgorithm()->decodeFrom(d);
        setPublicKey(d.readBitString());
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
    });
}

// --- Extension ---

BER::CEncoderRef ICertExtension::encode() const {
    return Encoding(363, [&] {
        return Sequence({BER::newOIDEncoder(getExtnID()),
                         isCritical() ? BER::newBooleanEncoder(true) : BER::newEncoderRef(),
                         BER::newLazyOctetStringEncoder(getValue())});
    });
}

void ICertExtension::decode(BER::CDecoder& d) {
    Decoding(393, [&] {
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        setExtnID(d.readOID());
        setCritical(d.currentRecord().number == BER::kTagBoolean ? d.readBoolean() : false);
        const HxUtil::CMemBlob value = d.readOctetString();
        BER::CDecoder valueReader(value);
        setValue(valueReader);
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
    });
}

// --- TBSCertificate ---

BER::CEncoderRef ITBSCertificate::encode() const {
    return Encoding(192, [&] {
        const long version = getVersion();
        if (version < 1 || version > 3)
            throw HxUtil::SimpleException(ASN1::kVersionError, kCodecFile, 153);
        const BER::CEncoderRef versionField =
            version == 1
                ? BER::newEncoderRef()
                : BER::newExplicitTagger(BER::newIntegerEncoder(version - 1), 0, BER::kContext);
        // Extensions need at least one element (and a v3 certificate); none are written
        // when there are none.
        const BER::CEncoderRef extensions = ASN1::encodeSequenceOf(*getExtensions());
        const BER::CEncoderRef extensionsField =
            BER::contentLength(extensions) ? BER::newExplicitTagger(extensions, 3, BER::kContext)
                                           : BER::newEncoderRef();
        return Sequence({versionField, Integer(getSerialNumber()), getSignature()->encode(),
                         getIssuer()->encode(),
                         Sequence({BER::newValidityTimeEncoder(getNotBefore()),
                                   BER::newValidityTimeEncoder(getNotAfter())}),
                         getSubject()->encode(), getSubjectPublicKeyInfo()->encode(),
                         extensionsField});
    });
}

void ITBSCertificate::decode(BER::CDecoder& d) {
    Decoding(269, [&] {
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        if (d.currentRecord().number == 0) {
            d.beginConstructed(BER::kContext, 0);
            const long v = ASN1::ReadVersion(d);
            if (v < 0 || v > 2) throw HxUtil::SimpleException(ASN1::kVersionError, kCodecFile, 209);
            d.endConstructed(BER::kContext, 0);
            setVersion(v + 1);
        } else {
            setVersion(1);
        }
        setSerialNumber(d.readIntegerBytes());
        getSignature()->decodeFrom(d);
        getIssuer()->decode(d);
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        setNotBefore(d.readTime());
        setNotAfter(d.readTime());
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
        getSubject()->decode(d);
        getSubjectPublicKeyInfo()->decode(d);
        for (int i = 0; i < 3 && d.hasMore(); ++i) {
            const uint32_t n = d.currentRecord().number;
            if (n == 1 || n == 2) {
                d.implicitTag(BER::kContext, n, BER::kUniversal, BER::kTagBitString);
                const BER::CBitString id = d.readBitString();
                n == 1 ? setIssuerUniqueID(id) : setSubjectUniqueID(id);
            } else if (n == 3) {
                d.beginConstructed(BER::kContext, 3);
                ASN1::decodeSequenceOf(*getExtensions(), d);
                d.endConstructed(BER::kContext, 3);
            } else {
                throw HxUtil::SimpleException(0x10000001u, kCodecFile, 262);
            }
        }
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
    });
}

// --- Certificate ---

BER::CEncoderRef ICertificate::encode() const {
    return Encoding(111, [&] {
        return Sequence({getTBSCertificate()->encode(), getSignatureAlgorithm()->encode(),
                         BER::newBitStringEncoder(getSignatureValue())});
    });
}

void ICertificate::decode(BER::CDecoder& d) {
    Decoding(132, [&] {
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        getTBSCertificate()->decode(d);
        getSignatureAlgorithm()->decodeFrom(d);
        setSignatureValue(d.readBitString());
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
    });
}

} // namespace X509
