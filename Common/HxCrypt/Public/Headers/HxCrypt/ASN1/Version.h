// The version field of a structure.  The templates fix the version or bound it; whether the
// field is written or looked for is the structure codec's decision.
#pragma once
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxUtil/Exception.h>

namespace ASN1 {

constexpr uint32_t kVersionError = 0x22000013u;

class IVersion {
public:
    virtual BER::CEncoderRef encodeVersion() const { return BER::newIntegerEncoder(getVersion()); }
    virtual void decodeVersion(BER::CDecoder& decoder) { setVersion(decoder.readInteger()); }
    virtual long getVersion() const = 0;
    virtual void setVersion(long version) = 0;

protected:
    ~IVersion() = default;
};

// Reads an INTEGER version; a value that does not fit is returned as -1.
inline long ReadVersion(BER::CDecoder& decoder) {
    bool overflow = false;
    const uint32_t v = decoder.readInteger(&overflow);
    return overflow || v > 0x7FFFFFFFu ? -1 : static_cast<long>(v);
}

template <long N> class IVersionDefault : public IVersion {
public:
    BER::CEncoderRef encodeVersion() const override { return BER::newIntegerEncoder(N); }
    void decodeVersion(BER::CDecoder& decoder) override {
        if (ReadVersion(decoder) != N) throw HxUtil::SimpleException(kVersionError, "ASN1", 266);
    }
    long getVersion() const override { return N; }
    void setVersion(long) override {}

protected:
    ~IVersionDefault() = default;
};

template <long Lo, long Hi> class IVersionRange : public IVersion {
public:
    BER::CEncoderRef encodeVersion() const override {
        const long v = getVersion();
        if (v < Lo || v > Hi) throw HxUtil::SimpleException(kVersionError, "ASN1", 285);
        return BER::newIntegerEncoder(v);
    }
    void decodeVersion(BER::CDecoder& decoder) override {
        const long v = ReadVersion(decoder);
        if (v < Lo || v > Hi) throw HxUtil::SimpleException(kVersionError, "ASN1", 294);
        setVersion(v);
    }

protected:
    ~IVersionRange() = default;
};

} // namespace ASN1
