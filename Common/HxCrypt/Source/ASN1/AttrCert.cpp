// The decoders of attribute certificates.
#include "ASN1/CodecGuard.h"
#include "ASN1/SequenceSteps.h"

#include <HxCrypt/ASN1/Version.h>
#include <HxCrypt/X509/AttrCert.h>
#include <HxUtil/Exception.h>

namespace X509 {

namespace {
constexpr const char* kFile = "IAttrCert";

template <class Body> void Decoding(int line, Body&& body) {
    ASN1::Guarded(kAttrCertDecodeError, kFile, line, std::forward<Body>(body));
}

using ASN1::At;
using ASN1::BeginSequence;
using ASN1::EndSequence;

bool AtContext(const BER::CDecoder& d, uint32_t number) {
    return At(d, BER::kContext, BER::kConstructed, number);
}

bool AtSequence(const BER::CDecoder& d) {
    return At(d, BER::kUniversal, BER::kConstructed, BER::kTagSequence);
}

// V2Form ::= SEQUENCE { issuerName GeneralNames, baseCertificateID [0], objectDigestInfo [1] }
void ReadV2Form(BER::CDecoder& d, IGeneralNames& issuer) {
    d.implicitTag(BER::kContext, 0, BER::kUniversal, BER::kTagSequence);
    BeginSequence(d);
    if (!AtSequence(d)) throw HxUtil::SimpleException(kAttrCertMissingIssuer, kFile, 402);
    ASN1::decodeSequenceOf(issuer, d);
    if (AtContext(d, 0)) d.readEncoded();
    if (AtContext(d, 1)) d.readEncoded();
    EndSequence(d);
}
} // namespace

void IGeneralName::decode(BER::CDecoder& d) {
    getGeneralName() = HxCrypt::CGeneralName(d.readEncoded());
}

void IIssuerSerial::decode(BER::CDecoder& d) {
    Decoding(170, [&] {
        BeginSequence(d);
        ASN1::decodeSequenceOf(*getIssuer(), d);
        setSerialNumber(d.readIntegerBytes());
        if (d.hasMore()) setIssuerUID(d.readBitString().bytes());
        EndSequence(d);
    });
}

void IBaseName::decodeV1Subject(BER::CDecoder& d) {
    Decoding(221, [&] {
        bool base = false;
        if (AtContext(d, 0)) {
            d.beginConstructed(BER::kContext, 0);
            getBaseCertificateID()->decode(d);
            d.endConstructed(BER::kContext, 0);
            base = true;
        }
        if (AtContext(d, 1)) {
            if (base) throw HxUtil::SimpleException(kAttrCertBothSubjects, kFile, 232);
            d.beginConstructed(BER::kContext, 1);
            ASN1::decodeSequenceOf(*getEntityName(), d);
            d.endConstructed(BER::kContext, 1);
        }
    });
}

void IBaseName::decodeHolder(BER::CDecoder& d) {
    Decoding(263, [&] {
        BeginSequence(d);
        if (AtContext(d, 0)) {
            d.implicitTag(BER::kContext, 0, BER::kUniversal, BER::kTagSequence);
            getBaseCertificateID()->decode(d);
        }
        if (AtContext(d, 1)) {
            d.implicitTag(BER::kContext, 1, BER::kUniversal, BER::kTagSequence);
            ASN1::decodeSequenceOf(*getEntityName(), d);
        }
        if (AtContext(d, 2)) d.readEncoded();
        EndSequence(d);
    });
}

void IAttrCertInfo::decode(BER::CDecoder& outer) {
    Decoding(330, [&] {
        const HxUtil::CMemBlob encoding = outer.readEncoded();
        setEncoding(encoding);
        BER::CDecoder d(encoding);
        BeginSequence(d);
        uint8_t version = 1;
        if (At(d, BER::kUniversal, BER::kPrimitive, BER::kTagInteger)) {
            const long v = ASN1::ReadVersion(d);
            if (v != 0 && v != 1) throw HxUtil::SimpleException(ASN1::kVersionError, kFile, 341);
            version = static_cast<uint8_t>(v + 1);
        }
        setVersion(version);
        if (version == 1) {
            getHolder()->decodeV1Subject(d);
            ASN1::decodeSequenceOf(*getIssuer(), d);
        } else {
            getHolder()->decodeHolder(d);
            if (AtSequence(d))
                ASN1::decodeSequenceOf(*getIssuer(), d);
            else
                ReadV2Form(d, *getIssuer());
        }
        getSignature()->decodeFrom(d);
        setSerialNumber(d.readIntegerBytes());
        BeginSequence(d);
        setNotBefore(d.readTime());
        setNotAfter(d.readTime());
        EndSequence(d);
        ASN1::decodeSequenceOf(*getAttributes(), d);
        if (At(d, BER::kUniversal, BER::kPrimitive, BER::kTagBitString))
            setIssuerUniqueID(d.readBitString().bytes());
        if (d.hasMore()) ASN1::decodeSequenceOf(*getExtensions(), d);
        EndSequence(d);
    });
}

void IAttrCert::decode(BER::CDecoder& d) {
    BeginSequence(d);
    getInfo()->decode(d);
    d.readEncoded(); // the algorithm is the info's signature field
    setSignatureValue(d.readBitString().bytes());
    EndSequence(d);
}

} // namespace X509
