// The revocation log as the checkers and their CRL sources write to it, and its indentation.
#pragma once
#include <HxPKI/Providers/CRLRevChecker.h>

#include <HxUtil/Logger.h>

#include <cstdint>

namespace HxCrypt::revocation {

using HxPKI::GetRevocationLog;

// Adds to the log's indentation for its scope.
class LogIndent {
public:
    explicit LogIndent(uint32_t n) : n_(n) {
        HxUtil::Logger& log = GetRevocationLog();
        log.SetIndent(log.GetIndent() + n);
    }
    ~LogIndent() {
        HxUtil::Logger& log = GetRevocationLog();
        log.SetIndent(log.GetIndent() >= n_ ? log.GetIndent() - n_ : 0);
    }
    LogIndent(const LogIndent&) = delete;
    LogIndent& operator=(const LogIndent&) = delete;

private:
    uint32_t n_;
};

} // namespace HxCrypt::revocation
