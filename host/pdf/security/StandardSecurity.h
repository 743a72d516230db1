// The standard password security handler of ISO 32000: the encryption dictionary's password
// entries and the file key, for revisions 2, 3 and 4 (RC4 and AES-128, MD5-based) and 6
// (AES-256, SHA-2-based; revision 5, the draft form, is read as well).
#pragma once
#include "pdf/model/Object.h"

#include <osutil/SecretBytes.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tarv::pdf {

struct StandardSettings {
    int revision = 4;          // 2, 3, 4 or 6
    bool aes = true;           // revision 4: AES-128 (else RC4)
    int32_t permissions = -4;  // /P
    bool encryptMetadata = true;
    bool attachmentsOnly = false; // revisions 4 and 6: only embedded files
    std::string userPassword;  // bytes as the handler takes them
    std::string ownerPassword; // empty: the user password
};

// The entries of an encryption dictionary the settings make (/Filter, /V, /R, /Length, /O,
// /U, /P and, as the revision needs, /CF, /StmF, /StrF, /EFF, /EncryptMetadata, /OE, /UE,
// /Perms), and the file key.  id0 is the first element of the trailer's /ID.
struct StandardWritten {
    Object dict;
    osutil::SecretBytes fileKey;
};
StandardWritten MakeStandardSecurity(const StandardSettings& settings, std::string_view id0);

// The file key that a password opens, as user or owner; empty when it opens nothing.  Reads
// /R, /O, /U, /P, /Length, /EncryptMetadata, /OE, /UE.
osutil::SecretBytes StandardFileKey(const Object& dict, std::string_view id0,
                                    std::string_view password, bool* isOwner = nullptr);

// A password as revision 6 takes it (UTF-8, at most 127 bytes), and as the older ones do
// (Latin-1 where the text allows it).
std::string PasswordBytes(std::string_view utf8, int revision);

} // namespace tarv::pdf
