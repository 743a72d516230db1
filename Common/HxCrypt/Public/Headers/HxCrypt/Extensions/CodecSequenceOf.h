// SEQUENCE OF values of one codec type, kept in list order, and the scalar codecs that
// several extension and attribute values reuse.
#pragma once
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/Base.h>
#include <HxUtil/PtrList.h>
#include <HxUtil/Time.h>

#include <memory>
#include <vector>

namespace HxCrypt {

// T needs a constructor from the complete DER of one element.
template <class T> class CCodecSequenceOf : public ICodec, public HxUtil::CPtrList<T> {
public:
    CCodecSequenceOf() : HxUtil::CPtrList<T>(true) {}
    explicit CCodecSequenceOf(const HxUtil::IConstMem& der) : CCodecSequenceOf() { decode(der); }
    CCodecSequenceOf(const CCodecSequenceOf& other) = default;

    BER::CEncoderRef encode() const override {
        BER::CSequenceEncoder seq;
        BER::newSequenceEncoder(seq);
        for (const T* e : *this)
            BER::addToConstructed(seq, e->encode());
        BER::CEncoderRef out;
        BER::flattenEncoder(out, seq);
        return out;
    }
    // The new elements replace the old ones only when all of them were read.
    void decode(const HxUtil::IConstMem& der) override {
        std::vector<std::unique_ptr<T>> fresh;
        BER::CDecoder d(der);
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        while (d.hasMore())
            fresh.push_back(std::make_unique<T>(d.readEncoded()));
        this->clear();
        for (auto& e : fresh)
            this->push_back(e.release());
    }
    ICodec* clone() const override { return new CCodecSequenceOf(*this); }
};

class CInt32Codec : public HxUtil::CBase, public ICodec {
public:
    explicit CInt32Codec(int32_t value = 0) : value_(value) {}
    explicit CInt32Codec(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override { return BER::newIntegerEncoder(value_); }
    // An INTEGER that does not fit 32 signed bits raises 0x21000003.
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CInt32Codec(*this); }
    int32_t value() const { return value_; }

private:
    int32_t value_ = 0;
};

class CBooleanCodec : public HxUtil::CBase, public ICodec {
public:
    explicit CBooleanCodec(bool value = false) : value_(value) {}
    explicit CBooleanCodec(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override { return BER::newBooleanEncoder(value_); }
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CBooleanCodec(*this); }
    bool value() const { return value_; }

private:
    bool value_ = false;
};

class COIDCodec : public COID, public ICodec {
public:
    COIDCodec() = default;
    explicit COIDCodec(const COID& oid) : COID(oid) {}
    explicit COIDCodec(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override { return BER::newOIDEncoder(*this); }
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new COIDCodec(*this); }
};

// Written as GeneralizedTime, read from UTCTime or GeneralizedTime.
class GeneralizedTime : public HxUtil::CTime, public ICodec {
public:
    GeneralizedTime() = default;
    explicit GeneralizedTime(const HxUtil::CTime& time) : HxUtil::CTime(time) {}
    explicit GeneralizedTime(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override {
        return BER::newTimeEncoder(*this, BER::kTagGeneralizedTime);
    }
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new GeneralizedTime(*this); }
};

// An extension whose value is NULL; each marker extension is a subclass with its own clone.
class CNullExtension : public HxUtil::CBase, public ICodec {
public:
    BER::CEncoderRef encode() const override { return BER::newNullEncoder(); }
    void decode(const HxUtil::IConstMem& der) override;
};

} // namespace HxCrypt
