// A certificate request started through "RizOreHFT" entry 22 as a sibling plug-in starts it:
// the request dialog's choices are in the preferences, read back by `tarvix prefs get` in a
// new process over the same profile.
#include "FDFOpen/FDFOpenDialogs.h"

#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/Callbacks/ExportedTables.h"

#include "HostAccess.h"
#include "HostTestCore.h"
#include "HostTestUser.h"
#include "SigTestSupport.h"
#include "ToolkitSuites.h"

#include <RizOre/Export/ExportDialogs.h>
#include <TarvRizOreHFT.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// Declared here because the test calls the plug-in's export function directly; SetUp expects 1
// from it before it asks for the table.
extern "C" TarvBool32 PluginExportTables();

namespace ui = tarv::host::ui;
using ui::ItemRef;
using sigtest::Quote;

namespace {

class RequestExport : public sigtest::SigTest {
protected:
    // The temporary home is in the environment before the base set-up runs, so the profile is read
    // from there. The tables are exported before "RizOreHFT" is fetched, and the dialogs are
    // installed last.
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
        char tmpl[] = "/tmp/tarv-request-home-XXXXXX";
        home_ = mkdtemp(tmpl);
        // Copied into a string, since the setenv that follows may make the pointer from getenv
        // invalid.
        if (const char* old = std::getenv("TARVIX_HOME")) oldHome_ = old;
        setenv("TARVIX_HOME", home_.c_str(), 1);
        SigTest::SetUp();
        ResetToolkitSuites();
        ui::FailureHandler() = [](const std::string&) {};
        InstallSigLayerTables();
        ASSERT_EQ(PluginExportTables(), 1u);
        rizore_ = HostGetTable(HostAtom("RizOreHFT"), 0x10000);
        ASSERT_TRUE(rizore_);
        ASSERT_TRUE(CRizOreGlobal::Create());
        // Takes the current dialogs out and keeps them for TearDown, so the ones installed next do
        // not stay behind for other tests.
        previous_ = SetExportDialogs(nullptr);
        InstallFDFOpenDialogs();
        // The request needs the address of an existing cab.
        data_.EnsureCab();
    }
    void TearDown() override {
        SetExportDialogs(previous_);
        CRizOreGlobal::Destroy();
        ui::FailureHandler() = nullptr;
        ResetToolkitSuites();
        SigTest::TearDown();
        // An empty string stands for a variable that was not set, so it is removed again and not
        // set to "".
        if (oldHome_.empty())
            unsetenv("TARVIX_HOME");
        else
            setenv("TARVIX_HOME", oldHome_.c_str(), 1);
        std::error_code ec;
        // With the error code this does not throw; a directory that cannot be removed does not
        // fail the test.
        std::filesystem::remove_all(home_, ec);
    }
    // A request for the recipient's contact, to be saved in a file.
    uint32_t Request() {
        // The request is an array of pointer-sized words, so the cab goes in as an address. data_
        // is a member of the fixture and outlives the call.
        uintptr_t request[7] = {0, 1, 0, 0, reinterpret_cast<uintptr_t>(data_.Cab()), 1, 0};
        return TarvEntry<TarvRizOreEx::RequestProc>(rizore_, TarvRizOreEx::kExportCertificate)(
            request);
    }
    std::string home_, oldHome_;
    TarvHFT rizore_ = nullptr;
    IExportDialogs* previous_ = nullptr;
    CHxCab data_ = CHxCab::Adopt(nullptr);
};

// The second row turns both choices round and changes the contact text, so values left by the
// first row would fail it.
TEST_F(RequestExport, TheChoicesAreStoredForTheNextRun) {
    struct Case {
        const char* what;
        bool include, save;
        std::string info;
    } cases[] = {
        {"without my certificate, saved", false, true, "Room 7, Building 2"},
        {"with my certificate, by e-mail", true, false, "Desk 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Script s;
        s.Dialog("rtkDataRequestPrelim")
            .Type(ItemRef::Code("naET"), "Ann Example")
            .Type(ItemRef::Code("emET"), "ann@example.org")
            .Type(ItemRef::Code("info"), c.info);
        if (c.include)
            s.Tick(ItemRef::Code("incC"));
        else
            s.Untick(ItemRef::Code("incC"));
        s.Tick(ItemRef::Code(c.save ? "rad2" : "rad1")).Press(ItemRef::Id(1));
        // What follows the dialog is not this test's: it is cancelled or refused.
        s.File("save", true).CancelFile();
        s.Alert("", true).Button(2);
        ui::SetScript(std::move(s));
        Request();
        const std::string tarvix = TARVIX_PROGRAM;
        // A new process sees what was written to the profile, so a value that is merely held in
        // memory does not pass.
        sigtest::RunResult got = sigtest::Shell("TARVIX_HOME=" + Quote(home_) + " " +
                                                Quote(tarvix) + " prefs get Security RizOre");
        ASSERT_EQ(got.status, 0) << got.out;
        // The line break is part of the search, so the value must end there: "Desk 12" does not
        // match a line with "Desk 123".
        auto has = [&](const std::string& line) {
            return got.out.find(line + "\n") != std::string::npos;
        };
        // The preference is the opposite of the check box: with the certificate included,
        // FDFRequestExcludeCert is false.
        EXPECT_TRUE(has(std::string("FDFRequestExcludeCert (bool) ") +
                        (c.include ? "false" : "true")))
            << got.out;
        EXPECT_TRUE(has(std::string("FDFRequestSave (bool) ") + (c.save ? "true" : "false")))
            << got.out;
        EXPECT_TRUE(has("ContactInfo (text) " + c.info)) << got.out;
    }
}

} // namespace
