// Type-value pairs (an identifier naming a type, and a value whose syntax the type decides)
// and sets of them keyed by type.  Values stay raw DER (CDumbCodec) until code that knows
// their type installs a typed codec.
#pragma once
#include <HxCrypt/ASN1/TypeValuePair.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/Base.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/PImpl.h>

#include <map>
#include <memory>
#include <optional>

namespace HxCrypt {

class ITVPair {
public:
    virtual COID getType() const = 0;
    virtual void setType(const COID& type) = 0;
    // The value; null when there is none.
    virtual const ICodec* getValue() const = 0;
    virtual ICodec* getValue() = 0;
    // Installs value (may be null); the pair owns it and deletes the value it held before.
    virtual void setValue(ICodec* value) = 0;
    // Installs the typed reading of the value it holds (same DER); pairs that keep an
    // encoding keep it.
    virtual void installTypedValue(ICodec* value) { setValue(value); }
    virtual ~ITVPair() = default;
};

// The implementation of a pair.  The generic DER codec sees it through asTypeValuePair().
class CTVPairImpl : public HxUtil::CBase, public ITVPair {
public:
    CTVPairImpl() : face_(*this) {}
    CTVPairImpl(const COID& type, ICodec* value) : type_(type), value_(value), face_(*this) {}
    // A deep copy: the value is cloned.
    CTVPairImpl(const CTVPairImpl& other);
    CTVPairImpl& operator=(const CTVPairImpl&) = delete;
    ~CTVPairImpl() override = default;

    COID getType() const override { return type_; }
    void setType(const COID& type) override { type_ = type; }
    const ICodec* getValue() const override { return value_.get(); }
    ICodec* getValue() override { return value_.get(); }
    void setValue(ICodec* value) override;

    // The value's encoding, or the empty encoding when there is none.
    virtual BER::CEncoderRef valueEncoder() const;
    // Decodes the value element into the installed value, or keeps it raw.
    virtual void decodeValue(BER::CDecoder& decoder);
    virtual CTVPairImpl* clone() const { return new CTVPairImpl(*this); }
    // Replaces type and value by those read from the DER of a whole pair.
    void decodeFrom(const HxUtil::IConstMem& der);

    ASN1::ITypeValuePair& asTypeValuePair() { return face_; }
    const ASN1::ITypeValuePair& asTypeValuePair() const { return face_; }

private:
    class Face : public ASN1::ITypeValuePair {
    public:
        explicit Face(CTVPairImpl& owner) : owner_(owner) {}
        COID getType() const override { return owner_.type_; }
        void setType(const COID& type) override { owner_.setType(type); }
        BER::CEncoderRef getValue() const override { return owner_.valueEncoder(); }
        void decodeValue(BER::CDecoder& d) override { owner_.decodeValue(d); }

    private:
        CTVPairImpl& owner_;
    };

    COID type_;
    std::unique_ptr<ICodec> value_;
    Face face_;
};

// A copy-on-write handle of a pair.
class CTVPair : public HxUtil::CBase, public ITVPair, public ICodec {
public:
    CTVPair();
    // value is cloned.
    CTVPair(const COID& type, const ICodec& value);
    // The value kept raw, over its complete DER.
    CTVPair(const COID& type, const HxUtil::IConstMem& valueDer);
    // The DER of a whole pair; the value kept raw.
    explicit CTVPair(const HxUtil::IConstMem& pairDer);
    CTVPair(const CTVPair& other) = default;
    CTVPair& operator=(const CTVPair& other);

    COID getType() const override { return impl_->getType(); }
    void setType(const COID& type) override { impl_.writable()->setType(type); }
    const ICodec* getValue() const override { return impl_->getValue(); }
    ICodec* getValue() override { return impl_.writable()->getValue(); }
    void setValue(ICodec* value) override { impl_.writable()->setValue(value); }

    BER::CEncoderRef encode() const override { return impl_->asTypeValuePair().encode(); }
    void decode(const HxUtil::IConstMem& der) override;
    CTVPair* clone() const override { return new CTVPair(*this); }

    const CTVPairImpl& impl() const { return *impl_; }
    CTVPairImpl& writableImpl() { return *impl_.writable(); }

protected:
    explicit CTVPair(CTVPairImpl* impl) : impl_(impl) {}

private:
    HxUtil::COWPImpl<CTVPairImpl> impl_;
};

class ITVPairSet {
public:
    virtual HxUtil::CIterator<const ITVPair> begin() const = 0;
    virtual HxUtil::CIterator<ITVPair> begin() = 0;
    virtual HxUtil::CIterator<const ITVPair> end() const = 0;
    virtual HxUtil::CIterator<ITVPair> end() = 0;
    // The entry of that type, or the end.
    virtual HxUtil::CIterator<const ITVPair> find(const COID& type) const = 0;
    virtual HxUtil::CIterator<ITVPair> find(const COID& type) = 0;
    // Replaces any entry of that type; the set owns value.
    virtual void set(const COID& type, ICodec* value) = 0;
    virtual ~ITVPairSet() = default;
};

// An attribute set: one entry per type, ordered by type (COID::operator<).  Encoded as a
// SET OF SEQUENCE { type, value }.
class CTVPairSet : public HxUtil::CBase, public ITVPairSet {
public:
    using Map = std::map<COID, std::unique_ptr<ICodec>>;

    CTVPairSet();
    // Every value is cloned.
    CTVPairSet(const CTVPairSet& other);
    CTVPairSet& operator=(const CTVPairSet&) = delete;
    ~CTVPairSet() override;

    HxUtil::CIterator<const ITVPair> begin() const override;
    HxUtil::CIterator<ITVPair> begin() override;
    HxUtil::CIterator<const ITVPair> end() const override;
    HxUtil::CIterator<ITVPair> end() override;
    HxUtil::CIterator<const ITVPair> find(const COID& type) const override;
    HxUtil::CIterator<ITVPair> find(const COID& type) override;
    void set(const COID& type, ICodec* value) override;

    // What the generic SET OF codec needs.
    virtual HxUtil::IIterator<const ASN1::ITypeValuePair>* pairsBegin() const;
    virtual HxUtil::IIterator<const ASN1::ITypeValuePair>* pairsEnd() const;
    // Replaces any entry of that type by one without a value; an iterator on it.
    virtual HxUtil::IIterator<ASN1::ITypeValuePair>* insertEmpty(const COID& type);

    virtual BER::CEncoderRef encode() const { return face_.ASN1::ITypeValuePairSet::encode(); }
    // Replaces the entries by those read from the decoder's current element.
    virtual void decode(BER::CDecoder& decoder);

    size_t size() const { return map_.size(); }
    bool empty() const { return map_.empty(); }
    ASN1::ITypeValuePairSet& asTypeValuePairSet() { return face_; }
    const ASN1::ITypeValuePairSet& asTypeValuePairSet() const { return face_; }
    const Map& entries() const { return map_; }

protected:
    // Called after every change of an entry made from outside.
    virtual void changed() {}
    Map::iterator replace(const COID& type, ICodec* value);

private:
    friend class TVPairSetEntry;

    class Face : public ASN1::ITypeValuePairSet {
    public:
        explicit Face(CTVPairSet& owner) : owner_(owner) {}
        BER::CEncoderRef encode() const override { return owner_.encode(); }
        void decode(BER::CDecoder& d) override { owner_.decode(d); }
        HxUtil::IIterator<const ASN1::ITypeValuePair>* begin() const override {
            return owner_.pairsBegin();
        }
        HxUtil::IIterator<const ASN1::ITypeValuePair>* end() const override {
            return owner_.pairsEnd();
        }
        HxUtil::IIterator<ASN1::ITypeValuePair>* addPair(const COID& type) override;

    private:
        CTVPairSet& owner_;
    };

    Map map_;
    Face face_;
    bool decoding_ = false;
};

// A set that re-emits the DER it was decoded from, byte for byte, until it is changed.
class CTVPairSetWithEncodingCaching : public CTVPairSet {
public:
    CTVPairSetWithEncodingCaching() = default;
    CTVPairSetWithEncodingCaching(const CTVPairSetWithEncodingCaching& other) = default;

    BER::CEncoderRef encode() const override;
    void decode(BER::CDecoder& decoder) override;
    bool hasCachedEncoding() const { return cached_.has_value(); }

protected:
    void changed() override { cached_.reset(); }

private:
    std::optional<HxUtil::CMemBlob> cached_;
};

} // namespace HxCrypt
