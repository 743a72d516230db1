// Attribute value wrappers.
#include <HxPKI/AttrWrappers.h>

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/BER/Tag.h>

// Converts between the DER of one attribute value and the SET that an attribute carries it in.
// encode wraps the value in a SET of one, decode takes it out again, and the SPIUtils functions do
// the same on plain byte buffers.
BER::CEncoderRef HxPKI::PKCS7AttrWrapper::encode() const {
    BER::CSetEncoder set;
    BER::newSetEncoder(set);
    BER::addToSet(set, BER::newEncodedEncoder(value_));
    BER::CEncoderRef out;
    BER::flattenEncoder(out, set);
    return out;
}

void HxPKI::PKCS7AttrWrapper::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSet);
    HxUtil::CMemBlob value = d.readEncoded();
    d.endConstructed(BER::kUniversal, BER::kTagSet);
    // Assigned only after the whole SET has been read, so a decode that throws keeps the old
    // value.
    value_ = value;
}

namespace HxPKI::SPIUtils {
HxUtil::CMemBlob WrapAttribute(const HxUtil::IConstMem& valueDer) {
    return HxCrypt::EncodeToBlob(PKCS7AttrWrapper(valueDer));
}
HxUtil::CMemBlob UnwrapAttribute(const HxUtil::IConstMem& setDer) {
    return PKCS7AttrUnWrapper(setDer).value();
}
} // namespace HxPKI::SPIUtils
