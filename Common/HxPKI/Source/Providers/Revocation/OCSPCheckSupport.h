// What the OCSP checker's files share: the module name their errors carry and the recording
// of a failure on a link.
#pragma once

#include <HxPKI/SPIUtils.h>
#include <HxUtil/Exception.h>

namespace HxCrypt::ocsp {

inline constexpr const char* kFile = "OCSPRevChecker";

[[noreturn]] inline void Raise(uint32_t code, int line) {
    throw HxUtil::SimpleException(code, kFile, line);
}

inline void RecordCode(HxPKI::IChainLink& link, uint32_t code, int line) {
    HxPKI::SPIUtils::SetStatusAndErrors(link, HxUtil::SimpleException(code, kFile, line));
}

} // namespace HxCrypt::ocsp
