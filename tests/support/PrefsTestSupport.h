// Test support for preferences: each test runs on a fresh profile folder, and Restart()
// builds a new host on it, as the next run of the program would find it.
#pragma once
#include "Jq_PrefsImpl.h"
#include "ScopedEnv.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace prefstest {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tarv-profile-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        home_.emplace("TARVIX_HOME", root);
        Restart();
    }
    void TearDown() override {
        ForgetCache();
        home_.reset();
        std::filesystem::remove_all(root);
    }
    void Restart() {
        ForgetCache();
        tarv::testing::BootHost();
    }
    // The layer's cached cabinet belongs to the host that is about to go.
    static void ForgetCache() {
        try {
            Jq_PrefsRelease();
        } catch (...) {
        }
    }

    std::string root;
    std::optional<tarv::testing::ScopedEnv> home_;
};

} // namespace prefstest
