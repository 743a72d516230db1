// Test support for preferences: each test runs on a fresh profile folder, and Restart()
// builds a new host on it, as the next run of the program would find it.
#pragma once
#include "Jq_PrefsImpl.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace prefstest {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tarv-profile-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        setenv("TARVIX_HOME", root.c_str(), 1);
        Restart();
    }
    void TearDown() override {
        ForgetCache();
        unsetenv("TARVIX_HOME");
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
};

} // namespace prefstest
