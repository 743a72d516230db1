// Libraries the host loads when they are first needed instead of linking them.
#pragma once
#include <dlfcn.h>

#include <string>

namespace tarv::host {

// Sets entry to the library's function prefix + name; false when the library has none.
template <class T>
bool BindEntry(void* library, const char* prefix, const char* name, T& entry) {
    entry = reinterpret_cast<T>(dlsym(library, (std::string(prefix) + name).c_str()));
    return entry != nullptr;
}

} // namespace tarv::host
