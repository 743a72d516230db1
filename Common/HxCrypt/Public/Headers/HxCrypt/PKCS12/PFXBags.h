// The values that live inside a PKCS#12 safe contents: key bag, shrouded key bag, certificate
// bag, secret bag, the safe bag that carries one of them with its attributes, the safe
// contents list, the localKeyId attribute and the password time-out secret.
#pragma once
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Extensions/CodecSequenceOf.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/PKCS12/PKCS12Structures.h>
#include <HxCrypt/PKCS8/PrivateKeyInfo.h>
#include <HxCrypt/Keys/PrivateKey.h>
#include <HxCrypt/Keys/SymmetricKey.h>
#include <HxCrypt/Certificates/TVPair.h>
#include <HxCrypt/CMS/TypeValue.h>

#include <list>
#include <memory>

namespace HxCrypt {

class CCert;

// The secret type of the password time-out: OrvaneArc.1.1.4.
constexpr uint32_t kPasswordTimeoutRow = OIDRow::kPrivateArc_1_1_4;

// keyBag: a PrivateKeyInfo, written exactly as the key holds it.
class PFXKeyBag : public HxUtil::CBase, public ICodec {
public:
    explicit PFXKeyBag(const HxUtil::IConstMem& privateKeyInfo) : key_(privateKeyInfo) {}
    explicit PFXKeyBag(const CPrivateKey& key) : key_(key) {}

    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override { key_ = CPrivateKey(der); }
    PFXKeyBag* clone() const override { return new PFXKeyBag(*this); }

    CPrivateKey getKey() const { return key_; }

private:
    CPrivateKey key_;
};

class PFXShroudedKeyBagImpl : public HxUtil::CBase, public PKCS8::IEncryptedPrivateKeyInfo {
public:
    PFXShroudedKeyBagImpl() = default;
    PFXShroudedKeyBagImpl(const PFXShroudedKeyBagImpl& other) = default;
    PFXShroudedKeyBagImpl& operator=(const PFXShroudedKeyBagImpl& other) = default;

    ICodec& encryptionAlgorithm() override { return algorithm_; }
    HxUtil::CMemBlob encryptedData() const override { return data_; }
    void setEncryptedData(const HxUtil::IConstMem& data) override { data_ = data; }
    const CAlgorithmID& algorithm() const { return algorithm_; }
    void setAlgorithm(const CAlgorithmID& algorithm) { algorithm_ = algorithm; }

private:
    CAlgorithmID algorithm_;
    HxUtil::CMemBlob data_;
};

// pkcs8ShroudedKeyBag: EncryptedPrivateKeyInfo under a password-based scheme.
class PFXShroudedKeyBag : public HxUtil::CBase, public ICodec {
public:
    PFXShroudedKeyBag() = default;
    explicit PFXShroudedKeyBag(const HxUtil::IConstMem& der) { decode(der); }
    // The key's PrivateKeyInfo encrypted under the algorithm (copied) and the password.
    PFXShroudedKeyBag(const CPrivateKey& key, const CSymmetricKey& password,
                      const CAlgorithmID& algorithm);

    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    PFXShroudedKeyBag* clone() const override { return new PFXShroudedKeyBag(*this); }

    // The key; a wrong password fails in the decryption or in the PrivateKeyInfo check.
    CPrivateKey decryptKey(const CSymmetricKey& password) const;
    // Re-encrypts under the same algorithm and parameters; on any failure nothing changes.
    void changePassword(const CSymmetricKey& oldPassword, const CSymmetricKey& newPassword);

    const PFXShroudedKeyBagImpl& impl() const { return impl_; }

private:
    mutable PFXShroudedKeyBagImpl impl_;
};

class PFXCertBagImpl : public HxUtil::CBase, public PKCS12::ICertBag {
public:
    HxUtil::CMemBlob getCertValue() const override { return cert_; }
    void setCertValue(const HxUtil::IConstMem& der) override { cert_ = HxUtil::CMemBlob(der, 64); }

private:
    HxUtil::CMemBlob cert_;
};

// certBag holding one X.509 certificate, kept as its DER.
class PFXCertBag : public HxUtil::CBase, public ICodec {
public:
    PFXCertBag() = default;
    // The DER of a CertBag.
    explicit PFXCertBag(const HxUtil::IConstMem& bagDer) { decode(bagDer); }
    // A bag holding a copy of the certificate.
    explicit PFXCertBag(const CCert& certificate);
    static PFXCertBag fromCertificate(const HxUtil::IConstMem& certificateDer);

    BER::CEncoderRef encode() const override { return impl_.encode(); }
    void decode(const HxUtil::IConstMem& der) override;
    PFXCertBag* clone() const override { return new PFXCertBag(*this); }

    // The certificate, and its DER.
    CCert getCert() const;
    HxUtil::CMemBlob getCertificate() const { return impl_.getCertValue(); }

private:
    PFXCertBagImpl impl_;
};

// secretBag: SEQUENCE { secretTypeId OBJECT IDENTIFIER, secretValue [0] EXPLICIT ANY }.
// Read also without the [0] wrapper, the form older files of this system hold.
class PFXSecretBag : public HxUtil::CBase, public ICodec, public ITVPair {
public:
    PFXSecretBag() = default;
    PFXSecretBag(const COID& type, const ICodec& value) : type_(type), value_(value.clone()) {}
    explicit PFXSecretBag(const HxUtil::IConstMem& der) { decode(der); }
    PFXSecretBag(const PFXSecretBag& other);
    PFXSecretBag& operator=(const PFXSecretBag& other);

    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    PFXSecretBag* clone() const override { return new PFXSecretBag(*this); }

    COID getType() const override { return type_; }
    void setType(const COID& type) override { type_ = type; }
    const ICodec* getValue() const override { return value_.get(); }
    ICodec* getValue() override { return value_.get(); }
    void setValue(ICodec* value) override { value_.reset(value); }

private:
    COID type_;
    std::unique_ptr<ICodec> value_;
};

class PFXSafeBagImpl : public HxUtil::CBase, public PKCS12::ISafeBag {
public:
    PFXSafeBagImpl() = default;
    PFXSafeBagImpl(const PFXSafeBagImpl& other);

    COID getBagId() const override { return type_; }
    void setBagId(const COID& id) override { type_ = id; }
    BER::CEncoderRef encodeBagValue() const override;
    void decodeBagValue(BER::CDecoder& decoder) override;
    ASN1::ITypeValuePairSet* getBagAttributes() const override {
        return &attributes_.asTypeValuePairSet();
    }

    COID type_;
    std::unique_ptr<ICodec> value_;
    mutable CTVPairSet attributes_;
};

// One safe bag: its type, its value and its attributes.
class PFXSafeBag : public HxUtil::CBase, public ICodec, public ITVPair {
public:
    PFXSafeBag() : impl_(std::make_unique<PFXSafeBagImpl>()) {}
    explicit PFXSafeBag(const HxUtil::IConstMem& der) : PFXSafeBag() { decode(der); }
    explicit PFXSafeBag(const PFXCertBag& value) : PFXSafeBag(OIDRow::kCertBag, value) {}
    explicit PFXSafeBag(const PFXShroudedKeyBag& value)
        : PFXSafeBag(OIDRow::kPkcs8ShroudedKeyBag, value) {}
    explicit PFXSafeBag(const PFXSecretBag& value) : PFXSafeBag(OIDRow::kSecretBag, value) {}
    PFXSafeBag(const PFXSafeBag& other)
        : HxUtil::CBase(other), ICodec(other), ITVPair(other),
          impl_(std::make_unique<PFXSafeBagImpl>(*other.impl_)) {}
    PFXSafeBag& operator=(const PFXSafeBag& other) {
        if (this != &other) impl_ = std::make_unique<PFXSafeBagImpl>(*other.impl_);
        return *this;
    }

    BER::CEncoderRef encode() const override { return impl_->encode(); }
    void decode(const HxUtil::IConstMem& der) override;
    PFXSafeBag* clone() const override { return new PFXSafeBag(*this); }

    COID getType() const override { return impl_->type_; }
    void setType(const COID& type) override { impl_->type_ = type; }
    const ICodec* getValue() const override { return impl_->value_.get(); }
    ICodec* getValue() override { return impl_->value_.get(); }
    void setValue(ICodec* value) override { impl_->value_.reset(value); }
    bool is(uint32_t row) const { return impl_->type_.is(row); }

    const CTVPairSet& getAttributes() const { return impl_->attributes_; }
    CTVPairSet& getAttributes() { return impl_->attributes_; }
    // The value as T (typed access: 0x22000014 when the bag is not of type `row`).
    template <class T> T* valueAs(uint32_t row) { return getTypedValue<T>(*this, row); }

private:
    PFXSafeBag(uint32_t row, const ICodec& value);
    std::unique_ptr<PFXSafeBagImpl> impl_;
};

// SafeContents ::= SEQUENCE OF SafeBag; the newest bag first.  Decoding inserts each bag at
// the front, so a decoded list holds the bags in the reverse order of the file.
class PFXSafeContents : public HxUtil::CBase, public ICodec {
public:
    using Bags = std::list<PFXSafeBag>;

    PFXSafeContents() = default;
    explicit PFXSafeContents(const HxUtil::IConstMem& der) { decode(der); }

    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    PFXSafeContents* clone() const override { return new PFXSafeContents(*this); }

    Bags::iterator add(const PFXSafeBag& bag) { return bags_.insert(bags_.begin(), bag); }
    void erase(Bags::iterator at) { bags_.erase(at); }
    Bags::iterator begin() { return bags_.begin(); }
    Bags::iterator end() { return bags_.end(); }
    Bags::const_iterator begin() const { return bags_.begin(); }
    Bags::const_iterator end() const { return bags_.end(); }
    bool empty() const { return bags_.empty(); }
    size_t size() const { return bags_.size(); }

private:
    Bags bags_;
};

// localKeyId: SET { OCTET STRING }, the value of the attribute 1.2.840.113549.1.9.21.
class CLocalKeyIDAttr : public HxUtil::CBase, public ICodec {
public:
    // fromDER clear: bytes are the identifier; set: the DER of the value SET.
    CLocalKeyIDAttr(const HxUtil::IConstMem& bytes, bool fromDER);

    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    CLocalKeyIDAttr* clone() const override { return new CLocalKeyIDAttr(*this); }

    const HxUtil::CMemBlob& getKeyID() const { return id_; }

private:
    HxUtil::CMemBlob id_;
};

template <> struct TypedValueTraits<CLocalKeyIDAttr> {
    static CLocalKeyIDAttr* fromDER(const HxUtil::CMemBlob& der) {
        return new CLocalKeyIDAttr(der, true);
    }
};

// The password time-out kept in a secret bag: an unsigned 32-bit number of seconds as INTEGER.
class CQvklinePasswordTimeout : public HxUtil::CBase, public ICodec {
public:
    explicit CQvklinePasswordTimeout(uint32_t value = 0) : value_(value) {}
    explicit CQvklinePasswordTimeout(const HxUtil::IConstMem& der) { decode(der); }

    BER::CEncoderRef encode() const override { return BER::newIntegerEncoder(int64_t(value_)); }
    // A number that needs more than 32 bits, or a negative one, reads as 0.
    void decode(const HxUtil::IConstMem& der) override;
    CQvklinePasswordTimeout* clone() const override { return new CQvklinePasswordTimeout(*this); }

    uint32_t getValue() const { return value_; }

private:
    uint32_t value_ = 0;
};

// The attribute certificates a digital-ID file keeps in a secret bag: a SEQUENCE OF whose
// elements stay the DER they were read as.
class CQvklineAttributeCerts : public CCodecSequenceOf<CDumbCodec> {
public:
    CQvklineAttributeCerts() = default;
    explicit CQvklineAttributeCerts(const HxUtil::IConstMem& der) : CCodecSequenceOf(der) {}
    ~CQvklineAttributeCerts() override = default;
};

// The localKeyId of a bag; null when it has none.
const CLocalKeyIDAttr* findLocalKeyID(PFXSafeBag& bag);
// Sets the bag's localKeyId to the identifier.
void setLocalKeyID(PFXSafeBag& bag, const HxUtil::IConstMem& keyId);

} // namespace HxCrypt
