// The meeting account store: per meeting address, the login and password of the user's
// account, protected together by the plug-in's password lockbox through "TessaryCrypto".  The
// preferences keep only the lockbox's protected text under a key derived from the address
// (the Base64 MD5 of address, "@@" and the application salt).  The store works only when, at
// its first use, the table exists and passwords may be saved; otherwise it keeps nothing.
#pragma once
#include "CAggValue.h"

#include <cstdint>

class CCredStore {
public:
    virtual ~CCredStore();

    // Strings in the viewer's encoding; account and password may be null.  The accounts reach
    // the preferences at once.
    void Store(const char* account, const char* login, const char* password);
    // 1 with both outputs set (host memory the caller frees with FreeLoaded), or 0: both null
    // when the store is loaded, untouched when it is not.
    int32_t Load(const char* account, char** login, char** password);
    // Wipes and frees an output of Load.
    static void FreeLoaded(char* bytes);

    bool IsLoaded() const { return loaded_ != 0; }

    // Base64 of the MD5 digest of the string's bytes (new string, encoding 3).
    static miEStr* HashKey(const miEStr* text);
    static miEStr* MakeAccountKey(const char* account, const char* salt);
    static const char* Salt();

private:
    friend CCredStore& GetCredStore();
    CCredStore();
    void Persist();

    CAgg::CValue accounts_;
    int16_t loaded_ = 0;
};

CCredStore& GetCredStore();
// Deletes the store (its accounts reach the preferences first), as the unload does.
void ReleaseCredStore();
