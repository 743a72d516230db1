// All safe bags of a PKCS#12 file as one sequence: one iterator walks every bag of every
// usable safe contents (plain id-data and decrypted id-encryptedData), ContentInfos in list
// order and bags newest first, with the editing operations built on that view.
#pragma once
#include <HxCrypt/PKCS12/PFXBags.h>
#include <HxCrypt/PKCS12/PFXEncryptedData.h>
#include <HxCrypt/PKCS12/PFXImpl.h>

#include <memory>
#include <optional>

namespace HxCrypt {

class LinearizedPFX {
public:
    class iterator {
    public:
        PFXSafeBag& operator*() const { return **bag_; }
        PFXSafeBag* operator->() const { return &**bag_; }
        iterator& operator++();
        bool operator==(const iterator& other) const;

    private:
        friend class LinearizedPFX;
        using InfoIt = PFXImpl::ContentInfos::iterator;
        iterator(LinearizedPFX* owner, InfoIt info) : owner_(owner), info_(info) {}
        // Moves to the first bag of the first usable ContentInfo from info_ on, or the end.
        void settle();

        LinearizedPFX* owner_ = nullptr;
        InfoIt info_;
        PFXSafeContents* contents_ = nullptr;
        std::optional<PFXSafeContents::Bags::iterator> bag_;
    };

    // Reads a file: PFX decoded, MAC verified, encrypted safe contents decrypted where they
    // can be (the others are met by iteration as 0x2200000d).
    LinearizedPFX(const HxUtil::IConstMem& der, const CSymmetricKey& password);
    // A new file: 20-byte random MAC salt, 1024 iterations, HMAC-SHA-1.
    explicit LinearizedPFX(const CSymmetricKey& password);
    LinearizedPFX(const LinearizedPFX&) = delete;
    LinearizedPFX& operator=(const LinearizedPFX&) = delete;
    virtual ~LinearizedPFX() = default;

    iterator begin();
    iterator end();

    iterator addToPlainSafeContents(const PFXSafeBag& bag);
    // Into the first decrypted encrypted safe contents under an equal algorithm, else a new one.
    iterator addToEncryptedSafeContents(const PFXSafeBag& bag, const CAlgorithmID& algorithm);
    // Removes the bag; an emptied safe contents leaves the file.  The end erases nothing.
    void erase(const iterator& at);
    // Re-encrypts every shrouded key and every encrypted safe contents for the new password,
    // all or nothing: on any failure (an undecryptable safe contents or key included) the
    // file is left as it was.
    void changePassword(const CSymmetricKey& newPassword);

    const CSymmetricKey& getPassword() const { return pfx_->getPassword(); }
    HxUtil::CMemBlob encode() const { return pfx_->encodeToBlob(); }
    const PFXImpl& pfx() const { return *pfx_; }

private:
    // The safe contents of a ContentInfo; null when it is neither id-data nor id-encryptedData.
    PFXSafeContents* safeContentsOf(CMSContentInfo& info);
    iterator at(iterator::InfoIt info, PFXSafeContents* contents,
                PFXSafeContents::Bags::iterator bag);
    void decryptAll();

    std::unique_ptr<PFXImpl> pfx_;
};

} // namespace HxCrypt
