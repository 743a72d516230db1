// The attrValues of a PKCS #7 / CMS attribute with one value: a SET OF holding exactly that
// value, which is kept as its DER.
#pragma once
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxUtil/Base.h>
#include <HxUtil/MemBlob.h>

namespace HxPKI {

class PKCS7AttrWrapper : public HxUtil::CBase, public HxCrypt::ICodec {
public:
    explicit PKCS7AttrWrapper(const HxUtil::IConstMem& valueDer) : value_(valueDer, 64) {}
    BER::CEncoderRef encode() const override;
    // Takes the single element of the SET read.
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new PKCS7AttrWrapper(*this); }
    const HxUtil::CMemBlob& value() const { return value_; }

private:
    HxUtil::CMemBlob value_;
};

// Made from the DER of the SET; the decoder's failure passes for anything else.
class PKCS7AttrUnWrapper : public PKCS7AttrWrapper {
public:
    explicit PKCS7AttrUnWrapper(const HxUtil::IConstMem& setDer)
        : PKCS7AttrWrapper(HxUtil::CMemBlob()) {
        decode(setDer);
    }
    ICodec* clone() const override { return new PKCS7AttrUnWrapper(*this); }
};

} // namespace HxPKI

namespace HxPKI::SPIUtils {
HxUtil::CMemBlob WrapAttribute(const HxUtil::IConstMem& valueDer);
HxUtil::CMemBlob UnwrapAttribute(const HxUtil::IConstMem& setDer);
} // namespace HxPKI::SPIUtils
