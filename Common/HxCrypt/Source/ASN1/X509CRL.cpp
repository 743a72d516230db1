// The generic codecs of certificate revocation lists.
#include "ASN1/CodecGuard.h"
#include "ASN1/X509Codec.h"

#include <HxCrypt/X509/CRL.h>
#include <HxUtil/Time.h>

namespace X509 {

namespace {
// The field of a SEQUENCE OF that is left out when it has no elements.
BER::CEncoderRef Unless0(const BER::CEncoderRef& seq) {
    return BER::contentLength(seq) ? seq : BER::newEncoderRef();
}
} // namespace

BER::CEncoderRef ICRLEntry::encode() const {
    return ASN1::Guarded(kEncodeError, kCodecFile, 558, [&] {
        return Sequence({BER::newUniversalEncoder(BER::kUniversal, BER::kPrimitive,
                                                  BER::kTagInteger, getSerialNumber()),
                         BER::newValidityTimeEncoder(getRevocationDate()),
                         Unless0(ASN1::encodeSequenceOf(*getExtensions()))});
    });
}

void ICRLEntry::decode(BER::CDecoder& d) {
    ASN1::Guarded(kDecodeError, kCodecFile, 580, [&] {
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        setSerialNumber(d.readIntegerBytes());
        setRevocationDate(d.readTime());
        if (d.hasMore()) ASN1::decodeSequenceOf(*getExtensions(), d);
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
    });
}

// CRL times are UTCTime up to 2049 and GeneralizedTime from 2050, as for validity.
BER::CEncoderRef ITBSCertList::encode() const {
    return ASN1::Guarded(kEncodeError, kCodecFile, 484, [&] {
        const std::optional<HxUtil::CTime> next = getNextUpdate();
        const BER::CEncoderRef extensions = ASN1::encodeSequenceOf(*getExtensions());
        return Sequence({encodeVersion(), getSignature()->encode(), getIssuer()->encode(),
                         BER::newValidityTimeEncoder(getThisUpdate()),
                         next ? BER::newValidityTimeEncoder(*next) : BER::newEncoderRef(),
                         Unless0(encodeSequence()),
                         BER::contentLength(extensions)
                             ? BER::newExplicitTagger(extensions, 0, BER::kContext)
                             : BER::newEncoderRef()});
    });
}

void ITBSCertList::decode(BER::CDecoder& d) {
    ASN1::Guarded(kDecodeError, kCodecFile, 526, [&] {
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        if (d.currentRecord().number == BER::kTagInteger) decodeVersion(d);
        getSignature()->decodeFrom(d);
        getIssuer()->decode(d);
        setThisUpdate(d.readTime());
        auto next = [&](uint32_t n) { return d.hasMore() && d.currentRecord().number == n; };
        if (next(BER::kTagUTCTime) || next(BER::kTagGeneralizedTime)) setNextUpdate(d.readTime());
        if (next(BER::kTagSequence)) decodeSequence(d);
        if (next(0)) {
            d.beginConstructed(BER::kContext, 0);
            ASN1::decodeSequenceOf(*getExtensions(), d);
            d.endConstructed(BER::kContext, 0);
        }
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
    });
}

BER::CEncoderRef ICertList::encode() const {
    return ASN1::Guarded(kEncodeError, kCodecFile, 420, [&] {
        return Sequence({getTBSCertList()->encode(), getSignatureAlgorithm()->encode(),
                         BER::newBitStringEncoder(getSignatureValue())});
    });
}

void ICertList::decode(BER::CDecoder& d) {
    ASN1::Guarded(kDecodeError, kCodecFile, 441, [&] {
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        getTBSCertList()->decode(d);
        getSignatureAlgorithm()->decodeFrom(d);
        setSignatureValue(d.readBitString());
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
    });
}

} // namespace X509
