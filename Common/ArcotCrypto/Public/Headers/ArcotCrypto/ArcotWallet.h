// An ArcotID wallet: a name, its cards (at least one) and wallet-level named attributes, kept
// in one file of the wallet folders.
#pragma once
#include "ArcotCrypto/ArcotCard.h"
#include "ArcotCrypto/NamedAttributes.h"
#include "ArcotCrypto/TqrvAccounts.h"

#include <HxUtil/Base.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Text.h>

#include <memory>
#include <string>
#include <vector>

namespace ArcotCrypto {

class ArcotWalletImpl : public HxUtil::CBase {
public:
    ArcotWalletImpl() = default;
    virtual ~ArcotWalletImpl() = default;

    // Fills an empty wallet.  Throws 0x15000001 (version other than 0, or a first card whose
    // "devlock_typeused" is set), 0x15000002 (no card), the cards' and the decoder's errors.
    virtual void Parse(const HxUtil::CMemBlob& der);
    virtual HxUtil::CMemBlob Write() const;
    virtual const HxUtil::CText& GetName() const { return name_; }
    virtual const HxUtil::CText& GetFilePath() const { return filePath_; }
    virtual void SetFilePath(const HxUtil::IConstText& path) { filePath_ = HxUtil::CText(path); }
    virtual const HxUtil::CText& GetDisplayName() const { return displayName_; }
    virtual const HxUtil::CText& GetMainURL() const { return mainURL_; }
    // A wallet-level attribute; the output is left alone when there is none.
    virtual bool GetAttribute(const HxUtil::IConstText& name, HxUtil::CMemBlob& value) const;
    virtual unsigned GetCardCount() const { return static_cast<unsigned>(cards_.size()); }
    // Sets an attribute of the first card; false when there is no card or nothing changes.
    virtual bool SetCardAttribute(const HxUtil::IConstText& name, const HxUtil::IConstMem& value);
    const std::vector<std::unique_ptr<ArcotCardImpl>>& Cards() const { return cards_; }
    // Writes the bytes to the wallet's file: a wallet with a file is rewritten in place; one
    // without gets "display name or suffix or host of the main URL" + ".aid" in the ArcotID
    // folder.  The wallet's path is set on success and empty after a failed write.
    virtual bool SaveToFile(const HxUtil::IConstMem& data, const char* suffix);
    // Deletes the wallet's file (its path stays).
    virtual void DeleteFile();
    // The roaming accounts kept in the first card; Save after a change.
    virtual TqrvAccountList& GetAccountList() { return accounts_; }
    // Stores the accounts in the first card and rewrites the wallet's file; nothing without a
    // file.  False when the file could not be written.
    virtual bool Save();

    // The file name SaveToFile gives a wallet without a path.
    std::string NewFileName(const char* suffix) const;

    static constexpr int32_t versionMajor = 1, versionMinor = 0;

private:
    void UpdateDisplayInfo();
    void LoadAccounts();

    HxUtil::CText name_, filePath_, displayName_, mainURL_;
    NamedAttributes attributes_;
    std::vector<std::unique_ptr<ArcotCardImpl>> cards_;
    TqrvAccountList accounts_;
};

class ArcotWallet : public HxUtil::CBase {
public:
    ArcotWallet() : impl_(std::make_unique<ArcotWalletImpl>()) {}
    virtual ~ArcotWallet() = default;

    // The display name and main URL of a wallet's bytes: false for an ArcotID error (the
    // outputs unchanged); other errors (bytes that are no DER) pass.
    static bool Load(const HxUtil::CMemBlob& der, HxUtil::CText& displayName, HxUtil::CText& mainURL);

    virtual void Parse(const HxUtil::CMemBlob& der) { impl_->Parse(der); }
    virtual HxUtil::CMemBlob Write() const { return impl_->Write(); }
    virtual const HxUtil::CText& GetName() const { return impl_->GetName(); }
    virtual const HxUtil::CText& GetFilePath() const { return impl_->GetFilePath(); }
    virtual void SetFilePath(const HxUtil::IConstText& path) { impl_->SetFilePath(path); }
    virtual const HxUtil::CText& GetDisplayName() const { return impl_->GetDisplayName(); }
    virtual const HxUtil::CText& GetMainURL() const { return impl_->GetMainURL(); }
    virtual bool GetAttribute(const HxUtil::IConstText& name, HxUtil::CMemBlob& value) const {
        return impl_->GetAttribute(name, value);
    }
    virtual unsigned GetCardCount() const { return impl_->GetCardCount(); }
    virtual bool SaveToFile(const HxUtil::IConstMem& data, const char* suffix) {
        return impl_->SaveToFile(data, suffix);
    }
    ArcotWalletImpl& Impl() { return *impl_; }
    const ArcotWalletImpl& Impl() const { return *impl_; }

private:
    std::unique_ptr<ArcotWalletImpl> impl_;
};

} // namespace ArcotCrypto
