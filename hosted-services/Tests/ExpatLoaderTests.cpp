// The expat interface loader on a host without the frameworks table: it answers 0 and asks the
// host for the table once, whatever else it looks up there afterwards.  The loader keeps what it
// found for the process, so the case runs in a process of its own.
#include "TestHost.h"
#include "XmlFramework.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

size_t FrameworkAsks() {
    size_t n = 0;
    for (const auto& a : tarv::host::Host::Get().Acquisitions())
        if (a.table == "TarvFrameworks") ++n;
    return n;
}

[[noreturn]] void LoadWithoutFrameworks() {
    // The host's table stands, but it is refused at every version the plug-in asks.
    tarv::host::HostConfig config = tarv::host::HostConfig::Default();
    config.tables["TarvFrameworks"] = tarv::host::TableConfig{1, tarv::host::kReportSame, {1}};
    tarv::testing::BootHost(config);
    // Without the table there is no broker lookup either.
    const int32_t first = LoadDwxExpat(nullptr), terminate = CallDwxExpatTerminate(), again = LoadDwxExpat(nullptr);
    const size_t asks = FrameworkAsks();
    const bool ok = first == 0 && terminate == 0 && again == 0 && asks == 1;
    if (!ok) std::fprintf(stderr, "load %d terminate %d again %d asks %zu\n", first, terminate, again, asks);
    std::_Exit(ok ? 0 : 1);
}

TEST(ExpatLoader, WithoutTheFrameworksTableItAnswersZeroAndAsksOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: nothing looked up yet
    EXPECT_EXIT(LoadWithoutFrameworks(), ::testing::ExitedWithCode(0), "");
}

} // namespace
