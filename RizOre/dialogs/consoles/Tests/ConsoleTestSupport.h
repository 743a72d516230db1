// The consoles' tests: the signature tests' host and profile, with the run's failures kept.
#pragma once
#include "SigTestSupport.h"

#include "HostTestUser.h"

#include <string>

namespace consoletest {

class ConsoleTest : public sigtest::SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        tarv::host::ui::FailureHandler() = [this](const std::string& f) { failures += f + "\n"; };
    }
    void TearDown() override {
        tarv::host::ui::FailureHandler() = nullptr;
        SigTest::TearDown();
    }
    std::string failures;
};

} // namespace consoletest
