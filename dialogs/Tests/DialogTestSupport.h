// A fresh host with a scripted user and the toolkit suites forgotten, for each dialog test.
#pragma once
#include "CResContext.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"
#include "PluginMain.h"
#include "RtkUtils.h"
#include "TempResource.h"
#include "TestHost.h"
#include "ToolkitSuites.h"

#include <HostFrameCore.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace dlgtest {

namespace ui = tarv::host::ui;

// This folder: through the source root where the build gives one (a compiler cache may make
// __FILE__ relative), else beside this file.
inline std::filesystem::path DialogTestsDir() {
#ifdef TARV_SOURCE_ROOT
    return std::filesystem::path(TARV_SOURCE_ROOT) / "dialogs/Tests";
#else
    return std::filesystem::path(__FILE__).parent_path();
#endif
}

inline std::string TestData(const std::string& name) {
    std::ifstream in(DialogTestsDir() / "testdata" / name,
                     std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The host error a call raised, 0 when it raised none.
template <class F> uint32_t RaisedBy(F&& f) {
    return WithHostFrame(
        [&] {
            f();
            return uint32_t{0};
        },
        [](uint32_t code) { return code; });
}

// The plug-in's bundle in the source tree (string table, dialog resources).
inline std::string SourceBundle() {
    return (DialogTestsDir().parent_path().parent_path() / "bundle").string();
}

struct DialogTest : ::testing::Test {
    void SetUp() override {
        bundle_ = SourceBundle();
        bundleRef_ = TarvCFObject{kTarvCFMagic, 1, bundle_.c_str(), nullptr};
        gPluginBundle = &bundleRef_;
        tarv::testing::BootHost();
        ResetResourceState();
        tarv::host::os::ResourceManager::Get().SetPluginBundle(bundle_);
        ResetToolkitSuites();
        ui::FailureHandler() = [](const std::string&) {};
    }
    void TearDown() override {
        ui::FailureHandler() = nullptr;
        ResetToolkitSuites();
        ResetResourceState();
        gPluginBundle = nullptr;
    }
    static void Script(ui::Script s) { ui::SetScript(std::move(s)); }
    static std::string Failures() {
        std::string all;
        for (auto& f : ui::Failures())
            all += f + "\n";
        return all;
    }
    std::string bundle_;
    TarvCFObject bundleRef_{};
};

// A converted dialog created (not run) from a layout text, destroyed after the test.
struct CreatedDialogTest : DialogTest {
    explicit CreatedDialogTest(const char* text) : text_(text) {}
    void SetUp() override {
        DialogTest::SetUp();
        d = CRtkTempResource::CreateDialogFromText(text_, nullptr);
        ASSERT_NE(d, nullptr) << Failures();
    }
    void TearDown() override {
        SuiteEntry<TarvRtkDialogSuite::DestroyProc>(GetRtkDialogSuite(),
                                                    TarvRtkDialogSuite::kDestroy)(d);
        DialogTest::TearDown();
    }
    TarvRtkItem Item(const char (&code)[5]) { return RtkItemByID(d, TarvFourCC(code)); }
    TarvRtkDialog d = nullptr;

private:
    const char* text_;
};

} // namespace dlgtest
