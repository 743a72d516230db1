// Values of CMS attributes (signingTime, contentType, messageDigest) and the two generic
// carriers of one attribute value as DER.  As an ICodec each writes and reads the whole
// SET OF AttributeValue; asValueSet() presents the same value through the single-value set
// interface.
#pragma once
#include <HxCrypt/ASN1/Collection.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/Base.h>
#include <HxUtil/Time.h>

namespace HxCrypt {

class CSingleValuedAttr : public HxUtil::CBase, public ICodec {
public:
    CSingleValuedAttr() : face_(*this) {}
    CSingleValuedAttr(const CSingleValuedAttr&) : HxUtil::CBase(), ICodec(), face_(*this) {}
    CSingleValuedAttr& operator=(const CSingleValuedAttr&) { return *this; }

    // SET { value }.
    BER::CEncoderRef encode() const override { return face_.encodeSet(); }
    // A SET of exactly one value (0x21000003 otherwise).
    void decode(const HxUtil::IConstMem& der) override;

    // The one value, without the SET.
    virtual BER::CEncoderRef encodeValue() const = 0;
    virtual void decodeValue(BER::CDecoder& decoder) = 0;

    ASN1::ISetOfOne<ASN1::IAnything>& asValueSet() { return face_; }
    const ASN1::ISetOfOne<ASN1::IAnything>& asValueSet() const { return face_; }

private:
    class Face : public ASN1::ISetOfOne<ASN1::IAnything> {
    public:
        explicit Face(CSingleValuedAttr& owner) : owner_(owner) {}
        BER::CEncoderRef encode() const override { return owner_.encodeValue(); }
        void decode(BER::CDecoder& d) override { owner_.decodeValue(d); }

    private:
        CSingleValuedAttr& owner_;
    };
    Face face_;
};

// signingTime: written as UTCTime, read from UTCTime or GeneralizedTime.
class CSigningTimeAttr : public CSingleValuedAttr, public HxUtil::CTime {
public:
    CSigningTimeAttr() = default;
    explicit CSigningTimeAttr(const HxUtil::CTime& time) : HxUtil::CTime(time) {}
    explicit CSigningTimeAttr(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encodeValue() const override;
    void decodeValue(BER::CDecoder& decoder) override;
    ICodec* clone() const override { return new CSigningTimeAttr(*this); }
};

class CContentTypeAttr : public CSingleValuedAttr, public COID {
public:
    CContentTypeAttr() = default;
    explicit CContentTypeAttr(const COID& type) : COID(type) {}
    explicit CContentTypeAttr(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encodeValue() const override { return BER::newOIDEncoder(*this); }
    void decodeValue(BER::CDecoder& d) override { COID::operator=(d.readOID()); }
    ICodec* clone() const override { return new CContentTypeAttr(*this); }
};

class CMessageDigestAttr : public CSingleValuedAttr, public HxUtil::CMemBlob {
public:
    CMessageDigestAttr() = default;
    explicit CMessageDigestAttr(const HxUtil::IConstMem& digest, bool isDER);
    BER::CEncoderRef encodeValue() const override { return BER::newOctetStringEncoder(*this); }
    void decodeValue(BER::CDecoder& d) override {
        HxUtil::CMemBlob::operator=(d.readOctetString());
    }
    ICodec* clone() const override { return new CMessageDigestAttr(*this); }
};

} // namespace HxCrypt

// Carries the DER of one value into a SET; reading does nothing.
class PKCS7AttrWrapper : public HxCrypt::CSingleValuedAttr {
public:
    PKCS7AttrWrapper() = default;
    explicit PKCS7AttrWrapper(const HxUtil::IConstMem& valueDer) : der_(valueDer, 64) {}
    BER::CEncoderRef encodeValue() const override { return BER::newEncodedEncoder(der_); }
    void decodeValue(BER::CDecoder&) override {}
    void decode(const HxUtil::IConstMem&) override {}
    ICodec* clone() const override { return new PKCS7AttrWrapper(*this); }
    const HxUtil::CMemBlob& value() const { return der_; }

private:
    HxUtil::CMemBlob der_;
};

// Takes the complete DER of the one value of a SET; writes nothing.
class PKCS7AttrUnWrapper : public HxCrypt::CSingleValuedAttr {
public:
    PKCS7AttrUnWrapper() = default;
    explicit PKCS7AttrUnWrapper(const HxUtil::IConstMem& setDer) { decode(setDer); }
    BER::CEncoderRef encode() const override { return BER::newEncoderRef(); }
    BER::CEncoderRef encodeValue() const override { return BER::newEncoderRef(); }
    void decodeValue(BER::CDecoder& d) override { der_ = d.readEncoded(); }
    ICodec* clone() const override { return new PKCS7AttrUnWrapper(*this); }
    const HxUtil::CMemBlob& value() const { return der_; }

private:
    HxUtil::CMemBlob der_;
};
