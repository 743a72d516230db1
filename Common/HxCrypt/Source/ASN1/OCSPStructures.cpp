// The generic codecs of OCSP requests and responses.
#include "ASN1/CodecGuard.h"
#include "ASN1/SequenceSteps.h"

#include <HxCrypt/OCSP/Structures.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/Exception.h>

#include <utility>

namespace OCSP {

namespace {

constexpr const char* kFile = "IOCSP";

template <class Body> auto Op(uint32_t code, int line, Body&& body) -> decltype(body()) {
    return ASN1::Guarded(code, kFile, line, std::forward<Body>(body));
}

// A SEQUENCE OF under an explicit tag, or nothing when the SEQUENCE is empty.
template <class T> BER::CEncoderRef TaggedSequenceOf(const ASN1::ICollectionOf<T>& c, uint32_t n) {
    const BER::CEncoderRef seq = ASN1::encodeSequenceOf(c);
    return BER::contentLength(seq) ? BER::newExplicitTagger(seq, n) : BER::newEncoderRef();
}

bool Next(const BER::CDecoder& d, uint32_t number) {
    return d.hasMore() && d.currentRecord().number == number;
}

template <class T>
void ReadTaggedSequenceOf(BER::CDecoder& d, uint32_t n, ASN1::ICollectionOf<T>& c) {
    d.beginConstructed(BER::kContext, n);
    ASN1::decodeSequenceOf(c, d);
    d.endConstructed(BER::kContext, n);
}

constexpr auto Enter = ASN1::BeginSequence;
constexpr auto Leave = ASN1::EndSequence;

} // namespace

// --- requests ---

BER::CEncoderRef ICertID::encode() const {
    return Op(kRequestEncodeError, 287, [&] {
        return BER::newFlatSequence({hashAlgorithm()->encode(),
                                     BER::newOctetStringEncoder(issuerNameHash()),
                                     BER::newOctetStringEncoder(issuerKeyHash()),
                                     BER::newSignedIntegerEncoder(serialNumber())});
    });
}

void ICertID::decode(BER::CDecoder& d) {
    Op(kRequestDecodeError, 304, [&] {
        Enter(d);
        hashAlgorithm()->decodeFrom(d);
        setIssuerNameHash(d.readOctetString());
        setIssuerKeyHash(d.readOctetString());
        setSerialNumber(d.readIntegerBytes());
        Leave(d);
    });
}

BER::CEncoderRef IRequest::encode() const {
    return Op(kRequestEncodeError, 242, [&] {
        return BER::newFlatSequence(
            {reqCert()->encode(), TaggedSequenceOf(*singleRequestExtensions(), 0)});
    });
}

void IRequest::decode(BER::CDecoder& d) {
    Op(kRequestDecodeError, 265, [&] {
        Enter(d);
        reqCert()->decode(d);
        if (Next(d, 0)) ReadTaggedSequenceOf(d, 0, *singleRequestExtensions());
        Leave(d);
    });
}

BER::CEncoderRef ISignature::encode() const {
    return Op(kRequestEncodeError, 189, [&] {
        return BER::newFlatSequence({signatureAlgorithm()->encode(),
                                     BER::newBitStringEncoder(signature()),
                                     TaggedSequenceOf(*certs(), 0)});
    });
}

void ISignature::decode(BER::CDecoder& d) {
    Op(kRequestDecodeError, 215, [&] {
        Enter(d);
        signatureAlgorithm()->decodeFrom(d);
        setSignature(d.readBitString());
        if (Next(d, 0)) ReadTaggedSequenceOf(d, 0, *certs());
        Leave(d);
    });
}

BER::CEncoderRef ITBSRequest::encode() const {
    return Op(kRequestEncodeError, 117, [&] {
        const X509::IName* name = requestorName();
        return BER::newFlatSequence(
            {BER::newExplicitTagger(encodeVersion(), 0),
             name ? BER::newExplicitTagger(BER::newExplicitTagger(name->encode(), 4), 1)
                  : BER::newEncoderRef(),
             ASN1::encodeSequenceOf(*requestList()), TaggedSequenceOf(*requestExtensions(), 2)});
    });
}

void ITBSRequest::decode(BER::CDecoder& d) {
    Op(kRequestDecodeError, 159, [&] {
        Enter(d);
        if (d.currentRecord().number == 0) {
            d.beginConstructed(BER::kContext, 0);
            decodeVersion(d);
            d.endConstructed(BER::kContext, 0);
        }
        if (Next(d, 1)) {
            d.beginConstructed(BER::kContext, 1);
            d.beginConstructed(BER::kContext, 4); // directoryName only
            createRequestorName()->decode(d);
            d.endConstructed(BER::kContext, 4);
            d.endConstructed(BER::kContext, 1);
        }
        ASN1::decodeSequenceOf(*requestList(), d);
        if (Next(d, 2)) ReadTaggedSequenceOf(d, 2, *requestExtensions());
        Leave(d);
    });
}

BER::CEncoderRef IOCSPRequest::encode() const {
    return Op(kRequestEncodeError, 59, [&] {
        const ISignature* signature = optionalSignature();
        return BER::newFlatSequence(
            {tbsRequest()->encode(),
             signature ? BER::newExplicitTagger(signature->encode(), 0) : BER::newEncoderRef()});
    });
}

void IOCSPRequest::decode(BER::CDecoder& d) {
    Op(kRequestDecodeError, 82, [&] {
        Enter(d);
        tbsRequest()->decode(d);
        if (Next(d, 0)) {
            d.beginConstructed(BER::kContext, 0);
            createOptionalSignature()->decode(d);
            d.endConstructed(BER::kContext, 0);
        }
        Leave(d);
    });
}

// --- responses ---

void IOCSPResponse::decode(BER::CDecoder& d) {
    Op(kResponseDecodeError, 346, [&] {
        Enter(d);
        const uint32_t status = d.readEnumerated();
        if (status == 4 || status > 6)
            throw HxUtil::SimpleException(kBadResponseStatus, kFile, 324);
        setResponseStatus(status);
        if (Next(d, 0)) {
            d.beginConstructed(BER::kContext, 0);
            Enter(d);
            if (!d.readOID().is(HxCrypt::OIDRow::kIdPkixOcspBasic))
                throw HxUtil::SimpleException(kBadResponseType, kFile, 334);
            const HxUtil::CMemBlob response = d.readOctetString();
            BER::CDecoder inner(response);
            basicResponse()->decode(inner);
            Leave(d);
            d.endConstructed(BER::kContext, 0);
        }
        Leave(d);
    });
}

void IBasicOCSPResponse::decode(BER::CDecoder& d) {
    Op(kResponseDecodeError, 382, [&] {
        Enter(d);
        tbsResponseData()->decode(d);
        signatureAlgorithm()->decodeFrom(d);
        setSignature(d.readBitString());
        if (Next(d, 0)) ReadTaggedSequenceOf(d, 0, *certs());
        Leave(d);
    });
}

void IResponseData::decode(BER::CDecoder& d) {
    Op(kResponseDecodeError, 440, [&] {
        Enter(d);
        if (d.currentRecord().number == 0) {
            d.beginConstructed(BER::kContext, 0);
            decodeVersion(d);
            d.endConstructed(BER::kContext, 0);
        }
        const uint32_t choice = d.currentRecord().number;
        if (choice == 1) {
            d.beginConstructed(BER::kContext, 1);
            setResponderName(d.readEncoded());
            d.endConstructed(BER::kContext, 1);
        } else if (choice == 2) {
            d.beginConstructed(BER::kContext, 2);
            setResponderKeyHash(d.readOctetString());
            d.endConstructed(BER::kContext, 2);
        } else {
            throw HxUtil::SimpleException(0x10000001u, kFile, 422);
        }
        setProducedAt(d.readTime());
        ASN1::decodeSequenceOf(*responses(), d);
        if (Next(d, 1)) ReadTaggedSequenceOf(d, 1, *responseExtensions());
        Leave(d);
    });
}

void ISingleResponse::decode(BER::CDecoder& d) {
    Op(kResponseDecodeError, 484, [&] {
        Enter(d);
        certID()->decode(d);
        certStatus()->decode(d);
        setThisUpdate(d.readTime());
        if (Next(d, 0)) {
            d.beginConstructed(BER::kContext, 0);
            setNextUpdate(d.readTime());
            d.endConstructed(BER::kContext, 0);
        }
        if (Next(d, 1)) ReadTaggedSequenceOf(d, 1, *singleExtensions());
        Leave(d);
    });
}

void ICertStatus::decode(BER::CDecoder& d) {
    Op(kResponseDecodeError, 517, [&] {
        const uint32_t n = d.currentRecord().number;
        if (n >= 3) throw HxUtil::SimpleException(0x10000001u, kFile, 500);
        setStatus(n);
        if (n == 1) {
            d.implicitTag(BER::kContext, 1, BER::kUniversal, BER::kTagSequence);
            revokedInfo()->decode(d);
        } else {
            d.implicitTag(BER::kContext, n, BER::kUniversal, BER::kTagNull);
            d.readNull();
        }
    });
}

void IRevokedInfo::decode(BER::CDecoder& d) {
    Op(kResponseDecodeError, 547, [&] {
        Enter(d);
        setRevocationTime(d.readTime());
        if (Next(d, 0)) {
            d.beginConstructed(BER::kContext, 0);
            setRevocationReason(d.readEnumerated());
            d.endConstructed(BER::kContext, 0);
        }
        Leave(d);
    });
}

} // namespace OCSP
