#include "PngLibrary.h"

#include "core/LoadedLibrary.h"

#include <cstdio>
#include <mutex>

namespace tarv::host::ui {
namespace {

const PngLibrary* Load() {
    // The name the build would have linked; the library stays loaded for the process.
    void* library = dlopen(TARV_PNG_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "tarvix host: no pictures: %s\n", dlerror());
        return nullptr;
    }
    static PngLibrary l;
    bool all = true;
#define TARV_PNG_RESOLVE(name) all = BindEntry(library, "png_", #name, l.name) && all;
    TARV_PNG_ENTRIES(TARV_PNG_RESOLVE)
#undef TARV_PNG_RESOLVE
    if (!all) {
        std::fprintf(stderr, "tarvix host: no pictures: %s lacks an entry\n", TARV_PNG_SONAME);
        return nullptr;
    }
    return &l;
}

} // namespace

const PngLibrary* Png() {
    static std::once_flag once;
    static const PngLibrary* library = nullptr;
    std::call_once(once, [] { library = Load(); });
    return library;
}

} // namespace tarv::host::ui
