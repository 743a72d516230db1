/*
 * Loads libcurl on demand and hands out its entries as one table of function pointers. Curl runs
 * Load once, and the outcome is kept for the process: after a failure each later call raises again
 * without another try.
 */
#include "CurlLibrary.h"

#include "core/Host.h"
#include "core/LoadedLibrary.h"

#include <TarvInetAxesHFT.h>

#include <mutex>

namespace tarv::host::net {
namespace {

const CurlLibrary* Load() {
    // The name the build would have linked; the library stays loaded for the process.
    void* library = dlopen(TARV_CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static CurlLibrary l;
    bool all = true;
// BindEntry stands before all, so every entry is tried even after one has failed.
#define TARV_CURL_RESOLVE(name) all = BindEntry(library, "curl_", #name, l.name) && all;
    TARV_CURL_ENTRIES(TARV_CURL_RESOLVE)
#undef TARV_CURL_RESOLVE
    if (!all || l.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &l;
}

} // namespace

const CurlLibrary& Curl() {
    static std::once_flag once;
    static const CurlLibrary* library = nullptr;
    std::call_once(once, [] { library = Load(); });
    if (!library) Host::Get().Raise(static_cast<uint32_t>(kTarvInetUnspecified));
    return *library;
}

} // namespace tarv::host::net
