// The generic codecs of certificates, their TBS part, key info and extensions.
#include "ASN1/X509Codec.h"

#include <HxCrypt/ASN1/Version.h>
#include <HxCrypt/X509/Certificate.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Time.h>

namespace X509 {

namespace {
// [number] IMPLICIT BIT STRING of a unique identifier; none when absent.  Only v2 and v3
// have the field.
BER::CEncoderRef UniqueID(const std::optional<BER::CBitString>& id, uint32_t number, long version) {
    // This comes before the version check, so a v1 certificate without identifiers still encodes.
    if (!id) return BER::newEncoderRef();
    if (version < 2) throw HxUtil::SimpleException(ASN1::kVersionError, kCodecFile, 153);
    // The context tag replaces the BIT STRING tag, which is why decode has to put the universal
    // tag back before reading.
    return BER::newImplicitTagger(BER::newBitStringEncoder(*id), number, BER::kContext);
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
        // The critical flag is written only when true, since DER leaves out a field that equals
        // its default of FALSE.
        return Sequence({BER::newOIDEncoder(getExtnID()),
                         isCritical() ? BER::newBooleanEncoder(true) : BER::newEncoderRef(),
                         BER::newLazyOctetStringEncoder(getValue())});
    });
}

void ICertExtension::decode(BER::CDecoder& d) {
    Decoding(393, [&] {
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        setExtnID(d.readOID());
        // A missing BOOLEAN means not critical. The setter is called in both cases, so an object
        // that is decoded into again does not keep its earlier flag.
        setCritical(d.currentRecord().number == BER::kTagBoolean ? d.readBoolean() : false);
        const HxUtil::CMemBlob value = d.readOctetString();
        // The octet string wraps an encoding of its own, so a second decoder runs over its
        // contents. The outer decoder has already moved past the whole string by then.
        BER::CDecoder valueReader(value);
        setValue(valueReader);
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
    });
}

// --- TBSCertificate ---

BER::CEncoderRef ITBSCertificate::encode() const {
    return Encoding(192, [&] {
        // getVersion counts from 1, while the encoded INTEGER counts from 0: version 3 is written
        // as 2.
        const long version = getVersion();
        if (version < 1 || version > 3)
            throw HxUtil::SimpleException(ASN1::kVersionError, kCodecFile, 153);
        // Version 1 is the default and is left out, so such a certificate starts directly with its
        // serial number.
        const BER::CEncoderRef versionField =
            version == 1
                ? BER::newEncoderRef()
                : BER::newExplicitTagger(BER::newIntegerEncoder(version - 1), 0, BER::kContext);
        // Extensions need at least one element (and a v3 certificate): an empty list is
        // left out.
        return Sequence({versionField, IntegerOctets(getSerialNumber()), getSignature()->encode(),
                         getIssuer()->encode(),
                         Sequence({BER::newValidityTimeEncoder(getNotBefore()),
                                   BER::newValidityTimeEncoder(getNotAfter())}),
                         getSubject()->encode(), getSubjectPublicKeyInfo()->encode(),
                         UniqueID(getIssuerUniqueID(), 1, version),
                         UniqueID(getSubjectUniqueID(), 2, version),
                         UnlessEmpty(ASN1::encodeSequenceOf(*getExtensions()), 3)});
    });
}

void ITBSCertificate::decode(BER::CDecoder& d) {
    Decoding(269, [&] {
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        // The version field is tagged [0] and the serial number is an INTEGER, so the number alone
        // tells them apart here; beginConstructed then checks the class and form.
        if (d.currentRecord().number == 0) {
            d.beginConstructed(BER::kContext, 0);
            const long v = ASN1::ReadVersion(d);
            if (v < 0 || v > 2) throw HxUtil::SimpleException(ASN1::kVersionError, kCodecFile, 209);
            d.endConstructed(BER::kContext, 0);
            // Undoes the offset of encode: an encoded 2 becomes version 3.
            setVersion(v + 1);
        } else {
            // Set explicitly, so that an earlier version does not survive in a reused object.
            setVersion(1);
        }
        setSerialNumber(d.readIntegerBytes());
        getSignature()->decodeFrom(d);
        getIssuer()->decode(d);
        // The validity period is a nested SEQUENCE of two times, and it needs its own begin and
        // end calls.
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        setNotBefore(d.readTime());
        setNotAfter(d.readTime());
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
        getSubject()->decode(d);
        getSubjectPublicKeyInfo()->decode(d);
        // The tail holds up to three optional fields, chosen by tag number: 1 and 2 are the unique
        // identifiers, 3 the extensions. A pass consumes one whole field, so if a fourth follows,
        // the loop stops and endConstructed throws because no end marker is current.
        for (int i = 0; i < 3 && d.hasMore(); ++i) {
            const uint32_t n = d.currentRecord().number;
            if (n == 1 || n == 2) {
                // Relabels the current record without consuming it; readBitString would otherwise
                // refuse the number 1 or 2.
                d.implicitTag(BER::kContext, n, BER::kUniversal, BER::kTagBitString);
                const BER::CBitString id = d.readBitString();
                n == 1 ? setIssuerUniqueID(id) : setSubjectUniqueID(id);
            } else if (n == 3) {
                ReadExplicit(d, 3, *getExtensions());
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
        return SignedSequence(getTBSCertificate()->encode(), getSignatureAlgorithm()->encode(),
                              getSignatureValue());
    });
}

void ICertificate::decode(BER::CDecoder& d) {
    Decoding(132, [&] {
        // The callback decodes the TBS part at the point where the envelope reader has opened the
        // outer SEQUENCE.
        setSignatureValue(ReadSignedSequence(
            d, [&] { getTBSCertificate()->decode(d); }, *getSignatureAlgorithm()));
    });
}

} // namespace X509
