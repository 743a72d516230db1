// CMS EnvelopedData: a content encrypted under a content-encryption key that is itself
// encrypted for each recipient's public key (key transport), recipients being named by the
// issuer and serial number of their certificates.  A decoded envelope keeps the bytes it was
// read from and writes them back until its recipients change.
#pragma once
#include <HxCrypt/CMS/CMSEncryptedData.h>
#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Keys/KeyInterfaces.h>

#include <memory>
#include <optional>

namespace HxCrypt {

// A recipient added while the content is not in the plain form (no content key to encrypt).
constexpr uint32_t kEnvelopeNotOpen = 0x2200000cu;
// A recipient whose key-encryption algorithm does not fit the private key.
constexpr uint32_t kRecipientKeyMismatch = 0x22000008u;

class CMSEnvelopedDataImpl : public HxUtil::CBase,
                             public PKCS7::IEnvelopedData,
                             public HxUtil::CValidity {
public:
    // One RecipientInfo; as an ICertID it is the identifier of the recipient's certificate.
    class CRecipient : public HxUtil::CBase,
                       public ICertID,
                       public PKCS7::IRecipientInfo,
                       public HxUtil::CValidity {
    public:
        // Not valid until decoded.
        CRecipient() = default;
        // For the certificate: its issuer and serial number, its public key's algorithm, and
        // the content-encryption key encrypted with that key.
        CRecipient(const CCert& cert, const CSymmetricKey& contentKey);
        CRecipient(const CRecipient& other);
        CRecipient& operator=(const CRecipient&) = delete;

        // ICertID.
        CCertName getIssuer() const override { return id_.issuerName(); }
        HxUtil::CMemBlob getSerialNumber() const override { return id_.getSerialNumber(); }

        // PKCS7::IRecipientInfo.
        void decode(BER::CDecoder& decoder) override;
        PKCS7::IIssuerAndSerialNumber* getIssuerAndSerialNumber() const override { return &id_; }
        ICodec* getKeyEncryptionAlgorithm() const override { return &keyEncryptionAlgorithm_; }
        HxUtil::CMemBlob getEncryptedKey() const override { return encryptedKey_; }
        void setEncryptedKey(const HxUtil::IConstMem& key) override;

        const CAlgorithmID& keyEncryptionAlgorithm() const { return keyEncryptionAlgorithm_; }
        // The content-encryption key (0x22000008 when the key-encryption algorithm is not the
        // key-transport algorithm of the private key).
        CSymmetricKey decryptKey(IPrivateKey& key) const;

    private:
        mutable CMSIssuerSerial id_;
        mutable CAlgorithmID keyEncryptionAlgorithm_;
        HxUtil::CMemBlob encryptedKey_;
    };

    using Recipients = CCollectionOf<CRecipient, PKCS7::IRecipientInfo>;

    // Not valid; an empty encrypted content to decode into.
    CMSEnvelopedDataImpl() = default;
    CMSEnvelopedDataImpl(const CMSContentInfo& content, const CCert& recipient,
                         const CAlgorithmID& algorithm, const CSymmetricKey& key);
    CMSEnvelopedDataImpl(const CMSEnvelopedDataImpl& other) = default;
    CMSEnvelopedDataImpl& operator=(const CMSEnvelopedDataImpl&) = delete;

    ASN1::ICollectionOf<PKCS7::IRecipientInfo>* getRecipientInfos() const override {
        return &recipients;
    }
    PKCS7::IEncryptedContentInfo* getEncryptedContentInfo() const override {
        return encryptedContent.impl().getEncryptedContentInfo();
    }

    std::optional<HxUtil::CMemBlob> cachedEncoding;
    mutable Recipients recipients;
    CMSEncryptedData encryptedContent;
};

// An owning handle; a copy is a deep copy (the encrypted content shared copy-on-write).
class CMSEnvelopedData : public HxUtil::CBase, public ICodec {
public:
    using RecipientIterator = HxUtil::CIterator<const ICertID>;

    // The content encrypted under the algorithm (its parameters carry the IV) and the key,
    // the key encrypted for the certificate's public key.
    CMSEnvelopedData(const CMSContentInfo& content, const CCert& recipient,
                     const CAlgorithmID& algorithm, const CSymmetricKey& key);
    // The DER of an EnvelopedData.
    explicit CMSEnvelopedData(const HxUtil::IConstMem& der);
    CMSEnvelopedData(const CMSEnvelopedData& other);
    CMSEnvelopedData& operator=(const CMSEnvelopedData&) = delete;
    ~CMSEnvelopedData() override;

    // The EnvelopedData of the DER of a ContentInfo (0x22000014 when it is not
    // id-envelopedData).
    static CMSEnvelopedData fromContentInfo(const HxUtil::IConstMem& contentInfoDer);

    // The bytes last read or written while the recipients are unchanged; otherwise the content
    // is encrypted again.
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    CMSEnvelopedData* clone() const override { return new CMSEnvelopedData(*this); }

    // The recipients in insertion order.
    RecipientIterator getRecipientIDsBegin() const;
    RecipientIterator getRecipientIDsEnd() const;
    // The first recipient with the identifier's issuer name and serial number, or the end.
    RecipientIterator findRecipient(const ICertID& id) const;
    // Appends a recipient for the certificate (0x2200000c while the content is not plain: a
    // decoded envelope takes recipients only after open).  Answers the first recipient.
    RecipientIterator addRecipient(const CCert& cert);
    // Erases the recipient the iterator of this envelope stands on; an end or foreign
    // iterator changes nothing.
    void removeRecipient(const RecipientIterator& position);
    // Erases the first recipient with that identifier, if there is one.
    void removeRecipient(const ICertID& id);

    // False when no recipient has the identifier; otherwise decrypts that recipient's key with
    // the private key and the content with it, and answers true.
    bool open(const ICertID& id, IPrivateKey& key);

    // The content, its algorithm and, once opened or when made here, the plain content and key.
    const CMSEncryptedData& getEncryptedContent() const;

private:
    std::unique_ptr<CMSEnvelopedDataImpl> impl_;
};

} // namespace HxCrypt
