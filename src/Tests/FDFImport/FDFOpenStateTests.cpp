// The open state and the forms layer's callback over FDFs of the plug-in's that no client of
// server settings claims: the order of the FDF-open dialogs (recorded by a double), the
// directory-settings alert, the disposal of the file as one table, the refusals that keep it,
// and FDFs handed in by another plug-in.
#include "FDFTestSupport.h"

#include "FDFImport.h"
#include "FDFOpenState.h"
#include "StringTable.h"
#include "SubPluginsRizOre.h"

#include "HostTestUser.h"

#include <TarvFileDialogHFT.h>

#include <string>
#include <vector>

namespace {

using namespace fdftest;
namespace ui = tarv::host::ui;

// Runs FDFs through the open state, the forms layer's callback and the entry for other plug-ins,
// and compares the dialogs, the alerts and the result. A double records each dialog call and gives
// a set answer. Alerts are answered from a script that has to be set before the call; an answer
// left over means that an expected alert did not come. The fixture empties the list of import
// clients, so no client takes an FDF away before the open state sees it.
const char kUnsupported[] = "This data cannot be imported on this platform.";
const char kReported[] = "The data could not be imported.";

// The dialogs, written down; each answers as told.
struct Dialogs : IFDFOpenDialogs {
    // Logs the number of entries and the two values passed along, as in "import 2 0/0". The values
    // come from the caller, so a test can follow them from the entry point to the dialog.
    bool RunImport(const CFDF&, const CHxCab& imports, uint32_t v1, uint32_t v2) override {
        calls.push_back("import " + std::to_string(imports.NumKeys()) + " " +
                        std::to_string(v1) + "/" + std::to_string(v2));
        return answer;
    }
    // The flags become words only when set, so one string such as "export request import 0/0"
    // shows both which dialog ran and what it was asked to cover.
    bool RunExport(const CFDF&, uint32_t v1, uint32_t v2, bool request, bool import) override {
        calls.push_back(std::string("export") + (request ? " request" : "") +
                        (import ? " import" : "") + " " + std::to_string(v1) + "/" +
                        std::to_string(v2));
        return answer;
    }
    std::vector<std::string> calls;
    // One answer serves both dialogs. With false the first dialog counts as cancelled, and no
    // second call may follow it in the log.
    bool answer = true;
};

class FDFOpen : public FDFTest {
protected:
    void SetUp() override {
        FDFTest::SetUp();
        // The double is registered by its address and is a member of the fixture, so TearDown must
        // unregister it before the fixture is destroyed.
        SetFDFOpenDialogs(&dialogs);
        GetRizOreImportClients()->clear();
        cert = Cert("Ann", 1024);
    }
    void TearDown() override {
        SetFDFOpenDialogs(nullptr);
        FDFTest::TearDown();
    }
    // An entry with a certificate alone. What makes an FDF signed in these tests is the /Sig in
    // its catalogue, not anything in the entry.
    std::string Entry() const { return "<< /Type /Import /Certs [ " + Hex(cert) + " ] >>"; }
    // The forms layer's callback over the FDF; the result it left.
    int32_t Forms(const std::string& bytes) {
        CFDF& fdf = Open(bytes);
        // The result starts as unhandled, so a callback that leaves the record alone can be told
        // from one that took the FDF and kept the file.
        TarvFormsFDFRecord record{sizeof record, fdf.Doc(), kTarvFormsFDFUnhandled};
        FormsFDFCallback(&record);
        return record.result;
    }
    Dialogs dialogs;
    std::string cert;
};

// These are 0x30009 and 0x20015 in decimal, the pair that the writer gives to directory settings.
const char kV[] = "/V 196617 /R 131093 ";

TEST_F(FDFOpen, TheOpenStateRunsTheDialogsInItsOrder) {
    const std::string request = "/Request << /Type /Request /EMail (a@example.org) >> ";
    const struct {
        const char* name;
        std::string qvk, catalogue;
        bool answer;
        std::vector<std::string> calls;
        int32_t result;
        // One unsigned entry goes to the export dialog, together with the request if there is one.
        // Two entries, or one in a signed FDF, go to the import dialog, and a request then gets an
        // export dialog of its own. Directory settings bring an alert, and they alone are enough
        // for the result 1 without any dialog.
        bool unsupported;
    } cases[] = {
        {"one unsigned entry and a request",
         request + "/Import [ " + Entry() + " ]", "", true, {"export request import 0/0"}, 1,
         false},
        {"two entries and a request",
         request + "/Import [ " + Entry() + " " + Entry() + " ]", "", true,
         {"import 2 0/0", "export request 0/0"}, 1, false},
        {"one signed entry", "/Import [ " + Entry() + " ]", "/Sig << /Type /Sig >>", true,
         {"import 1 0/0"}, 1, false},
        {"directory settings before one unsigned entry",
         "/DirSettings [ << >> ] /Import [ " + Entry() + " ]", "", true, {"export import 0/0"}, 1,
         true},
        {"directory settings alone", "/DirSettings [ << >> << >> ]", "", true, {}, 1, true},
        {"the import dialog cancelled",
         request + "/Import [ " + Entry() + " " + Entry() + " ]", "", false, {"import 2 0/0"}, 0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.calls.clear();
        dialogs.answer = c.answer;
        ui::Script script;
        if (c.unsupported) script.Alert(kUnsupported).Button(1);
        ui::SetScript(script);
        // Alerts are counted from here, since those of earlier rows may still be in the list. Two
        // directory settings still give one alert, not one each.
        size_t alerts = ui::Alerts().size();
        CFDF& fdf = Open(Qvk(kV + c.qvk, c.catalogue));
        EXPECT_EQ(CFDFOpenState(&fdf).Run(), c.result);
        EXPECT_EQ(dialogs.calls, c.calls);
        EXPECT_EQ(ui::Alerts().size() - alerts, c.unsupported ? 1u : 0u);
        EXPECT_TRUE(ui::UnusedAnswers().empty());
    }
    dialogs.calls.clear();
    CFDF& empty = Open(Qvk(kV));
    // A valid version with no content is an error of its own, not a result of 0. Failure turns the
    // exception into its message number.
    EXPECT_EQ(Failure([&] { CFDFOpenState(&empty).Run(); }),
              static_cast<uint32_t>(StringTableNumber("IDS_ErrFDFEmpty")));
    // 131073 is 0x20001, which lies below the 0x20009 that the writer gives to a name alone. The
    // directory settings are there so that the version, and not empty content, is what gets
    // refused.
    CFDF& old = Open(Qvk("/V 131073 /DirSettings [ << >> ]"));
    EXPECT_EQ(Failure([&] { CFDFOpenState(&old).Run(); }),
              static_cast<uint32_t>(StringTableNumber("IDS_ErrFDFVersionOld")));
    EXPECT_TRUE(dialogs.calls.empty()) << "no dialog before the checks pass";
}

TEST_F(FDFOpen, TheFileGoesOrStaysAsItsDisposalSaysOnceItWasHandled) {
    const struct {
        const char* name;
        const char* qvk;
        const char* catalogue;
        // The Qvk dictionary's Ff goes before the root's: with 1 there and 2 in the root the file
        // goes without a question. The same number means different things in the two places, for 2
        // keeps the file in Qvk but asks in the root. An unknown root value such as 7 lets the
        // file go.
        const char* answer; // the deletion question's button, or null for none asked
        int32_t result;
        bool reported;
    } cases[] = {
        {"no Ff anywhere", "", "", nullptr, 3, false},
        {"Qvk Ff 2 keeps", "/Ff 2", "", nullptr, 0, false},
        {"Qvk Ff 1 lets go", "/Ff 1", "/Ff 2", nullptr, 3, false},
        {"root Ff 2 asks: Yes", "", "/Ff 2", "Yes", 3, false},
        {"root Ff 2 asks: No", "", "/Ff 2", "No", 0, false},
        {"root Ff 1 keeps", "", "/Ff 1", nullptr, 0, false},
        {"root Ff 7 falls back to letting go", "", "/Ff 7", nullptr, 3, false},
        {"a Qvk Ff that is no integer", "/Ff (x)", "", nullptr, 0, true},
        {"root DirectoryData beside our data", "", "/DirectoryData << >>", nullptr, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Script script;
        // Each row carries directory settings, so this alert comes first. The question or the
        // error follows it because the disposal is read after the content was handled; even an Ff
        // that is no integer is noticed only then, and the file stays.
        script.Alert(kUnsupported).Button(1);
        if (c.answer) script.Alert("Delete the selected entries?").Button(std::string(c.answer));
        if (c.reported) script.Alert(kReported).Button(1);
        ui::SetScript(script);
        EXPECT_EQ(Forms(Qvk(std::string(kV) + "/DirSettings [ << >> ] " + c.qvk, c.catalogue)),
                  c.result);
        EXPECT_TRUE(ui::UnusedAnswers().empty());
        EXPECT_TRUE(ui::Failures().empty());
    }
}

TEST_F(FDFOpen, RefusedFailedAndForeignFDFsKeepTheirFiles) {
    const struct {
        const char* name;
        std::string bytes;
        int32_t result;
        // Refusals are reported once and keep the file with 0. The last row is different: an FDF
        // that is neither ours nor directory data stays unhandled and silent, so that others may
        // take it. 393216 is 0x60000, above the highest version the writer gives, 0x50009.
        bool reported;
    } cases[] = {
        {"a version too new", Qvk("/V 393216 /DirSettings [ << >> ]"), 0, true},
        {"ours and empty", Qvk(kV), 0, true},
        {"a request that is no dictionary", Qvk(std::string(kV) + "/Request 3"), 0, true},
        {"an import that is no array", Qvk(std::string(kV) + "/Import 3"), 0, true},
        {"an entry that names no certificate",
         Qvk(std::string(kV) + "/Import [ << /Certs [ (junk) ] >> ]"), 0, true},
        {"directory data alone", FDF("<< /DirectoryData << >> >>"), 0, true},
        {"neither ours nor directory data", FDF("<< /FDF << /Fields [] >> >>"),
         kTarvFormsFDFUnhandled, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Script script;
        if (c.reported) script.Alert(kReported).Button(1);
        ui::SetScript(script);
        size_t alerts = ui::Alerts().size();
        EXPECT_EQ(Forms(c.bytes), c.result);
        EXPECT_EQ(ui::Alerts().size() - alerts, c.reported ? 1u : 0u);
        EXPECT_TRUE(ui::UnusedAnswers().empty());
    }
    // Without dialogs an FDF that needs one is reported, and stays.
    SetFDFOpenDialogs(nullptr);
    ui::SetScript(ui::Script().Alert(kReported).Button(1));
    // Two entries need the import dialog, and with none registered the callback reports a failure
    // and does not count the file as handled.
    EXPECT_EQ(Forms(Qvk(std::string(kV) + "/Import [ " + Entry() + " " + Entry() + " ]")), 0);
    EXPECT_TRUE(ui::UnusedAnswers().empty());
}

TEST_F(FDFOpen, AnotherPluginHandsFilesInByKind) {
    ui::SetScript(ui::Script().Alert(kUnsupported).Button(1));
    const std::string dirs = Write(Qvk(std::string(kV) + "/DirSettings [ << >> ]"));
    // The kind says what the file is expected to hold: 3 is directory settings and 2 an import
    // entry. The last two numbers are passed on to the dialogs, and this file needs none.
    EXPECT_EQ(OnFDFOpened(CHxPathName(dirs.c_str(), false), 3, 7, 9), 1);
    EXPECT_TRUE(ui::UnusedAnswers().empty());

    const std::string imports = Write(Qvk(std::string(kV) + "/Import [ " + Entry() + " ]"));
    EXPECT_EQ(OnFDFOpened(CHxPathName(imports.c_str(), false), 2, 7, 9), 1);
    // 7 and 9 arrive unchanged as "7/9". The list was not cleared in between, so its single line
    // also shows that the directory settings ran no dialog.
    EXPECT_EQ(dialogs.calls, std::vector<std::string>{"export import 7/9"});

    ui::SetScript(ui::Script().Alert(kReported, true).Button(1));
    // The file is a good one, but not of the kind it was handed in as; that is reported and gives
    // 0.
    EXPECT_EQ(OnFDFOpened(CHxPathName(dirs.c_str(), false), 2, 0, 0), 0) << "no import entry";
    const std::string theirs = Write(FDF("<< /FDF << >> >>"));
    EXPECT_EQ(OnFDFOpened(CHxPathName(theirs.c_str(), false), 3, 0, 0), 0);
    // A kind outside the known ones is the caller's mistake, so it comes back as an exception and
    // not as an alert with the result 0.
    EXPECT_EQ(Failure([&] { OnFDFOpened(CHxPathName(dirs.c_str(), false), 4, 0, 0); }),
              static_cast<uint32_t>(StringTableNumber("IDS_ErrParameter")));
}

} // namespace
