// The scalar codecs shared by extension and attribute values.
#include <HxCrypt/Extensions/CodecSequenceOf.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Time.h>

namespace HxCrypt {

void CInt32Codec::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    const HxUtil::CMemBlob c = d.readIntegerBytes();
    uint32_t skip = 0;
    const bool negative = c.Size() && (c.Data()[0] & 0x80u);
    // Drops leading sign octets until four octets are left, so a padded encoding of a small number
    // is still accepted.
    while (c.Size() - skip > 4 && c.Data()[skip] == (negative ? 0xFF : 0x00))
        ++skip;
    // An INTEGER without contents is refused, as is one with more than four octets remaining.
    if (c.Size() == 0 || c.Size() - skip > 4)
        throw HxUtil::SimpleException(BER::kDecodeError, "CertExtensions", 40);
    // Starting from all ones extends the sign of short negative values: the single octet FE gives
    // 0xFFFFFFFE, which is -2.
    uint32_t v = negative ? 0xFFFFFFFFu : 0;
    for (uint32_t i = skip; i < c.Size(); ++i)
        v = (v << 8) | c.Data()[i];
    value_ = static_cast<int32_t>(v);
}

void CBooleanCodec::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    value_ = d.readBoolean();
}

void COIDCodec::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    // The codec is itself a COID, so the value is stored by assigning the base part.
    COID::operator=(d.readOID());
}

void GeneralizedTime::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    HxUtil::CTime::operator=(d.readTime());
}

void CNullExtension::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    d.readNull();
}

} // namespace HxCrypt
