// Test support for the soft-token wallets: a fresh profile and a HOME of its own holding the
// ids folder ("$HOME/.arcot/ids"); the HOME of the process comes back afterwards.
#pragma once
#include "FileTestSupport.h"

#include <TestHost.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace filetest {

class WalletHomeTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        tarv::testing::BootHost();
        home = root + "/home";
        std::filesystem::create_directories(home + "/.arcot/ids");
        const char* old = std::getenv("HOME");
        oldHome_ = old ? old : "";
        hadHome_ = old != nullptr;
        setenv("HOME", home.c_str(), 1);
    }
    void TearDown() override {
        if (hadHome_)
            setenv("HOME", oldHome_.c_str(), 1);
        else
            unsetenv("HOME");
        FileTest::TearDown();
    }

    std::string home;

private:
    std::string oldHome_;
    bool hadHome_ = false;
};

} // namespace filetest
