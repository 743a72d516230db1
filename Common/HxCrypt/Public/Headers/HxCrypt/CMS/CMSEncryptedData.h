// CMS EncryptedData: a content encrypted under an algorithm and a key the caller supplies.
// A value made here holds the plain form and encrypts anew at every encoding; a decoded value
// holds the encrypted form until it is decrypted.
#pragma once
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/PKCS7/CMSStructures.h>
#include <HxCrypt/Keys/SymmetricKey.h>
#include <HxUtil/Validity.h>
#include <HxUtil/PImpl.h>

#include <functional>
#include <memory>

namespace HxCrypt {

// Use of a value that was never made usable (or whose decoding failed).
constexpr uint32_t kCMSInvalidValue = 0x1000000bu;

class CMSEncryptedDataImpl : public HxUtil::CBase,
                             public PKCS7::IEncryptedData,
                             public HxUtil::CValidity {
public:
    // The content type, algorithm and encrypted bytes, as read or about to be written.
    class EncryptedForm : public HxUtil::CBase, public PKCS7::IEncryptedContentInfo {
    public:
        EncryptedForm() = default;
        EncryptedForm(const COID& type, const CAlgorithmID& algorithm,
                      const HxUtil::IConstMem& content);
        EncryptedForm(const EncryptedForm& other) = default;

        COID getContentType() const override { return contentType; }
        void setContentType(const COID& type) override { contentType = type; }
        ICodec* getContentEncryptionAlgorithm() const override { return &algorithm; }
        HxUtil::CMemBlob getEncryptedContent() const override { return content; }
        void setEncryptedContent(const HxUtil::IConstMem& bytes) override;

        COID contentType;
        mutable CAlgorithmID algorithm;
        HxUtil::CMemBlob content;
    };

    struct PlainForm {
        CMSContentInfo content;
        CAlgorithmID algorithm;
        CSymmetricKey key;
    };

    // Not valid; an empty encrypted form to decode into.
    CMSEncryptedDataImpl();
    CMSEncryptedDataImpl(const CMSContentInfo& content, const CAlgorithmID& algorithm,
                         const CSymmetricKey& key);
    CMSEncryptedDataImpl(const CMSEncryptedDataImpl& other);
    CMSEncryptedDataImpl& operator=(const CMSEncryptedDataImpl&) = delete;

    // The encrypted form; null while only the plain form is held (outside encodeWith).
    PKCS7::IEncryptedContentInfo* getEncryptedContentInfo() const override {
        return encrypted_.get();
    }

    // Runs an encoder body with the encrypted form in place: made from the plain form (the
    // content encrypted now) when there is one, and removed again afterwards.
    BER::CEncoderRef encodeWith(const std::function<BER::CEncoderRef()>& body) const;
    // Starts a decoding: not valid, no plain form, an empty encrypted form to read into.
    void beginDecode();
    void endDecode() { setValid(true); }

    bool isDecrypted() const;
    void decrypt(const CSymmetricKey& key);
    CAlgorithmID getContentEncryptionAlgorithm() const;
    const PlainForm& plain(int line) const;
    PlainForm& plain(int line);

private:
    mutable std::unique_ptr<EncryptedForm> encrypted_;
    std::unique_ptr<PlainForm> plain_;
};

// A copy-on-write handle.
class CMSEncryptedData : public HxUtil::CBase, public ICodec {
public:
    // Not valid until decoded.
    CMSEncryptedData();
    // The content to be encrypted under the algorithm (its parameters carry the IV) and key.
    CMSEncryptedData(const CMSContentInfo& content, const CAlgorithmID& algorithm,
                     const CSymmetricKey& key);
    // The DER of an EncryptedData.
    explicit CMSEncryptedData(const HxUtil::IConstMem& der);
    CMSEncryptedData(const CMSEncryptedData& other) = default;
    CMSEncryptedData& operator=(const CMSEncryptedData& other) = default;

    // Encrypts the plain content anew, or writes the encrypted form as read.
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    CMSEncryptedData* clone() const override { return new CMSEncryptedData(*this); }

    bool isDecrypted() const { return impl_->isDecrypted(); }
    // Builds the plain form with the key; does nothing when it is already there.  A wrong key
    // or damaged data raises the cipher's failure and leaves the value encrypted.
    void decrypt(const CSymmetricKey& key) { impl_.writable()->decrypt(key); }
    CAlgorithmID getContentEncryptionAlgorithm() const;
    // The plain content and key (0x2200000d before decryption).
    const CMSContentInfo& getContent() const;
    CMSContentInfo& getContent();
    const CSymmetricKey& getKey() const;

    const CMSEncryptedDataImpl& impl() const { return *impl_; }
    CMSEncryptedDataImpl& writableImpl() { return *impl_.writable(); }

private:
    HxUtil::COWPImpl<CMSEncryptedDataImpl> impl_;
};

} // namespace HxCrypt
