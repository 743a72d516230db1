/*
 * Offers the password lockbox as plain functions, so callers need not know the class that keeps
 * the store. Adding, reading and removing go straight to the one object behind GetPasswordLockbox.
 * Adding under a chosen identifier and removing can also hand back the cause of a store failure as
 * text, while the exception still travels on. UserSecurityFolder works the other way round: the
 * lockbox calls it to learn where its file belongs.
 */
#include "LockboxEntries.h"

#include "LockboxImpl.h"
#include "PluginUtilsLockbox.h"

#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvFileHFT.h>

namespace {

// Runs body; a store failure's file and cause go to failure, when given, before it passes on.
template <class Body> auto NamingFailure(std::string* failure, Body&& body) {
    // Cleared first, so an old cause cannot be mistaken for a new one. After an exception, an
    // empty text means that it was not a store failure.
    if (failure) failure->clear();
    try {
        return body();
    } catch (const LockboxStoreFailure& e) {
        if (failure) *failure = e.Cause();
        throw;
    }
}

} // namespace

std::string LockboxAddEntry(const CHxText& user, const HxCrypt::CSecData& secret) {
    // The identifier starts empty, which makes the lockbox generate one and write it back.
    std::string id;
    GetPasswordLockbox().AddEntry(id, user, secret);
    return id;
}

std::string LockboxNewEntryId() {
    return CPasswordLockboxImpl::NewId();
}

std::string LockboxAddEntryAs(const std::string& id, const CHxText& user,
                              const HxCrypt::CSecData& secret, std::string* failure) {
    return NamingFailure(failure, [&] {
        // AddEntry may replace the identifier if an entry already has it, so it works on a copy.
        // Callers must keep the returned identifier, not the one they passed.
        std::string made = id;
        GetPasswordLockbox().AddEntry(made, user, secret);
        return made;
    });
}

bool LockboxGetEntry(const char* id, CHxText& user, HxCrypt::CSecData& secret) {
    // A null identifier answers false before the lockbox is touched.
    return id && GetPasswordLockbox().GetEntry(id, user, secret);
}

bool LockboxRemoveEntry(const char* id, std::string* failure) {
    return NamingFailure(failure, [&] { return id && GetPasswordLockbox().RemoveEntry(id); });
}

bool LockboxSavingAllowed() {
    return IsPasswordSavingAllowed();
}

std::string UserSecurityFolder() {
    return HX_HOST_CALL("LockboxEntries", [] {
        TarvFileSys fs = nullptr;
        TarvPath folder = nullptr;
        int32_t rc = HostEntry<TarvStandardFolder::FolderProc>(
            gTarvViewHFT, TarvStandardFolder::kFolder)(0, TarvStandardFolder::kSecurity, 1, &fs,
                                                       &folder);
        std::string path;
        // An empty path means that there is no folder. Below this line the folder is held and must
        // be released.
        if (rc != 0 || !folder) return path;
        TarvPathForm form = HostEntry<TarvFiles::PathFormProc>(
            gTarvSupportHFT, TarvFiles::kPathForm)(fs, HostAtom("POSIXPath"), folder);
        if (form) {
            const char* text = HostEntry<TarvFiles::PathFormTextProc>(
                gTarvSupportHFT, TarvFiles::kPathFormText)(form);
            // The text is copied before the form it came from is released.
            if (text) path = text;
            HostEntry<TarvFiles::PathFormReleaseProc>(gTarvSupportHFT,
                                                      TarvFiles::kPathFormRelease)(form);
        }
        HostEntry<TarvFiles::ReleasePathProc>(gTarvSupportHFT, TarvFiles::kReleasePath)(fs,
                                                                                        folder);
        return path;
    }());
}
