// The wallet file system over the host's file entries: the soft-token store's folders and
// files (source "ArcotWalletFileImports").  One instance per process; start-up installs its
// accessor for the store.
#pragma once
#include "CHxPathName.h"

#include <ArcotCrypto/WalletFileSys.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CWalletPathName : public virtual ArcotCrypto::IWalletPathName {
public:
    explicit CWalletPathName(const CHxPathName& path);
    const char* Text() const override { return display_.c_str(); }
    // The same item through the same file system (the host's same-file test).
    bool Equals(const ArcotCrypto::IWalletPathName& other) const override;
    const CHxPathName& Path() const { return path_; }

protected:
    CHxPathName path_;
    std::string display_;
};

class CWalletFile : public CWalletPathName, public ArcotCrypto::IWalletFile {
public:
    CWalletFile(const CHxPathName& path, uint32_t size) : CWalletPathName(path), size_(size) {}
    const ArcotCrypto::IWalletPathName& PathName() const override { return *this; }
    // A short read raises, as a file that cannot be opened does.
    uint8_t* ReadContents() override;
    uint32_t Size() const override { return size_; }

private:
    uint32_t size_;
};

class CWalletFolder : public CWalletPathName, public ArcotCrypto::IWalletFolder {
public:
    explicit CWalletFolder(const CHxPathName& path) : CWalletPathName(path) {}
    // A fresh temporary file beside the old one (mode 0600) replaces it when every byte was
    // written; the old file stays as it was on any failure, and a name that had no file is left
    // without.
    bool WriteFile(const char* name, const void* data, uint32_t count) override;
    bool DeleteFile(const char* name) override;
    const ArcotCrypto::IWalletPathName& PathName() const override { return *this; }
    ArcotCrypto::IWalletFolder* FirstSubfolder() override;
    ArcotCrypto::IWalletFolder* NextSubfolder() override;
    ArcotCrypto::IWalletFile* FirstFile() override;
    ArcotCrypto::IWalletFile* NextFile() override;

private:
    struct Item {
        CHxPathName path;
        int16_t type;
        int64_t length;
    };
    // The folder's items in the host's listing order.
    std::vector<Item> List() const;
    ArcotCrypto::IWalletFolder* FollowLinkFile(const Item& item) const;

    std::vector<Item> files_, links_;
    size_t nextFile_ = 0, nextLink_ = 0;
};

class CWalletFileSys : public ArcotCrypto::IWalletFileSys {
public:
    ArcotCrypto::IWalletFolder* ArcotIDsFolder(bool create) override;
    ArcotCrypto::IWalletFolder* IDsFolder() override;
    ArcotCrypto::IWalletFolder* WalletsFolder() override;
    ArcotCrypto::IWalletFolder* FolderFromPath(const HxUtil::IConstText& path) override;

    // A folder of the default file system from a POSIX path text, or null.
    static ArcotCrypto::IWalletFolder* FolderFromText(const std::string& path);
    // The process's instance.
    static ArcotCrypto::IWalletFileSys* Instance();
};
