// The generic codecs of certificate revocation lists.
#include "ASN1/X509Codec.h"

#include <HxCrypt/X509/CRL.h>
#include <HxUtil/Time.h>

namespace X509 {

// Maps revocation lists to and from BER at three levels: a revoked entry, the list to be signed,
// and the signed envelope around it. Encoders build a SEQUENCE from the getters, with an empty
// reference standing for an absent optional field. Decoders read in the same order through one
// shared decoder and store through the setters, so fields must be consumed strictly in sequence.
BER::CEncoderRef ICRLEntry::encode() const {
    return Encoding(558, [&] {
        return Sequence({IntegerOctets(getSerialNumber()),
                         BER::newValidityTimeEncoder(getRevocationDate()),
                         UnlessEmpty(ASN1::encodeSequenceOf(*getExtensions()))});
    });
}

void ICRLEntry::decode(BER::CDecoder& d) {
    Decoding(580, [&] {
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        setSerialNumber(d.readIntegerBytes());
        setRevocationDate(d.readTime());
        // The encoder drops an empty extension list, so the entry may end after the date.
        if (d.hasMore()) ASN1::decodeSequenceOf(*getExtensions(), d);
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
    });
}

// CRL times are UTCTime up to 2049 and GeneralizedTime from 2050, as for validity.
BER::CEncoderRef ITBSCertList::encode() const {
    return Encoding(484, [&] {
        const std::optional<HxUtil::CTime> next = getNextUpdate();
        return Sequence({encodeVersion(), getSignature()->encode(), getIssuer()->encode(),
                         BER::newValidityTimeEncoder(getThisUpdate()),
                         next ? BER::newValidityTimeEncoder(*next) : BER::newEncoderRef(),
                         UnlessEmpty(encodeSequence()),
                         UnlessEmpty(ASN1::encodeSequenceOf(*getExtensions()), 0)});
    });
}

void ITBSCertList::decode(BER::CDecoder& d) {
    Decoding(526, [&] {
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        // The version is optional; without it the first element is the signature algorithm, which
        // is no INTEGER.
        if (d.currentRecord().number == BER::kTagInteger) decodeVersion(d);
        getSignature()->decodeFrom(d);
        getIssuer()->decode(d);
        setThisUpdate(d.readTime());
        // Optional fields are recognised by tag number, and a failed test consumes nothing. With
        // no next update and no entries, a record numbered 0 falls through the two tests before it
        // and is read as the extensions.
        auto next = [&](uint32_t n) { return d.hasMore() && d.currentRecord().number == n; };
        if (next(BER::kTagUTCTime) || next(BER::kTagGeneralizedTime)) setNextUpdate(d.readTime());
        if (next(BER::kTagSequence)) decodeSequence(d);
        if (next(0)) ReadExplicit(d, 0, *getExtensions());
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
    });
}

BER::CEncoderRef ICertList::encode() const {
    return Encoding(420, [&] {
        return SignedSequence(getTBSCertList()->encode(), getSignatureAlgorithm()->encode(),
                              getSignatureValue());
    });
}

void ICertList::decode(BER::CDecoder& d) {
    Decoding(441, [&] {
        // The list and the algorithm are filled in while the envelope is read; the signature value
        // is set last, once the closing check has passed.
        setSignatureValue(ReadSignedSequence(
            d, [&] { getTBSCertList()->decode(d); }, *getSignatureAlgorithm()));
    });
}

} // namespace X509
