// The legacy key file reader behind the handler's ".dov" digital-ID files.
#pragma once
#include <QvkHandler/FileAccessors.h>

#include <HxCrypt/Algorithms/SecData.h>

namespace QvkHandler {

// Opens and unlocks the key file at path with a password in the credential providers' form
// (UTF-16BE ending in two zero bytes), which the key file takes as its UTF-8 bytes.  Throws
// the reader's errors.
std::unique_ptr<ILegacyKeyFile> OpenLegacyProfileKeyFile(const CHxPathName& path,
                                                         const HxCrypt::CSecData& password);

// The password the key file is opened with: the UTF-8 bytes of a UTF-16BE password, without
// its terminating zero character (stray surrogates become U+FFFD).
HxCrypt::CSecData LegacyKeyFilePassword(const HxCrypt::CSecData& providerForm);

} // namespace QvkHandler
