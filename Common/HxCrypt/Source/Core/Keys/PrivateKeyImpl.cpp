/*
 * Keeps a private key as masked DER and decodes it on first need into a form that shares no
 * storage with the unmasked bytes. decodedForm() unmasks, decodes, gives the values their own
 * bytes and wipes the plain copy; der() goes the other way when only the decoded form is left.
 * Both fill mutable members from const methods.
 */
#include "PrivateKeyImpl.h"

#include "BlobWipe.h"
#include "CryptRows.h"

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Certificates/TVPair.h>

namespace HxCrypt {

namespace {

// The attribute set as the PrivateKeyInfo codec reads and writes it: one SET OF Attribute.
class AttributeCodec : public HxUtil::CBase, public ICodec {
public:
    AttributeCodec() = default;
    AttributeCodec(const AttributeCodec& other) : HxUtil::CBase(), ICodec(), set_(other.set_) {}
    BER::CEncoderRef encode() const override { return set_.encode(); }
    void decode(const HxUtil::IConstMem& der) override {
        BER::CDecoder reader(der);
        set_.decode(reader);
    }
    // The caller owns the result; the copy constructor of PrivKeyDecodedInfo puts it straight into
    // its unique_ptr.
    AttributeCodec* clone() const override { return new AttributeCodec(*this); }

private:
    CTVPairSet set_;
};

} // namespace

std::unique_ptr<ICodec> NewAttributeSet() {
    return std::make_unique<AttributeCodec>();
}

PrivKeyDecodedInfo::PrivKeyDecodedInfo() : attributeSet(NewAttributeSet()) {}

PrivKeyDecodedInfo::PrivKeyDecodedInfo(const PrivKeyDecodedInfo& other)
    : HxUtil::CBase(), PKCS8::IPrivateKeyInfo(), algorithm(other.algorithm), key(other.key),
      attributeSet(other.attributeSet->clone()) {}

PrivKeyDecodedInfo::~PrivKeyDecodedInfo() = default;

// The decoded form is copied too, because it is the only source of the key when `encoded` is
// empty.
CPrivateKeyImpl::CPrivateKeyImpl(const CPrivateKeyImpl& other) : encoded(other.encoded) {
    if (other.decoded) decoded = std::make_unique<PrivKeyDecodedInfo>(*other.decoded);
}

PrivKeyDecodedInfo& CPrivateKeyImpl::decodedForm() const {
    if (decoded) return *decoded;
    HxUtil::CMemBlob plain = encoded.getData();
    // The destructor runs on return and on a throw alike. `plain` is declared first, so it still
    // exists when it is wiped.
    struct Wipe {
        HxUtil::CMemBlob& plain;
        ~Wipe() { WipeStorage(plain); }
    } wipe{plain};
    auto fresh = std::make_unique<PrivKeyDecodedInfo>();
    {
        BER::CDecoder reader(plain);
        fresh->decode(reader);
    }
    // Values decoded from the plain DER may share its storage; give them their own bytes
    // before the plain DER is wiped.
    fresh->algorithm = CAlgorithmID(EncodeAlgorithm(fresh->algorithm));
    HxUtil::CMemBlob attributes = BER::encodeToBlob(fresh->attributeSet->encode());
    fresh->attributeSet = NewAttributeSet();
    // With no attributes the encoding is empty, and the new set stays empty instead of being
    // handed zero bytes to decode.
    if (attributes.Size() != 0) fresh->attributeSet->decode(attributes);
    // Stored last: a failure above leaves `decoded` null, and the next call starts again.
    decoded = std::move(fresh);
    return *decoded;
}

HxUtil::CMemBlob CPrivateKeyImpl::der() const {
    if (encoded.size() == 0 && decoded) {
        HxUtil::CMemBlob der = BER::encodeToBlob(decoded->encode());
        encoded.assign(der);
        return der;
    }
    return encoded.getData();
}

} // namespace HxCrypt
