#include "PluginObjects.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <execinfo.h>

namespace tarv::host {
namespace {

std::vector<void (*)(std::vector<LeftObject>&)>& Censuses() {
    static std::vector<void (*)(std::vector<LeftObject>&)> censuses;
    return censuses;
}

size_t gLeftAtUnload = 0;

bool Within(const std::string& file, std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 &&
           file[folder.size()] == '/';
}

// Whether the code at address lies in a library loaded from the folder (named as it was
// loaded, or by its real path).
bool LoadedFrom(const void* address, const std::string& folder) {
    Dl_info info{};
    if (!address || !dladdr(address, &info) || !info.dli_fname) return false;
    if (Within(info.dli_fname, folder)) return true;
    char file[4096], dir[4096];
    return realpath(info.dli_fname, file) && realpath(folder.c_str(), dir) && Within(file, dir);
}

} // namespace

Maker MakerNow() {
    Maker m{tRunningEntry.state, tRunningEntry.caller, nullptr};
    static const bool kCheck = plugin_objects::CheckOn();
    if (kCheck && m.entry) {
        void* frames[32];
        const int n = backtrace(frames, 32);
        // The calls from the entry's caller outwards.
        int at = 0;
        while (at < n && frames[at] != m.caller)
            ++at;
        auto stack = std::make_shared<std::array<const void*, 12>>();
        for (size_t i = 0; at + 1 < n && i < stack->size(); ++i)
            (*stack)[i] = frames[++at];
        m.stack = std::move(stack);
    }
    return m;
}

ObjectCensus::ObjectCensus(void (*list)(std::vector<LeftObject>&)) {
    Censuses().push_back(list);
}

namespace plugin_objects {

bool CheckOn() {
    const char* v = std::getenv("TARVIX_OBJECT_CHECK");
    return v && *v;
}

std::vector<LeftObject> LeftBy(const std::string& folder) {
    std::vector<LeftObject> all, out;
    for (auto list : Censuses())
        list(all);
    for (const LeftObject& o : all)
        if (LoadedFrom(o.maker.caller, folder)) out.push_back(o);
    return out;
}

namespace {

// "qvkline.so+0x1a2b0", with the symbol when the library exports one.
std::string CodeAt(const void* address) {
    Dl_info info{};
    if (!address || !dladdr(address, &info) || !info.dli_fname) return "?";
    std::string file = info.dli_fname;
    file = file.substr(file.rfind('/') + 1);
    char offset[32];
    std::snprintf(offset, sizeof offset, "+0x%zx",
                  static_cast<size_t>(static_cast<const char*>(address) -
                                      static_cast<const char*>(info.dli_fbase)));
    std::string s = file + offset;
    if (info.dli_sname) s += std::string(" (") + info.dli_sname + ")";
    return s;
}

} // namespace

std::string Describe(const Maker& m) {
    std::string s = m.entry ? std::string(m.entry->table) + " entry " + std::to_string(m.entry->entry)
                            : std::string("no entry");
    if (!m.caller) return s;
    s += " called from " + CodeAt(m.caller);
    if (m.stack)
        for (const void* f : *m.stack)
            if (f) s += ", " + CodeAt(f);
    return s;
}

void ReportAtUnload(const std::string& bundleFolder) {
    if (!CheckOn()) return;
    const std::vector<LeftObject> left = LeftBy(bundleFolder);
    gLeftAtUnload += left.size();
    for (const LeftObject& o : left)
        std::fprintf(stderr, "tarvix host: the plug-in left a %s made by %s\n", o.kind,
                     Describe(o.maker).c_str());
    std::fflush(stderr);
}

size_t LeftAtUnload() {
    return gLeftAtUnload;
}

} // namespace plugin_objects
} // namespace tarv::host
