// Name ::= SEQUENCE OF RelativeDistinguishedName; RelativeDistinguishedName ::= SET OF
// AttributeTypeAndValue.  The implementation keeps the attributes in one ordered list and
// remembers which of them continue the RDN of the attribute before them, so that a
// multi-valued RDN is written back as one SET.
#pragma once
#include <HxCrypt/ASN1/TypeValuePair.h>
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxUtil/Iterator.h>

namespace X509 {

constexpr uint32_t kEncodeError = 0x21000004u;
constexpr uint32_t kDecodeError = 0x21000005u;

class IName {
public:
    virtual BER::CEncoderRef encode() const;
    // Accepts a single SET (one RDN) as well as the SEQUENCE OF SET.
    virtual void decode(BER::CDecoder& decoder);
    virtual ~IName() = default;
    // New iterators over the attributes, owned by the caller.
    virtual HxUtil::IIterator<const ASN1::ITypeValuePair>* begin() const = 0;
    virtual HxUtil::IIterator<const ASN1::ITypeValuePair>* end() const = 0;
    // Appends a new empty attribute for the decoder; continuesRDN: it belongs to the RDN of
    // the attribute before it.
    virtual ASN1::ITypeValuePair* addAttribute(bool continuesRDN) = 0;
    // Whether the attribute belongs to the RDN of the attribute before it.
    virtual bool continuesRDN(const ASN1::ITypeValuePair& attribute) const = 0;
};

} // namespace X509
