// CQvkAddressBook: the user's trusted identities in the address-book user data file
// "addressbook.tarvdata": certificates with their trust flags and policies, contacts (name,
// e-mail, contact information, their certificates) and groups of contacts.  The book's root is
// the "AddressBook" dictionary of the file's User dictionary; its "Entries" array holds one
// dictionary per entry, found through an index by ID and one by the certificate's SHA-1 digest
// (a digest match counts only when the DER bytes are equal too).  A book whose file cannot be
// read starts new with the built-in certificates; before it first replaces that file, the file
// is kept beside it as "addressbook.tarvdata.unreadable-" and the UTC time, and the user is
// told which file was kept.
#pragma once
#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/AddressBook/CUserFile.h"

#include "CHxCab.h"
#include "CHxPathName.h"
#include "CHxText.h"
#include "CQelObj.h"

#include <HxUtil/ConstMem.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CQvkAddressBook : public IQvkAddressBook {
public:
    enum EntryType : int32_t { kAny = 0, kCertificate = 1, kContact = 2, kGroup = 3 };
    static constexpr int32_t kFirstID = 1001;

    class CABUserFile;
    class ABE;
    class Certificate;
    class Contact;
    class Group;
    using IDList = std::vector<int32_t>;

    // The book at path; a file that cannot be read gives a new book (nothing is written yet).
    static std::unique_ptr<CQvkAddressBook> Open(const CHxPathName& path, bool writable);
    // The lock file of the book at path: "." NAME ".lock" beside it ("" for no such path).
    // Every change of the book is made under it; the layer holds it while its book is loaded.
    static std::string LockPath(const CHxPathName& path);
    ~CQvkAddressBook() override;
    CQvkAddressBook(const CQvkAddressBook&) = delete;
    CQvkAddressBook& operator=(const CQvkAddressBook&) = delete;

    // IQvkAddressBook.
    bool IsModified() override;
    bool SaveIfModified() override;

    // Saves the file, then loads the book again from it (entry views taken before are stale).
    void Save();
    // A book of data version 0x10000: every certificate trusted as a root gets the second
    // anchor bit 0x40, then the book is saved.  Other versions are left alone.
    void UpgradeFromV1();
    // Copies every entry of source into destination (groups with their members, then the
    // contacts left, then the certificates left), then saves destination.
    static void CopyEntries(CQvkAddressBook& destination, CQvkAddressBook& source);

    bool IsNew() const { return isNew_; }
    bool Writable() const { return writable_; }
    CABUserFile& File() const { return *file_; }

    // Lookups; the caller owns the views, null when nothing matches.
    std::unique_ptr<ABE> GetEntry(int32_t id) const;
    void ListEntryIDs(int32_t type, IDList& out) const;
    std::unique_ptr<Certificate> FindCertificate(const HxUtil::IConstMem& der) const;
    std::unique_ptr<Contact> FindContactByName(const CHxText& name) const;
    std::unique_ptr<Group> FindGroupByName(const CHxText& name) const;
    // Certificates whose subject is the name: DER under "0", "1", ..., trust under "T0", ...
    void CertificatesBySubject(const HxUtil::IConstMem& subjectDer, CHxCab& out) const;
    CHxText UniqueContactName(const CHxText& name) const;
    CHxText UniqueGroupName(const CHxText& name) const;

    // Each answers the new ID, 0 when nothing was added.
    int32_t AddCertificate(const HxUtil::IConstMem& der, int32_t trust, int32_t usage);
    int32_t AddContact(const CHxText& name, const IDList& certificates);
    int32_t AddGroup(const CHxText& name, const IDList& contacts);
    void RemoveEntry(int32_t id);

    int32_t ValidatedTrust(const Certificate& certificate, const CHxCab& chain) const;
    // The trust of the first certificate of the chain ("0" the end certificate) that the book
    // holds as a trusted root; 0 when none.
    int32_t InheritedTrust(const CHxCab& chain) const;

private:
    struct State;
    friend struct AddressBookProbe; // the tests' look at the indexes
    CQvkAddressBook() = default;
    void Load();
    int32_t NextID();
    CQelObj NewEntry(int32_t id, int32_t type);
    void Append(const CQelObj& entry, int32_t id);
    void RebuildIDIndex();
    bool JoinBookMadeMeanwhile();
    static void CopyAll(CQvkAddressBook& destination, CQvkAddressBook& source);
    void AddBuiltIns();
    template <class View> std::unique_ptr<View> FindByName(int32_t type, const CHxText& name) const;
    CHxText UniqueName(int32_t type, const CHxText& name) const;
    int32_t CopyCertificate(CQvkAddressBook& source, int32_t id, int32_t owner);
    int32_t CopyContact(CQvkAddressBook& source, int32_t id);
    int32_t CopyGroup(CQvkAddressBook& source, int32_t id);

    std::unique_ptr<State> state_;
    std::unique_ptr<CABUserFile> file_;
    bool writable_ = false;
    bool isNew_ = false;
};

// The file of a book: the user data file with the book's modified mark, and the keeping aside
// of an unreadable file before the first write replaces it.
class CQvkAddressBook::CABUserFile : public CUserFile {
public:
    CABUserFile(const CHxPathName& path, bool mainBook)
        : CUserFile(path), mainBook_(mainBook) {}
    ~CABUserFile() override;
    void Save() override;
    void MarkDirty() override;
    bool IsModified() const { return modified_; }
    bool MainBook() const { return mainBook_; }
    // The file at the path could not be read: it is kept aside before it is first replaced.
    void KeepUnreadable() { keepAside_ = true; }
    bool KeepsUnreadable() const { return keepAside_; }
    // The name it was kept under, empty before.
    const std::string& KeptAs() const { return keptAs_; }

protected:
    void BeforeWrite() override;

private:
    bool mainBook_;
    bool modified_ = false;
    bool keepAside_ = false;
    std::string keptAs_;
};

// A view of one entry; it must not outlive its book.  Setters and removers of an entry that
// is not editable fail with 2172 and change nothing.
class CQvkAddressBook::ABE {
public:
    ABE(CABUserFile& file, const CQelObj& dict) : file_(&file), dict_(dict) {}
    virtual ~ABE() = default;
    int32_t GetID() const;
    int32_t GetType() const;
    bool IsEditable() const;
    bool IsViewable() const;
    int32_t GetUsage() const;
    void SetEditable(bool editable);
    void SetViewable(bool viewable);
    void SetUsage(int32_t usage);
    const CQelObj& Dict() const { return dict_; }

protected:
    ABE(const ABE& entry, int32_t type); // a typed view; 2001 for an entry of another type
    void RequireEditable() const;
    void PutInt(const char* key, int32_t value);
    void PutBool(const char* key, bool value);
    void PutText(const char* key, const CHxText& text);
    CHxText GetText(const char* key, bool required) const;
    void GetIDs(const char* key, IDList& out) const;
    void SetIDs(const char* key, const IDList& ids);
    int32_t GetIntOr(const char* key, int32_t def) const;
    CABUserFile* file_;
    CQelObj dict_;
};

class CQvkAddressBook::Certificate : public ABE {
public:
    explicit Certificate(const ABE& entry) : ABE(entry, kCertificate) {}
    HxUtil::CMemBlob GetCert() const;
    // The certificate's bytes where the book holds them, not copied: valid while the entry
    // stays as it is.
    HxUtil::CConstMem CertBytes() const;
    int32_t GetTrust() const;
    void SetTrust(int32_t flags);
    int32_t GetContact() const;
    void SetContact(int32_t id);
    void RemoveContact();
    void GetPolicyOIDs(std::vector<CHxText>& out) const;
    void AddPolicyOID(const CHxText& oid);
    void RemovePolicyOIDs();
    CHxText GetPolicyUFName() const;
    void SetPolicyUFName(const CHxText& name);
};

class CQvkAddressBook::Contact : public ABE {
public:
    explicit Contact(const ABE& entry) : ABE(entry, kContact) {}
    CHxText GetName() const;
    void SetName(const CHxText& name);
    CHxText GetEMail() const;
    void SetEMail(const CHxText& email);
    CHxText GetContactInfo() const;
    void SetContactInfo(const CHxText& info);
    void GetCerts(IDList& out) const;
    void SetCerts(const IDList& ids);
    int32_t GetEncrypt() const;
    void SetEncrypt(int32_t id);
};

class CQvkAddressBook::Group : public ABE {
public:
    explicit Group(const ABE& entry) : ABE(entry, kGroup) {}
    CHxText GetName() const;
    void SetName(const CHxText& name);
    void GetMembers(IDList& out) const;
    void SetMembers(const IDList& ids);
};

// The bundle's book: the address book's file operations for the layer's loading and migration.
void InstallAddressBook();
