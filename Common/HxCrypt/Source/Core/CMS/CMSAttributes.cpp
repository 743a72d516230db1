// CMS attribute value codecs.
#include <HxCrypt/CMS/CMSAttributes.h>

namespace HxCrypt {

void CSingleValuedAttr::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    face_.decodeSet(d);
}

BER::CEncoderRef CSigningTimeAttr::encodeValue() const {
    return BER::newValidityTimeEncoder(*this);
}

void CSigningTimeAttr::decodeValue(BER::CDecoder& d) {
    HxUtil::CTime::operator=(d.readTime());
}

CMessageDigestAttr::CMessageDigestAttr(const HxUtil::IConstMem& digest, bool isDER) {
    if (isDER)
        decode(digest);
    else
        HxUtil::CMemBlob::operator=(HxUtil::CMemBlob(digest));
}

} // namespace HxCrypt
