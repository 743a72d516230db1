// SEQUENCE { type OBJECT IDENTIFIER, value ANY DEFINED BY type OPTIONAL } and SET OF such
// pairs.  Failures beneath are raised as 0x2100001c (encode) and 0x2100001d (decode).
#pragma once
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/Iterator.h>

namespace ASN1 {

constexpr uint32_t kPairEncodeError = 0x2100001cu;
constexpr uint32_t kPairDecodeError = 0x2100001du;

class ITypeValuePair {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~ITypeValuePair() = default;
    virtual HxCrypt::COID getType() const = 0;
    // For pairs of one fixed type: the given type must be that type (0x10000001).
    virtual void setType(const HxCrypt::COID& type);
    // The value's encoding; the empty encoding when there is none.
    virtual BER::CEncoderRef getValue() const = 0;
    virtual void decodeValue(BER::CDecoder& decoder) = 0;
};

class ITypeValuePairSet {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~ITypeValuePairSet() = default;
    // New iterators owned by the caller.
    virtual HxUtil::IIterator<const ITypeValuePair>* begin() const = 0;
    virtual HxUtil::IIterator<const ITypeValuePair>* end() const = 0;
    // Appends a new pair of the given type; returns an iterator on it, owned by the caller.
    virtual HxUtil::IIterator<ITypeValuePair>* addPair(const HxCrypt::COID& type) = 0;
};

} // namespace ASN1
