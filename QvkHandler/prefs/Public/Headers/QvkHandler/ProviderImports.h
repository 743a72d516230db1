// The handler's lists for the credential providers, kept in the handler preferences:
//   "QvkHandler:DigitalIDFiles"  the user's digital-ID files: {"Path", "Certificates",
//                                "Credentials" (numbered arrays of DER certificates),
//                                "LockboxID" (optional)} under "0", "1", ... without gaps
//   "QvkHandler:P11Credentials"  certificates found on PKCS#11 tokens: {"TokenKey", "Cert"}
// Saved passwords of digital-ID files live in the password lockbox, never in the
// preferences: the entry's user name is the file's lockbox key (Base64 of the SHA-1 of the
// path's UTF-8 text), its secret the password's UTF-8 bytes.  Every change is saved at once.
#pragma once
#include "CPrefsCab.h"
#include "Lockbox.h"

#include <QvkHandler/FileAccessors.h>

#include <HxPKI/Providers/FileCredentialProvider.h>
#include <HxUtil/Base.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/OutputIterator.h>

#include <functional>
#include <string>

namespace QvkHandler {

// The lockbox key of a digital-ID file.
std::string FileCredProviderImports_LockboxKey(const HxCrypt::IBinaryFileAccessor& file);

class FileCredProviderImports : public HxUtil::CBase, public HxCrypt::IFileCredProviderImports {
public:
    // Whether the user allows saved passwords ("Qvkline:AllowPasswordSaving").
    using SavingAllowed = std::function<bool()>;
    FileCredProviderImports(CPrefsCab& prefs, CPasswordLockbox& lockbox,
                            SavingAllowed savingAllowed);

    void enumerateFiles(HxUtil::IOutputIterator<HxCrypt::IBinaryFileAccessor*>& out) override;
    void getCerts(const HxCrypt::IBinaryFileAccessor& file,
                  HxUtil::IOutputIterator<const HxCrypt::CCert>& out, bool credentials) override;
    void addCert(const HxCrypt::IBinaryFileAccessor& file, const HxCrypt::CCert& cert,
                 bool credentials) override;
    // As addCert: the index of a new entry, or -1 when the file had one.
    int32_t addCertToEntry(const HxCrypt::IBinaryFileAccessor& file, const HxCrypt::CCert& cert,
                           bool credentials);
    void removeFile(const HxCrypt::IBinaryFileAccessor& file) override;
    void eraseCert(const HxCrypt::IBinaryFileAccessor& file, const HxCrypt::CCert& cert,
                   bool credentials) override;
    // In the PKCS#12 form; empty when none is saved.
    HxCrypt::CSecData getSavedPassword(const HxCrypt::IBinaryFileAccessor& file) override;
    // Nothing is saved while saving is not allowed; an empty password forgets the saved one.
    void savePassword(const HxCrypt::IBinaryFileAccessor& file,
                      const HxCrypt::CSecData& password) override;
    // A legacy profile file for a path accessor with the extension "dov", else a PKCS#12 file.
    HxCrypt::ICredentialFileImpl*
    openCredentialFile(HxCrypt::IBinaryFileAccessor* accessor) override;

    static constexpr const char* kListName = "QvkHandler:DigitalIDFiles";

private:
    CHxCab Load() const;
    void Save(CHxCab& list);
    // The entry's index, or -1.
    int32_t FindFileEntry(const CHxCab& list, const HxCrypt::IBinaryFileAccessor& file) const;
    void ForgetPassword(CHxCab& list, int32_t entry, const std::string& key);

    CPrefsCab& prefs_;
    CPasswordLockbox& lockbox_;
    SavingAllowed savingAllowed_;
};

// A PKCS#11 token as its identifying texts give it (trailing blanks are ignored).
struct P11TokenInfo {
    std::string label, manufacturer, model, serialNumber;
};
// SHA-1 over the four texts, in that order, without their trailing blanks.
HxUtil::CMemBlob P11TokenKey(const P11TokenInfo& token);

class P11CredentialCache : public HxUtil::CBase {
public:
    explicit P11CredentialCache(CPrefsCab& prefs) : prefs_(prefs) {}
    void getCerts(const P11TokenInfo& token, HxUtil::IOutputIterator<const HxCrypt::CCert>& out);
    // Appends an entry, also when an equal one is there.
    void addCert(const P11TokenInfo& token, const HxCrypt::CCert& cert);
    // Removes every entry of the certificate on the token.
    void removeCert(const P11TokenInfo& token, const HxCrypt::CCert& cert);

    static constexpr const char* kListName = "QvkHandler:P11Credentials";

private:
    CPrefsCab& prefs_;
};

// When the file's accessor is read-only, shows file_error "IDS_CredFileSave_FailedReadOnly"
// naming the file and answers true; answers false otherwise.
bool CheckCredentialFileWritable(const HxCrypt::ICredentialFileImpl& file);

} // namespace QvkHandler
