// The lockbox over the rights-management client's typed record store: one table "records" of
// entries {"id", "user", "pwd"}.  Nothing is read until an operation needs the store; reading
// and changing entries never creates it, adding does.  A store whose content proves unusable
// (its files fail their checks, its key is gone, or it lacks the table or an index) is not
// thrown away: its files (and its key) are moved aside under a name that tells when, the user
// is told, and only then does a new, empty store start.  A store without any table is one
// whose creation was cut short (the empty store and its table are two commits): its table is
// added when it opens.  A store that cannot be read (a file
// error) stays where it is, and the operation fails.  Secrets pass through wiped buffers.
#pragma once
#include "Errors.h"
#include "Lockbox.h"

#include <HxUtil/SecretBytes.h>
#include <MSKeyItem.h>
#include <MSTypedStore.h>

#include <memory>
#include <string>

class CPasswordLockboxImpl : public CPasswordLockbox {
public:
    CPasswordLockboxImpl();
    ~CPasswordLockboxImpl() override;

    void AddEntry(std::string& id, const CHxText& user,
                  const HxUtil::IConstText& password) override;
    void AddEntry(std::string& id, const CHxText& user, const HxCrypt::CSecData& secret) override;
    bool UpdateEntry(const char* id, const CHxText& user,
                     const HxUtil::IConstText& password) override;
    bool UpdateEntry(const char* id, const CHxText& user, const HxCrypt::CSecData& secret) override;
    bool GetEntry(const char* id, CHxText& user, HxCrypt::CSecData& secret) override;
    LockboxIdIterator* BeginIds(const CHxText& user) override;
    LockboxIdIterator* EndIds(const CHxText& user) override;
    bool RemoveEntry(const char* id) override;

    // The store's path ("" until it is known).
    const std::string& Path() const { return path_; }
    // Where the last unreadable store was moved ("" when none was).
    const std::string& MovedAside() const { return movedAside_; }

    class UserNameIterator;
    class EmptyUserNameIterator;

    // A fresh random identifier (24 characters of Base64).
    static std::string NewId();

private:
    void ResolvePath();
    bool IsAvailable();
    void Open();
    void Create();
    // Adds the table "records" to the open store, unless it is there already.
    static MSSchemaObj Schema(); // the table of entries
    void AddTable();
    std::unique_ptr<MSTypedIteratorObj> FindById(const char* id);
    // 16 random bytes as 32 hexadecimal digits, followed by a zero byte.
    static HxUtil::SecretBytes NewStoreKey();
    void Add(std::string& id, const CHxText& user, const HxUtil::SecretBytes& secret);
    bool Update(const char* id, const CHxText& user, const HxUtil::SecretBytes& secret);
    void MoveAside();

    std::unique_ptr<MSTypedStoreObj> store_;
    std::string path_;
    std::string movedAside_;
};

// A store-engine failure: general_error "IDS_Err_RarerizozError", with the engine's file and
// cause ("cannot write FILE: CAUSE") when it was a file error.
class LockboxStoreFailure : public general_error {
public:
    LockboxStoreFailure(std::string cause, const char* file, int32_t line);
    const std::string& Cause() const { return cause_; }

private:
    std::string cause_;
};

// Rethrows the exception being handled: a store-engine failure as a LockboxStoreFailure at
// file and line, anything else as a member of the family.
[[noreturn]] void RethrowLockboxFailure(int32_t line, const char* file);

// The user name as the store keeps it: its UTF-8 bytes.
std::string LockboxUserKey(const CHxText& user);

// The store engine's key items in the host's key store ("TarvKeyStore").
MSKeyItemStore& LockboxKeyItems();
