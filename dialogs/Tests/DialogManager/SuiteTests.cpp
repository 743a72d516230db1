// Acquisition and release of the toolkit suites.
#include "DialogTestSupport.h"

#include "HostTestCore.h"
#include "HostTestUser.h"

using namespace dlgtest;

namespace {

// Checks that the first request for one suite fills the whole table, once and in order, and that a
// release notification leaves the getters answering null instead of acquiring again.
struct Suites : DialogTest {};

TEST_F(Suites, TheFirstGetterAcquiresEveryRowOnceAndRefusedSuitesStayNull) {
    // Set before the first getter call, because that call is what fills the table.
    tarv::host::ui::Ui::Get().refusedSuites.insert("Nuk Slider Suite");
    ASSERT_NE(GetRtkDialogSuite(), nullptr);
    const ToolkitSuiteRow* rows = ToolkitSuiteRows();
    for (size_t i = 0; i < kToolkitSuiteCount; ++i)
        EXPECT_EQ(rows[i].acquired, std::string(rows[i].name) == "Nuk Slider Suite" ? 0u : 1u)
            << rows[i].name;
    // Acquired in table order.
    auto& suites = tarv::host::ui::Ui::Get().suites;
    for (size_t i = 1; i < kToolkitSuiteCount; ++i) {
        // A refused row has no acquisition to compare, so both pairs it belongs to are skipped.
        if (!rows[i].acquired || !rows[i - 1].acquired) continue;
        EXPECT_LT(suites.at(rows[i - 1].name).firstAcquired, suites.at(rows[i].name).firstAcquired)
            << rows[i].name;
    }
    // Read after the table is filled, so equality below means the second Ensure acquired nothing.
    uint64_t count = tarv::host::ui::Ui::Get().acquisitionCount;
    EnsureToolkitSuites();
    EXPECT_EQ(tarv::host::ui::Ui::Get().acquisitionCount, count);
}

TEST_F(Suites, AfterTheReleaseNotificationGettersAnswerNull) {
    ASSERT_NE(GetRtkItemSuite(), nullptr);
    ReleaseToolkitSuites(nullptr, nullptr);
    EXPECT_EQ(GetRtkItemSuite(), nullptr);
    EXPECT_EQ(GetRtkDialogSuite(), nullptr);
    for (size_t i = 0; i < kToolkitSuiteCount; ++i)
        EXPECT_EQ(ToolkitSuiteRows()[i].acquired, 0u);
}

} // namespace
