// The consoles' tests: the signature tests' host on an empty profile of each test's own (the
// consoles remember their state and install settings there), with the run's failures kept.
#pragma once
#include "ScopedEnv.h"
#include "SigTestSupport.h"

#include "HostTestUser.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace consoletest {

class ConsoleTest : public sigtest::SigTest {
protected:
    void SetUp() override {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "tarv-console-profile-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        profile_ = tmpl;
        home_.emplace("TARVIX_HOME", profile_);
        SigTest::SetUp();
        tarv::host::ui::FailureHandler() = [this](const std::string& f) { failures += f + "\n"; };
    }
    void TearDown() override {
        tarv::host::ui::FailureHandler() = nullptr;
        SigTest::TearDown();
        home_.reset();
        std::error_code ec;
        std::filesystem::remove_all(profile_, ec);
    }
    std::string failures;

private:
    std::string profile_;
    std::optional<tarv::testing::ScopedEnv> home_;
};

} // namespace consoletest
