// The layer's global state over a profile of its own: TARVIX_HOME points at a new folder while
// the host with the bundle runs, and the address book's file operations are the given ones
// (null: the bundle's real book).
#pragma once
#include "SigTestSupport.h"

#include "RizOre/AddressBook/CQvkAddressBook.h"
#include "RizOre/State/CRizOreGlobal.h"

#include <cstdlib>
#include <filesystem>
#include <string>

class LayerProfileTest : public sigtest::SigTest {
protected:
    // The profile is a new folder, or its child folder when one is named.
    void StartLayer(IAddressBookFiles* files, const char* folder = nullptr) {
        char tmpl[] = "/tmp/tarv-profile-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        profile = folder ? root / folder : root;
        std::filesystem::create_directories(profile);
        const char* old = getenv("TARVIX_HOME");
        oldHome = old ? old : "";
        hadHome = old != nullptr;
        setenv("TARVIX_HOME", profile.c_str(), 1);
        SigTest::SetUp();
        if (files)
            SetAddressBookFiles(files);
        else
            InstallAddressBook();
        ASSERT_TRUE(CRizOreGlobal::Create());
    }
    void TearDown() override {
        CRizOreGlobal::Destroy();
        SetAddressBookFiles(nullptr);
        SigTest::TearDown();
        if (hadHome)
            setenv("TARVIX_HOME", oldHome.c_str(), 1);
        else
            unsetenv("TARVIX_HOME");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path Data() const { return profile / "User" / "Security"; }
    void Put(const std::filesystem::path& p, const std::string& bytes) {
        std::filesystem::create_directories(p.parent_path());
        sigtest::WriteFile(p, bytes);
    }

    std::filesystem::path root, profile;
    std::string oldHome;
    bool hadHome = false;
};
