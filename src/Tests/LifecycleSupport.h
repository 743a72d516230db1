// A plug-in that starts inside a fresh stand-in host, for the start-up, handler and lockbox
// tests: the host knows the plug-in's bundle (so strings load), and every sub-plug-in's state
// is forgotten between hosts.
#pragma once
#include "CHxText.h"
#include "CResContext.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"
#include "PluginMain.h"
#include "SubPlugins.h"
#include "TableExport.h"
#include "ScopedEnv.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lifecycle {

// The folder of these tests (their testdata sits in it).
inline std::string TestsDir() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/'));
}

inline std::string SourceBundle() { return TestsDir() + "/../../bundle"; }

// Each test has a profile of its own (TARVIX_HOME), removed at its end.
// A host text's characters as UTF-8.
inline std::string Utf8Of(const CHxText& t) {
    int32_t n = 0;
    char* bytes = t.IsEmpty() ? nullptr : t.GetBytes(&n, TextEncoding::Utf8);
    std::string s(bytes ? bytes : "", bytes ? static_cast<size_t>(n) : 0);
    HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(bytes);
    return s;
}

class PluginHost : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "tarv-plugin-profile-XXXXXX").string();
        profile_ = mkdtemp(tmpl.data());
        home_.emplace("TARVIX_HOME", profile_);
        Boot();
    }
    void TearDown() override {
        ResetSubPluginState();
        ResetResourceState();
        gPluginBundle = nullptr;
        home_.reset();
        std::error_code ec;
        std::filesystem::remove_all(profile_, ec);
    }
    tarv::host::Host& Boot(tarv::host::HostConfig cfg = tarv::host::HostConfig::Default()) {
        ResetSubPluginState();
        tarv::host::Host& h = tarv::testing::BootHost(std::move(cfg));
        ResetResourceState();
        bundle_ = SourceBundle();
        bundleRef_ = TarvCFObject{kTarvCFMagic, 1, bundle_.c_str(), nullptr};
        gPluginBundle = &bundleRef_;
        tarv::host::os::ResourceManager::Get().SetPluginBundle(bundle_);
        return h;
    }
    // Answers every alert whose message holds match with its first button.
    static void AnswerAlerts(const char* match = "could not be started") {
        tarv::host::ui::SetScript(tarv::host::ui::Script().Alert(match, true).Button(1));
    }
    static std::vector<std::string> AlertTexts() {
        std::vector<std::string> texts;
        for (auto& a : tarv::host::ui::Alerts())
            texts.push_back(a.message);
        return texts;
    }
    // Set-up (from a plug-in that holds no table), export and import, as the host runs them.
    static void Import() {
        tarv::host::Host& h = tarv::host::Host::Get();
        tarv::testing::ClearHostGlobals();
        TarvSetupRecord setup{kTarvHandshakeVersion, 0x51564B31, h.Find("Core")->Hft(), nullptr};
        ASSERT_EQ(PluginSetup(kTarvHandshakeVersion, &setup), 1u);
        ASSERT_EQ(PluginExportTables(), 1u);
        ASSERT_EQ(PluginImport(), 1u);
    }

    std::string profile_;
    std::optional<tarv::testing::ScopedEnv> home_;
    std::string bundle_;
    TarvCFObject bundleRef_{};
};

} // namespace lifecycle
