// The suites handed out through the basic suite ("TarvViewQuenbry" entry 1).  Any area of the
// host may offer a suite: a SuiteModule at namespace scope names it, gives its highest version
// and fills its table when a host is built, e.g.
//     void FillAccessSuite(tarv::host::Table& t) { t.Set<&GetResourceHandle>(7); }
//     const tarv::host::ui::SuiteModule accessSuite("QB Access Suite", 3, &FillAccessSuite);
// Suite entries are logged under the suite's name (Host::CallsTo("Rtk Dialog Suite", 72)).
#pragma once
#include "core/Table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarv::host::ui {

struct SuiteModule {
    SuiteModule(const char* name, uint32_t version, void (*fill)(Table&));
};

// The table of an offered suite in the current host, or null.
Table* SuiteTable(const std::string& name);
// How many acquisitions of a suite are not released yet.
int SuiteAcquisitions(const std::string& name);
// The suites acquired and not released, in the order of their first acquisition.
std::vector<std::string> AcquiredSuites();
// The basic suite refuses this suite from now on (for tests of refused suites).
void RefuseSuite(const std::string& name);
// Makes a suite entry raise `code` instead of running.
void FailSuiteEntry(const std::string& name, unsigned entry, uint32_t code);

namespace detail {
struct SuiteDef {
    const char* name;
    uint32_t version;
    void (*fill)(Table&);
};
const std::vector<SuiteDef>& SuiteDefs();
TarvProc* BasicSuite();
void BuildSuites();
} // namespace detail

} // namespace tarv::host::ui
