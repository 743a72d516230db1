// The stand-in host of the decoder and checker fuzz targets, booted once per process over a
// profile folder of its own (made empty, removed at exit), so that no input ever reads or
// writes the user's profile, with its call log cleared before each input; and the check a
// target makes of a promise the code keeps.
#pragma once
#include <TestHost.h>

#include <HxUtil/ConstMem.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzzhost {

inline void Boot() {
    static const bool booted = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarv-fuzz-XXXXXX";
        if (!mkdtemp(dir.data())) std::abort();
        static const std::string profile = dir;
        setenv("TARVIX_HOME", profile.c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(profile, ec);
        });
        tarv::testing::BootHost();
        return true;
    }();
    (void)booted;
    // The host logs every call it serves; one input's calls are of no use to the next.
    tarv::host::Host::Get().ClearLogs();
}

// A broken promise is a finding, as a crash is.
inline void Require(bool holds) {
    if (!holds) __builtin_trap();
}

// Equal bytes, for any two buffers with data() and size() or Data() and Size().
template <class A, class B> bool SameBytes(const A& a, const B& b) {
    return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

} // namespace fuzzhost
