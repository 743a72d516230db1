// The password lockbox: passwords the user asks the system to remember, kept in a record store
// of their own ("lb.dat" in the user's security folder), never in the preferences, which keep
// only an entry's identifier.  Entries are identified by 24-character identifiers; user names
// are host texts; secrets are masked buffers.
#pragma once
#include "CHxText.h"

#include <HxCrypt/Algorithms/SecData.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/Text.h>

#include <string>

// Identifiers of one user name, as character strings; an exhausted iterator reads "".
using LockboxIdIterator = HxUtil::IIterator<const char* const>;

class CPasswordLockbox {
public:
    virtual ~CPasswordLockbox() = default;
    // Stores a new entry and answers its identifier (id given not empty: that one, unless an
    // entry has it); a text password is kept as its UTF-8 bytes followed by two zero bytes.
    virtual void AddEntry(std::string& id, const CHxText& user,
                          const HxUtil::IConstText& password) = 0;
    virtual void AddEntry(std::string& id, const CHxText& user,
                          const HxCrypt::CSecData& secret) = 0;
    // Replaces user name and secret; false when there is no such entry.
    virtual bool UpdateEntry(const char* id, const CHxText& user,
                             const HxUtil::IConstText& password) = 0;
    virtual bool UpdateEntry(const char* id, const CHxText& user,
                             const HxCrypt::CSecData& secret) = 0;
    // False when there is no such entry.
    virtual bool GetEntry(const char* id, CHxText& user, HxCrypt::CSecData& secret) = 0;
    // The identifiers stored for the user name (new iterators the caller owns).
    virtual LockboxIdIterator* BeginIds(const CHxText& user) = 0;
    virtual LockboxIdIterator* EndIds(const CHxText& user) = 0;
    virtual bool RemoveEntry(const char* id) = 0;
};
