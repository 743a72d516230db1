#include <HxCrypt/PKCS12/PKCS12Structures.h>

#include "CodecGuard.h"
#include "SequenceSteps.h"

#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/PKCS12/PasswordIterations.h>
#include <HxUtil/Exception.h>

namespace PKCS12 {
namespace {

constexpr const char* kFile = "PKCS12";

using ASN1::BeginSequence;
using ASN1::EndSequence;

} // namespace

void RequireX509CertType(const HxCrypt::COID& certId) {
    if (!certId.is(HxCrypt::OIDRow::kX509Certificate))
        throw HxUtil::SimpleException(kUnsupportedCertType, kFile, 103);
}

BER::CEncoderRef IMacData::encode() const {
    return ASN1::Guarded(kEncodeError, kFile, __LINE__, [&] {
        return BER::newFlatSequence({getMac()->encode(), BER::newOctetStringEncoder(getMacSalt()),
                                     BER::newIntegerEncoder(getIterations())});
    });
}

void IMacData::decode(BER::CDecoder& d) {
    ASN1::Guarded(kDecodeError, kFile, __LINE__, [&] {
        BeginSequence(d);
        getMac()->decode(d, false);
        setMacSalt(d.readOctetString());
        if (d.hasMore()) {
            bool overflow = false;
            const uint32_t n = d.readInteger(&overflow);
            // Refused here, before the MAC key is derived from it.
            HxCrypt::requireIterationCount(overflow ? UINT64_MAX : n);
            setIterations(int32_t(n));
        } else {
            setIterations(1);
        }
        EndSequence(d);
    });
}

BER::CEncoderRef ISafeBag::encode() const {
    return ASN1::Guarded(kEncodeError, kFile, __LINE__, [&] {
        BER::CEncoderRef attributes = getBagAttributes()->encode();
        if (BER::contentLength(attributes) == 0) attributes = BER::CEncoderRef();
        BER::CEncoderRef value = encodeBagValue();
        BER::CEncoderRef wrapped =
            value.empty()
                ? BER::newUniversalEncoder(BER::kContext, BER::kConstructed, 0, HxUtil::CMemBlob())
                : BER::newExplicitTagger(value, 0, BER::kContext);
        return BER::newFlatSequence({BER::newOIDEncoder(getBagId()), wrapped, attributes});
    });
}

void ISafeBag::decode(BER::CDecoder& d) {
    ASN1::Guarded(kDecodeError, kFile, __LINE__, [&] {
        BeginSequence(d);
        setBagId(d.readOID());
        d.beginConstructed(BER::kContext, 0);
        decodeBagValue(d);
        d.endConstructed(BER::kContext, 0);
        if (d.hasMore()) getBagAttributes()->decode(d);
        EndSequence(d);
    });
}

BER::CEncoderRef ICertBag::encode() const {
    return ASN1::Guarded(kEncodeError, kFile, __LINE__, [&] {
        return BER::newFlatSequence(
            {BER::newOIDEncoder(HxCrypt::COID(HxCrypt::OIDRow::kX509Certificate)),
             BER::newExplicitTagger(BER::newOctetStringEncoder(getCertValue()), 0, BER::kContext)});
    });
}

void ICertBag::decode(BER::CDecoder& d) {
    ASN1::Guarded(kDecodeError, kFile, __LINE__, [&] {
        BeginSequence(d);
        const HxCrypt::COID certId = d.readOID();
        if (!certId.is(HxCrypt::OIDRow::kX509Certificate) &&
            !certId.is(HxCrypt::OIDRow::kSdsiCertificate))
            throw HxUtil::SimpleException(kUnknownCertType, kFile, __LINE__);
        RequireX509CertType(certId);
        d.beginConstructed(BER::kContext, 0);
        setCertValue(d.readOctetString());
        d.endConstructed(BER::kContext, 0);
        EndSequence(d);
    });
}

BER::CEncoderRef IPFX::encode() const {
    return ASN1::Guarded(kEncodeError, kFile, __LINE__, [&] {
        // The authSafe first: its encoder computes the MAC the MacData then carries.
        BER::CEncoderRef version = encodeVersion();
        BER::CEncoderRef authSafe = getAuthSafe()->encode();
        const IMacData* mac = getMacData();
        return BER::newFlatSequence({version, authSafe, mac ? mac->encode() : BER::CEncoderRef()});
    });
}

void IPFX::decode(BER::CDecoder& d) {
    ASN1::Guarded(kDecodeError, kFile, __LINE__, [&] {
        BeginSequence(d);
        decodeVersion(d);
        getAuthSafe()->decode(d);
        getMacData()->decode(d);
        EndSequence(d);
    });
}

} // namespace PKCS12
