// Shared by the file provider's sources: their failures, the iterator over one file's
// credentials, the context's hook for cached certificates that cannot be read, and new
// self-signed IDs.
#pragma once
#include <HxPKI/Providers/FileCredentialProvider.h>

#include <HxUtil/Exception.h>

namespace HxPKI::SPIUtils {
// Called when a cached certificate cannot be decoded; it does nothing.
void ReportBadCert(HxUtil::MultiSession& context);
} // namespace HxPKI::SPIUtils

namespace HxCrypt::fcp {
// Every source of the provider fails under the provider's one source name.
inline constexpr const char* kSource = "Common/HxPKI/Source/Providers/FileCredentialProvider";
[[noreturn]] inline void Fail(uint32_t code, int line) {
    throw HxUtil::SimpleException(code, kSource, line);
}
} // namespace HxCrypt::fcp

namespace HxCrypt {
// A new iterator over the file's credentials at the position; the caller owns it.
HxUtil::IIterator<HxPKI::ICredential>* MakeOneFileIterator(FCPFile* file,
                                                           FCPFile::Credentials::iterator at);
// A new self-signed ID from the specification stored under "Orvane_CertSpec" (taken out).
std::pair<CCert, CPrivateKey> NewSelfSignedID(HxUtil::Workflow& workflow);
} // namespace HxCrypt
