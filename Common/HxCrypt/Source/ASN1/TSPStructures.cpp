// The generic codecs of the time-stamp protocol's structures.
#include "ASN1/CodecGuard.h"
#include "ASN1/SequenceSteps.h"

#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/TSP/Structures.h>
#include <HxUtil/Exception.h>

#include <utility>

namespace TSP {

namespace {

constexpr const char* kFile = "ITSP";

template <class Body> auto Op(uint32_t code, int line, Body&& body) -> decltype(body()) {
    return ASN1::Guarded(code, kFile, line, std::forward<Body>(body));
}

// Whether the next element of the open SEQUENCE has this class, form and number.
constexpr auto Next = ASN1::At;
constexpr auto Enter = ASN1::BeginSequence;
constexpr auto Leave = ASN1::EndSequence;

} // namespace

BER::CEncoderRef IMessageImprint::encodeMessageImprint() const {
    return Op(kEncodeImprintError, 61, [&] {
        return BER::newFlatSequence(
            {BER::newFlatSequence({BER::newOIDEncoder(getHashAlgorithm()), BER::newNullEncoder()}),
             BER::newOctetStringEncoder(getHashedMessage())});
    });
}

void IMessageImprint::decodeMessageImprint(BER::CDecoder& d) {
    Op(kDecodeImprintError, 91, [&] {
        Enter(d);
        Enter(d);
        setHashAlgorithm(d.readOID());
        if (d.hasMore()) d.readEncoded(); // parameters of any type, dropped
        Leave(d);
        setHashedMessage(d.readOctetString());
        Leave(d);
    });
}

BER::CEncoderRef ITSPExtension::encodeExtensions() const {
    return Op(kEncodeExtensionsError, 105, [&] { return ASN1::encodeSequenceOf(*extensions()); });
}

void ITSPExtension::decodeExtensions(BER::CDecoder& d) {
    Op(kDecodeExtensionsError, 114, [&] { ASN1::decodeSequenceOf(*extensions(), d); });
}

BER::CEncoderRef ITSPRequest::encodeRequest() const {
    return Op(kEncodeRequestError, 158, [&] {
        const HxCrypt::COID policy = getReqPolicy();
        const HxUtil::CMemBlob nonce = getNonce();
        const BER::CEncoderRef ext = encodeExtensions();
        return BER::newFlatSequence(
            {encodeVersion(), encodeMessageImprint(),
             policy.empty() ? BER::newEncoderRef() : BER::newOIDEncoder(policy),
             nonce.Size() ? BER::newSignedIntegerEncoder(nonce) : BER::newEncoderRef(),
             getCertReq() ? BER::newBooleanEncoder(true) : BER::newEncoderRef(),
             BER::contentLength(ext) ? BER::newImplicitTagger(ext, 0) : BER::newEncoderRef()});
    });
}

void ITSPRequest::decodeRequest(BER::CDecoder& d) {
    Op(kDecodeRequestError, 206, [&] {
        Enter(d);
        decodeVersion(d);
        decodeMessageImprint(d);
        if (Next(d, BER::kUniversal, BER::kPrimitive, BER::kTagOID)) setReqPolicy(d.readOID());
        if (Next(d, BER::kUniversal, BER::kPrimitive, BER::kTagInteger))
            setNonce(d.readIntegerBytes());
        if (Next(d, BER::kUniversal, BER::kPrimitive, BER::kTagBoolean))
            setCertReq(d.readBoolean());
        if (Next(d, BER::kContext, BER::kConstructed, 0)) {
            d.implicitTag(BER::kContext, 0, BER::kUniversal, BER::kTagSequence);
            decodeExtensions(d);
        }
        Leave(d);
    });
}

void ITSTInfo::decodeTSTInfo(BER::CDecoder& d) {
    Op(kDecodeTSTInfoError, 348, [&] {
        Enter(d);
        decodeVersion(d);
        setPolicy(d.readOID());
        decodeMessageImprint(d);
        setSerialNumber(d.readIntegerBytes());
        setGenTime(d.readTime());
        if (Next(d, BER::kUniversal, BER::kConstructed, BER::kTagSequence)) {
            uint32_t parts[3] = {0, 0, 0};
            Enter(d);
            if (Next(d, BER::kUniversal, BER::kPrimitive, BER::kTagInteger))
                parts[0] = d.readInteger();
            for (uint32_t n = 0; n < 2; ++n) {
                if (!Next(d, BER::kContext, BER::kPrimitive, n)) continue;
                d.implicitTag(BER::kContext, n, BER::kUniversal, BER::kTagInteger);
                parts[n + 1] = d.readInteger();
            }
            Leave(d);
            setAccuracy(parts[0], parts[1], parts[2]);
        }
        setOrdering(Next(d, BER::kUniversal, BER::kPrimitive, BER::kTagBoolean) && d.readBoolean());
        if (Next(d, BER::kUniversal, BER::kPrimitive, BER::kTagInteger))
            setNonce(d.readIntegerBytes());
        if (Next(d, BER::kContext, BER::kConstructed, 0)) {
            d.beginConstructed(BER::kContext, 0);
            setTSA(HxCrypt::CGeneralName(d.readEncoded()));
            d.endConstructed(BER::kContext, 0);
        }
        if (Next(d, BER::kContext, BER::kConstructed, 1)) {
            d.implicitTag(BER::kContext, 1, BER::kUniversal, BER::kTagSequence);
            decodeExtensions(d);
        }
        Leave(d);
    });
}

void ITimeStampToken::decodeToken(BER::CDecoder& d) {
    Op(kDecodeTokenError, 372, [&] {
        ITypeValuePair::decode(d);
        // The SignedData value parses the whole token: version, certificates and signer
        // infos included, so a broken one is refused here.
        const HxCrypt::CMSSignedData signedData =
            HxCrypt::CMSSignedData::fromContentInfo(BER::encodeToBlob(ITypeValuePair::encode()));
        const HxCrypt::CMSContentInfo& content = signedData.getContentInfo();
        HxUtil::Check(content.getContentType().is(HxCrypt::OIDRow::kIdCtTSTInfo), kNotTSTInfo,
                      kDecodeResponseError, kFile, 364);
        // The content is the complete OCTET STRING; no bytes when there is none.
        BER::CDecoder octets(content.getContent());
        BER::CDecoder tst(octets.readOctetString());
        decodeTSTInfo(tst);
    });
}

void IPKIStatusInfo::decodeStatusInfo(BER::CDecoder& d) {
    Op(kDecodeStatusError, 241, [&] {
        Enter(d);
        // A status too wide for 32 bits must not wrap into a granted one.
        bool overflow = false;
        const uint32_t status = d.readInteger(&overflow);
        setStatus(overflow ? 0xffffffffu : status);
        const auto& r = d.currentRecord();
        if (!r.endMarker && r.tagClass == BER::kUniversal && r.form == BER::kConstructed &&
            r.number == BER::kTagSequence)
            d.readEncoded(); // statusString, not kept
        const auto& f = d.currentRecord();
        if (!f.endMarker && f.tagClass == BER::kUniversal && f.number == BER::kTagBitString)
            setFailInfo(d.readBitString());
        Leave(d);
    });
}

void ITSPResponse::decodeResponse(BER::CDecoder& d) {
    Op(kDecodeResponseError, 390, [&] {
        Enter(d);
        decodeStatusInfo(d);
        if (d.hasMore()) decodeToken(d);
        Leave(d);
    });
}

} // namespace TSP
