// The diagnostic line of a failure caught at a boundary.
#include "CaughtFailure.h"

#include "HxUtil/Exception.h"
#include "HxUtil/Logger.h"

#include <exception>

namespace {

void Log(const char* source, int32_t line, const char* doing, const char* what) {
    HxUtil::Logger::Instance().Log(HxUtil::Logger::kWarning, source, line, "%s%sfailed: %s",
                                   doing, *doing ? " " : "", what);
}

} // namespace

void LogCaughtFailure(const char* source, int32_t line, const char* doing) noexcept {
    if (!source) source = "";
    if (!doing) doing = "";
    try {
        try {
            throw;
        } catch (const HxUtil::CErr& e) {
            const char* file = e.File() ? e.File() : "";
            HxUtil::Logger::Instance().Log(HxUtil::Logger::kWarning, source, line,
                                           "%s%sfailed: error of %s (%d)", doing,
                                           *doing ? " " : "", file, static_cast<int>(e.Line()));
        } catch (const std::exception& e) {
            Log(source, line, doing, e.what());
        } catch (...) {
            Log(source, line, doing, "an unknown exception");
        }
    } catch (const std::exception&) {
        // The log itself failed (no memory for the line): the caller goes on as it would have.
    }
}
