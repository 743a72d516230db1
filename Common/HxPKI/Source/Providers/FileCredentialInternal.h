// Shared by the file provider's sources: the iterator over one file's credentials, and the
// context's hook for cached certificates that cannot be read.
#pragma once
#include <HxPKI/Providers/FileCredentialProvider.h>

namespace HxPKI::SPIUtils {
// Called when a cached certificate cannot be decoded; it does nothing.
void ReportBadCert(HxUtil::MultiSession& context);
} // namespace HxPKI::SPIUtils

namespace HxCrypt {
// A new iterator over the file's credentials at the position; the caller owns it.
HxUtil::IIterator<HxPKI::ICredential>* MakeOneFileIterator(FCPFile* file,
                                                           FCPFile::Credentials::iterator at);
} // namespace HxCrypt
