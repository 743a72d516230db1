// The soft-token store's only access to files: the wallet folders, their wallet files and
// link files, reading and writing.  The host bridge implements it over the host's file
// entries and installs its accessor at start-up.  Every folder and file returned is new and
// belongs to the caller; none is null-checked by the interface: null means none.
#pragma once
#include <HxUtil/Text.h>

#include <cstdint>

namespace ArcotCrypto {

class IWalletPathName {
public:
    // The display text of the path (what a wallet stores as its file path).
    virtual const char* Text() const = 0;
    virtual bool Equals(const IWalletPathName& other) const = 0;
    virtual ~IWalletPathName() = default;
};

class IWalletFile {
public:
    virtual ~IWalletFile() = default;
    virtual const IWalletPathName& PathName() const = 0;
    // A new array of Size() bytes, released by the caller with delete[]; a file that cannot
    // be read whole raises.
    virtual uint8_t* ReadContents() = 0;
    virtual uint32_t Size() const = 0;
};

class IWalletFolder {
public:
    virtual ~IWalletFolder() = default;
    // Replaces the file of that name with the bytes, whole or not at all (mode 0600); false
    // when the name makes no path or the bytes could not all be written.
    virtual bool WriteFile(const char* name, const void* data, uint32_t count) = 0;
    // True also when there was no such file.
    virtual bool DeleteFile(const char* name) = 0;
    virtual const IWalletPathName& PathName() const = 0;
    // The folders the folder's link files (".wlx") name.
    virtual IWalletFolder* FirstSubfolder() = 0;
    virtual IWalletFolder* NextSubfolder() = 0;
    // The folder's wallet files (".aid", ".wlt"; not empty, at most kMaxWalletFileSize).
    virtual IWalletFile* FirstFile() = 0;
    virtual IWalletFile* NextFile() = 0;
};

class IWalletFileSys {
public:
    virtual ~IWalletFileSys() = default;
    // The host's application folder "ArcotIDs", made first (mode 0700) when create is set.
    virtual IWalletFolder* ArcotIDsFolder(bool create) = 0;
    virtual IWalletFolder* IDsFolder() = 0;     // $HOME/.arcot/ids
    virtual IWalletFolder* WalletsFolder() = 0; // $HOME/.arcot/wallets
    virtual IWalletFolder* FolderFromPath(const HxUtil::IConstText& path) = 0;
};

// Wallet files larger than this are not listed.
constexpr uint32_t kMaxWalletFileSize = 1u << 20;

// The process's wallet file system: what the installed accessor answers (null before).
IWalletFileSys* GetWalletFileSys();
void SetWalletFileSysAccessor(IWalletFileSys* (*accessor)());

// The path of a link file's text (lines of key=value; the key "path" in any letter case),
// without one trailing "/"; empty when it names none.
HxUtil::STLBasicString LinkFilePath(const char* data, uint32_t size);

// Whether a listed name is a wallet file's (".aid", ".AID", ".wlt", ".WLT", 5 characters or
// more) or a link file's (".wlx", ".WLX").
bool IsWalletFileName(const char* name);
bool IsLinkFileName(const char* name);

} // namespace ArcotCrypto
