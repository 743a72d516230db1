// The host objects the plug-in owns (texts, cabinets): each remembers the entry that made it
// and the code that called that entry.  With TARVIX_OBJECT_CHECK set to a non-empty value,
// every object the plug-in made and did not hand to the host is reported when the plug-in
// unloads, with its maker, and tarvix fails the run.
#pragma once
#include "Entries.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace tarv::host {

struct Maker {
    const EntryState* entry = nullptr;
    const void* caller = nullptr;
    // While the check is on: the calls that led to the entry's caller, innermost first.  Held
    // apart, so that every text and cabinet does not carry room for it when the check is off.
    std::shared_ptr<const std::array<const void*, 12>> stack;
};

// The running entry and its caller, as a new object records them.
Maker MakerNow();

struct LeftObject {
    const char* kind; // "text", "cabinet"
    Maker maker;
};

// Areas of the host list their objects the caller still owns through a census they register.
struct ObjectCensus {
    explicit ObjectCensus(void (*list)(std::vector<LeftObject>&));
};

namespace plugin_objects {

bool CheckOn();
// Objects made by calls from the code loaded from the folder (the bundle) still owned.
std::vector<LeftObject> LeftBy(const std::string& folder);
// "HxExtra entry 3 called from qvkline.so+0x1a2b0": the maker in words.
std::string Describe(const Maker& m);
// Reports at the plug-in's unload: each object on standard error; remembers whether any was
// left for LeftAtUnload.
void ReportAtUnload(const std::string& bundleFolder);
size_t LeftAtUnload();

} // namespace plugin_objects
} // namespace tarv::host
