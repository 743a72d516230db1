// The basic suite and the registry of offered suites.
#include "Suites.h"

#include "ui/Ui.h"

#include <TarvDialogSuites.h>

#include <algorithm>

namespace tarv::host::ui {
namespace {

// The list is a local static because SuiteModule objects in other source files add to it during
// static initialisation, whose order between files is not fixed. It is thus built by whichever
// comes first.
std::vector<detail::SuiteDef>& Defs() {
    static std::vector<detail::SuiteDef> defs;
    return defs;
}

void Empty(Table&) {}

// Suites the dialog manager offers whose entries nobody calls here; they are handed out with
// the others (their entries are the table's stubs).
const SuiteModule kPlainSuites[] = {
    {"Rtk Basic Suite", 8, &Empty},
    {"Nuk Environ Suite", 1, &Empty},
    {"Nuk GroupBox Suite", 2, &Empty},
    {"Nuk HierarchyListBox Suite", 3, &Empty},
    {"Nuk ID Suite", 1, &Empty},
    {"Nuk Image Suite", 2, &Empty},
    {"Nuk PopupList Suite", 2, &Empty},
    {"Nuk PushButton Suite", 2, &Empty},
    {"Nuk RadioButtonGroup Suite", 1, &Empty},
    {"Nuk RadioButton Suite", 2, &Empty},
    {"Nuk ScrollingView Suite", 2, &Empty},
    {"Nuk Slider Suite", 2, &Empty},
    {"Nuk TextControl Suite", 3, &Empty},
    {"Nuk TextEditPopup Suite", 2, &Empty},
    {"Nuk Version Suite", 2, &Empty},
};

int32_t Acquire(const char* name, uint32_t version, TarvSuite* out) {
    // Without a place for the result the call raises. The other refusals return kTarvUiErrNoSuite
    // and leave *out null.
    if (!out) Fail(kTarvUiErrParameter);
    *out = nullptr;
    if (!name) return static_cast<int32_t>(kTarvUiErrNoSuite);
    Ui& ui = Ui::Get();
    auto it = ui.suites.find(name);
    // A suite serves requests up to its own version: one offered at 3 accepts 2 and 3 but refuses
    // 4. A refused suite stays in the map, so only new acquisitions fail.
    if (it == ui.suites.end() || version > it->second.version || ui.refusedSuites.count(name))
        return static_cast<int32_t>(kTarvUiErrNoSuite);
    SuiteState& s = it->second;
    // Zero means not held at present. The counter is raised before use, so the first number is 1,
    // and further acquisitions of a held suite keep its place.
    if (s.firstAcquired == 0) s.firstAcquired = ++ui.acquisitionCount;
    ++s.acquired;
    *out = s.table->Hft();
    return 0;
}

int32_t Release(const char* name, uint32_t version) {
    if (!name) return static_cast<int32_t>(kTarvUiErrNoSuite);
    Ui& ui = Ui::Get();
    auto it = ui.suites.find(name);
    if (it == ui.suites.end() || version > it->second.version || it->second.acquired == 0)
        return static_cast<int32_t>(kTarvUiErrNoSuite);
    // The last release gives up the place in the order. After acquiring A and B, releasing A and
    // acquiring it again, B holds 2 and A holds 3, so AcquiredSuites lists B first.
    if (--it->second.acquired == 0) it->second.firstAcquired = 0;
    return 0;
}

} // namespace

// Only the name pointer is kept, so it must outlive the list, as a string literal does.
SuiteModule::SuiteModule(const char* name, uint32_t version, void (*fill)(Table&)) {
    Defs().push_back({name, version, fill});
}

const std::vector<detail::SuiteDef>& detail::SuiteDefs() {
    return Defs();
}

TarvProc* detail::BasicSuite() {
    static Table basic("Basic Suite", 1, 1, 4);
    static bool filled = false;
    // The table is a static that outlives a single host, so its two entries are set on the first
    // call only.
    if (!filled) {
        basic.Set<&Acquire>(TarvBasicSuite::kAcquire);
        basic.Set<&Release>(TarvBasicSuite::kRelease);
        filled = true;
    }
    return basic.Hft();
}

void detail::BuildSuites() {
    Ui& ui = Ui::Get();
    for (auto& def : Defs()) {
        // If two modules use the same name, the later one replaces the version and the table.
        // Replacing a table destroys the old one, so pointers from SuiteTable must not be kept
        // across a build.
        SuiteState& s = ui.suites[def.name];
        s.version = def.version;
        s.table = std::make_unique<Table>(def.name, def.version, def.version, 192);
        def.fill(*s.table);
    }
}

Table* SuiteTable(const std::string& name) {
    auto& suites = Ui::Get().suites;
    auto it = suites.find(name);
    return it == suites.end() ? nullptr : it->second.table.get();
}

int SuiteAcquisitions(const std::string& name) {
    auto& suites = Ui::Get().suites;
    auto it = suites.find(name);
    return it == suites.end() ? 0 : it->second.acquired;
}

std::vector<std::string> AcquiredSuites() {
    std::vector<std::pair<uint64_t, std::string>> order;
    for (auto& [name, s] : Ui::Get().suites)
        if (s.acquired > 0) order.emplace_back(s.firstAcquired, name);
    // Pairs sort by acquisition number first. Held suites have distinct numbers, so the name never
    // decides the order.
    std::sort(order.begin(), order.end());
    std::vector<std::string> out;
    for (auto& [n, name] : order)
        out.push_back(name);
    return out;
}

void RefuseSuite(const std::string& name) {
    Ui::Get().refusedSuites.insert(name);
}

void FailSuiteEntry(const std::string& name, unsigned entry, uint32_t code) {
    // A name that is not offered is ignored without a report.
    if (Table* t = SuiteTable(name)) t->State(entry).failCode = code;
}

} // namespace tarv::host::ui
