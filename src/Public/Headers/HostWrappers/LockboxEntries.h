// The process's password lockbox as the plug-in's layers above the bridge reach it: adding an
// entry and reading one back, and the user's security folder that holds the lockbox's file.
#pragma once
#include "CHxText.h"

#include <HxCrypt/Algorithms/SecData.h>

#include <string>

// Stores the user name and secret as a new entry; its identifier.
std::string LockboxAddEntry(const CHxText& user, const HxCrypt::CSecData& secret);
// An identifier for an entry added later: the same, with the identifier chosen beforehand
// (another, answered, only when an entry took it meanwhile).  failure, when given, receives
// the file and the cause of a failed add ("cannot write FILE: CAUSE"), and is left empty when
// it was no file error.
std::string LockboxNewEntryId();
std::string LockboxAddEntryAs(const std::string& id, const CHxText& user,
                              const HxCrypt::CSecData& secret, std::string* failure = nullptr);
// False when the lockbox has no entry of that identifier.
bool LockboxGetEntry(const char* id, CHxText& user, HxCrypt::CSecData& secret);
// Removes the entry of that identifier; false when there is none.  failure as for
// LockboxAddEntryAs.
bool LockboxRemoveEntry(const char* id, std::string* failure = nullptr);
// Passwords may be saved in the lockbox ("Qvkline:AllowPasswordSaving").
bool LockboxSavingAllowed();
// The user's security folder as a POSIX path ending in "/"; empty when it cannot be had.
std::string UserSecurityFolder();
