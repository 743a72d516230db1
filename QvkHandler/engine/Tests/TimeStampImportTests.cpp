// Importing time-stamp servers from an FDF file under the scripted user, the whole way: the
// server list's Import asks for a file in the host's file dialog, the host opens it as an FDF
// and hands it to the FDF callback the signature layer registered with the forms layer, the
// handler's time-stamp client reads its servers, the import dialog shows them, and OK stores
// them.  The FDF files are made by testdata/fdf/make_fdf.py; pikepdf reads the servers back
// from them independently.
#include "EngineTestSupport.h"

#include "QvkHandler/ServerImportAdapters.h"
#include <QvkHandler/TimeStampServers.h>

#include "CSubPluginPrefs.h"
#include "EngineInternal.h"
#include "FDFImport.h"
#include "FDFImportDialog.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "Lockbox.h"
#include "PluginUtilsLockbox.h"
#include "SubPluginsRizOre.h"
#include "ToolkitSuites.h"

#include "HostTestCore.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"
#include "SecretForms.h"

#include <HxCrypt/Algorithms/SecData.h>

#include <TarvViewNotifyHFT.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

using namespace enginetest;
using QvkHandler::SCTSSListHandler;
namespace ui = tarv::host::ui;
using ui::ItemRef;

namespace {

// A copy of the committed FDF in the test's own folder (an imported FDF is removed): made
// once, the same path each time it is asked for.
std::string Fixture(const std::string& name) {
    const std::filesystem::path copy =
        std::filesystem::path(::testing::TempDir()) / ("fixture-" + name);
    if (!std::filesystem::exists(copy))
        std::filesystem::copy_file(std::string(ENGINE_TESTDATA) + "/fdf/" + name, copy);
    return copy.lexically_normal().string();
}

using QvkHandler::TextEntry;

// "Name|Server|Userid|LockboxId|AuthRequired" of every stored server, and whether any has
// a "Password".
struct Stored {
    std::vector<std::string> servers;
    bool passwords = false;
};
Stored StoredServers() {
    CQvkHandlerPrefs prefs;
    CHxCab list = CHxCab::Adopt(prefs.GetCab("QvkHandler:TimeStampServers"));
    Stored out;
    for (int32_t i = 0; !list.IsEmpty() && list.HasKey(i); ++i) {
        CHxCab e = list.GetCab(i);
        out.servers.push_back(TextEntry(e, "Name") + "|" + TextEntry(e, "Server") + "|" +
                              TextEntry(e, "Userid") + "|" +
                              (TextEntry(e, "LockboxId").empty() ? "" : "lockbox") + "|" +
                              (e.GetBool("AuthRequired", false) ? "auth" : ""));
        out.passwords = out.passwords || e.HasKey("Password");
    }
    return out;
}

// "name|url" of each time-stamp server of an FDF, as pikepdf reads it.
std::vector<std::string> ServersByPikepdf(const std::string& path) {
    const std::string script = "import pikepdf, sys\n"
                               "with pikepdf.open(sys.argv[1]) as p:\n"
                               "    for e in p.Root.FDF.Qvk.TimeStamp:\n"
                               "        print(str(e.Name) + '|' + str(e.Attr.URL))\n";
    std::istringstream lines(tarv::testing::RunShell("/usr/bin/python3 -c " +
                                                     tarv::testing::ShellQuote(script) + " " +
                                                     tarv::testing::ShellQuote(path)));
    std::vector<std::string> out;
    for (std::string l; std::getline(lines, l);)
        out.push_back(l);
    return out;
}

class TimeStampImport : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ResetToolkitSuites(); // the dialogs' suites come from this host
        QvkHandler::InstallServerImportClients();
        InstallFDFImportDialog();
        FDFImportClients* clients = GetRizOreImportClients();
        ASSERT_NE(clients, nullptr);
        clients->clear();
        clients->emplace_back(TSS_RegisterImportClient());
        clients->emplace_back(Tqrv_RegisterImportClient());
        // The signature layer waits for the forms layer, which then announces itself.
        HostCall("test", __LINE__, [] {
            HostEntry<TarvViewNotify::RegisterNamedProc>(gTarvViewHFT,
                                                         TarvViewNotify::kRegisterNamed)(
                kTarvFormsServerNotification, reinterpret_cast<TarvProc>(&RizOreFDFObserver),
                nullptr);
        });
        tarv::host::view::SendNamed(kTarvFormsServerNotification);
        ui::FailureHandler() = [this](const std::string& f) { failures += f + "\n"; };
        importFolder = (std::filesystem::path(std::getenv("TARVIX_HOME")) / "imports").string();
        std::filesystem::create_directories(importFolder);
        CQvkHandlerPrefs prefs;
        prefs.PutPathName("RizOre:ImportPath", CHxPathName(importFolder.c_str(), false));
    }
    void TearDown() override {
        ui::FailureHandler() = nullptr;
        GetRizOreImportClients()->clear();
        SetFDFImportDialogRunner(nullptr);
        ResetToolkitSuites();
        EngineTest::TearDown();
    }
    // The file dialog's answer, then the list's Import.
    void Import(ui::Script script) {
        ui::SetScript(std::move(script));
        SCTSSListHandler list(prefs, nullptr);
        list.Import();
        count = list.Count();
    }
    static ui::Script Choosing(const std::string& fixture) {
        return ui::Script().File("Import server settings").Choose(Fixture(fixture));
    }
    std::string Alerts() const {
        std::string out;
        for (const ui::AlertShown& a : ui::Alerts())
            out += a.message + "\n";
        return out;
    }

    CQvkHandlerPrefs prefs;
    std::string failures, importFolder;
    size_t count = 0;
};

const char kCompany[] = "Company TSA|http://tsa.example.com/rfc3161";
const char kAuth[] = "Auth TSA|https://auth.example.net/ts";
// The question after an import that stored a server.
const char kMakeDefault[] = "Make this the default server?";

// OK in the import dialog, No to the default question, the closing note dismissed.
ui::Script KeepingTheDefault(ui::Script script) {
    return script.Press(ItemRef::Id(1))
        .Alert(kMakeDefault)
        .Button("No")
        .Alert("The data was imported.")
        .Button(1);
}

TEST_F(TimeStampImport, TheChosenFileAddsItsServersAndThePasswordGoesToTheLockboxOnly) {
    EXPECT_EQ(ServersByPikepdf(Fixture("tss-two.fdf")),
              (std::vector<std::string>{kCompany, kAuth}));
    Import(KeepingTheDefault(Choosing("tss-two.fdf").Dialog("Import Data")));
    EXPECT_EQ(failures, "");
    EXPECT_EQ(ui::UnusedAnswers(), std::vector<std::string>{});

    // The file dialog as the list asks for it.
    ASSERT_EQ(ui::FileDialogs().size(), 1u);
    const ui::FileDialogShown& shown = ui::FileDialogs()[0];
    EXPECT_EQ(shown.mode, 0);
    EXPECT_EQ(shown.title, "Import server settings");
    EXPECT_EQ(shown.folder, importFolder);
    ASSERT_EQ(shown.filters.size(), 1u);
    EXPECT_EQ(shown.filters[0].first, "Server Settings Files");
    EXPECT_EQ(shown.filters[0].second, std::vector<std::string>{"fdf"});
    ASSERT_EQ(ui::FDFImports().size(), 1u);
    EXPECT_EQ(ui::FDFImports()[0].path, Fixture("tss-two.fdf"));
    EXPECT_EQ(ui::FDFImports()[0].result, 3);

    const Stored stored = StoredServers();
    EXPECT_EQ(stored.servers,
              (std::vector<std::string>{std::string(kCompany) + "|||",
                                        std::string(kAuth) + "|tsuser|lockbox|auth"}));
    EXPECT_FALSE(stored.passwords);
    EXPECT_EQ(count, 2u) << "the list is read again";

    // The lockbox holds the FDF's password under the stored id.
    CHxCab list = CHxCab::Adopt(prefs.GetCab("QvkHandler:TimeStampServers"));
    CHxCab auth = list.GetCab(1);
    const std::string id = TextEntry(auth, "LockboxId");
    CHxText user;
    HxCrypt::CSecData secret;
    ASSERT_TRUE(GetPasswordLockbox().GetEntry(id.c_str(), user, secret));
    EXPECT_EQ(ToUtf8(user), "tsuser");
    const HxUtil::CMemBlob bytes = secret.getData();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.Data()), 12), "Pa55-in-FDF!");
    // and nothing in the profile shows it.
    prefs.Commit(true);
    const std::string profile = std::getenv("TARVIX_HOME");
    EXPECT_EQ(secretforms::FilesHolding(profile, "Pa55-in-FDF!"), std::vector<std::string>{});
}

TEST_F(TimeStampImport, AStoredURLIsLoggedAndNotAddedAgain) {
    StoreTimeStampServer("Known", "http://tsa.example.com/rfc3161");
    Import(Choosing("tss-two.fdf")
               .Dialog("Import Data")
               .Press(ItemRef::Id(1))
               .Alert(kMakeDefault)
               .Button("No")
               .Dialog("rtkImportLog")
               .Dump(ItemRef::Code("List"), importFolder + "/log.txt")
               .Press(ItemRef::Id(1)));
    EXPECT_EQ(failures, "");
    EXPECT_EQ(StoredServers().servers,
              (std::vector<std::string>{"Known|http://tsa.example.com/rfc3161|||",
                                        std::string(kAuth) + "|tsuser|lockbox|auth"}));
    EXPECT_EQ(Alerts(), "Make this the default server?New signatures will be time-stamped by "
                        "this server.\r\rAuth TSA (https://auth.example.net/ts)\n");
    EXPECT_EQ(tarv::testing::RunShell("cat " + tarv::testing::ShellQuote(importFolder + "/log.txt")),
              "0\tThe server http://tsa.example.com/rfc3161 is already in your list.\n");
}

// Yes to the question: the first server the FDF adds (the one before it is stored already)
// becomes the default under the lockbox id it was stored with, and another process finds that
// in the profile at once.
TEST_F(TimeStampImport, YesMakesTheFirstAddedServerTheDefaultAndSavesItAtOnce) {
    StoreTimeStampServer("Known", "http://tsa.example.com/rfc3161");
    prefs.Commit(true);
    Import(Choosing("tss-two.fdf")
               .Dialog("Import Data")
               .Press(ItemRef::Id(1))
               .Alert("\r\rAuth TSA (https://auth.example.net/ts)")
               .Button("Yes")
               .Dialog("rtkImportLog")
               .Press(ItemRef::Id(1)));
    EXPECT_EQ(failures, "");
    EXPECT_EQ(ui::UnusedAnswers(), std::vector<std::string>{});
    ASSERT_EQ(ui::Alerts().size(), 1u) << "long-term validation is on: not offered";

    CHxCab list = CHxCab::Adopt(prefs.GetCab("QvkHandler:TimeStampServers"));
    CHxCab auth = list.GetCab(1);
    const std::string id = TextEntry(auth, "LockboxId");
    ASSERT_FALSE(id.empty());
    const std::string listed = tarv::testing::RunShell(
        std::string(TARVIX_PROGRAM) + " prefs get " +
        tarv::testing::ShellQuote(CQvkHandlerPrefs().Section()) + " HxPKI Orvane_TSPProvider 2>&1");
    EXPECT_EQ(listed, "AuthReqd (bool) true\nLockboxId (string) " + id +
                          "\nURL (string) https://auth.example.net/ts\n");
}

TEST_F(TimeStampImport, ServersRemovedInTheDialogAreNotImportedAndWithNoneLeftOKIsDisabled) {
    Import(KeepingTheDefault(
        Choosing("tss-two.fdf")
            .Dialog("Import Data")
            .Select(ItemRef::Code("cLst"), "Company TSA (http://tsa.example.com/rfc3161)")
            .Press(ItemRef::Code("cRem"))));
    EXPECT_EQ(failures, "");
    EXPECT_EQ(StoredServers().servers,
              std::vector<std::string>{std::string(kAuth) + "|tsuser|lockbox|auth"});

    Import(Choosing("tss-two.fdf")
               .Dialog("Import Data")
               .SelectIndex(ItemRef::Code("cLst"), 0)
               .Press(ItemRef::Code("cRem"))
               .SelectIndex(ItemRef::Code("cLst"), 0)
               .Press(ItemRef::Code("cRem"))
               .Press(ItemRef::Id(1)));
    EXPECT_NE(failures.find("item 1 of dialog \"Import Data\" is disabled"), std::string::npos)
        << failures;
    EXPECT_EQ(StoredServers().servers.size(), 1u);
}

TEST_F(TimeStampImport, OneServerIsShownOnOneLine) {
    Import(KeepingTheDefault(Choosing("tss-one.fdf").Dialog("Import Data").Snapshot()));
    EXPECT_EQ(failures, "");
    ASSERT_EQ(ui::Snapshots().size(), 1u);
    const std::string& svg = ui::Snapshots()[0].svg;
    EXPECT_NE(svg.find("One TSA (http://one.example/ts)"), std::string::npos) << svg;
    EXPECT_NE(svg.find("Time-stamp server settings"), std::string::npos) << svg;
    EXPECT_NE(svg.find("Server Admin"), std::string::npos) << "the sender";
    EXPECT_NE(svg.find("A_AddServer_Lg_N.png"), std::string::npos) << "the contents icon";
    EXPECT_EQ(svg.find("Remove"), std::string::npos) << "no list, no remove button";
    EXPECT_EQ(StoredServers().servers,
              std::vector<std::string>{"One TSA|http://one.example/ts|||"});
}

TEST_F(TimeStampImport, WithoutAnImportFolderTheDialogStartsInTheDocumentsFolder) {
    prefs.PutPathName("RizOre:ImportPath", CHxPathName()); // removes it
    const std::string documents = std::string(std::getenv("TARVIX_HOME")) + "/User/Documents";
    std::filesystem::remove_all(documents);
    Import(ui::Script().File("Import server settings").CancelFile());
    EXPECT_EQ(failures, "");
    ASSERT_EQ(ui::FileDialogs().size(), 1u);
    EXPECT_EQ(ui::FileDialogs()[0].folder, documents);
    EXPECT_TRUE(std::filesystem::is_directory(documents)) << "made when missing";
    EXPECT_TRUE(ui::FDFImports().empty());
}

// The time-stamp client is asked first and takes an FDF that also holds a signing server whole;
// an FDF of a signing server alone goes to the signing-server client, whose account wizard is
// not there: its import stores nothing and fails.
TEST_F(TimeStampImport, TheClientsAreAskedInTheirOrderOfRegistration) {
    Import(KeepingTheDefault(Choosing("tss-and-tqrv.fdf").Dialog("Import Data").Snapshot()));
    EXPECT_EQ(failures, "");
    ASSERT_EQ(ui::Snapshots().size(), 1u);
    EXPECT_NE(ui::Snapshots()[0].svg.find("Time-stamp server settings"), std::string::npos);
    EXPECT_EQ(ui::Snapshots()[0].svg.find("Roaming"), std::string::npos);
    EXPECT_EQ(StoredServers().servers, std::vector<std::string>{std::string(kCompany) + "|||"});

    Import(Choosing("tqrv-one.fdf")
               .Dialog("Import Data")
               .Snapshot()
               .Press(ItemRef::Id(1))
               .Alert("The data could not be imported.")
               .Button(1));
    EXPECT_EQ(failures, "");
    ASSERT_EQ(ui::Snapshots().size(), 2u);
    const std::string& svg = ui::Snapshots()[1].svg;
    EXPECT_NE(svg.find("roaming ID server settings"), std::string::npos) << svg;
    EXPECT_NE(svg.find("Roaming ID Accounts"), std::string::npos) << svg;
    EXPECT_NE(svg.find("Roaming (https://roam.example/ids)"), std::string::npos) << svg;
    EXPECT_EQ(ui::Alerts().size(), 3u) << "the first import's question and success, then the "
                                          "failure of the second";
    // The failure is told by the import dialog, still open, and by nothing after it.
    const std::vector<std::string>& events = ui::Events();
    const auto closed = std::find_if(events.rbegin(), events.rend(), [](const std::string& e) {
        return e.rfind("dialog \"Import Data\" closes", 0) == 0;
    });
    ASSERT_NE(closed, events.rend());
    EXPECT_EQ(std::find_if(events.rbegin(), closed,
                           [](const std::string& e) { return e.rfind("alert", 0) == 0; }),
              closed)
        << "no alert after the dialog";
    EXPECT_EQ((closed + 1)->rfind("alert \"The data could not be imported.\"", 0), 0u)
        << *(closed + 1);
    EXPECT_EQ(StoredServers().servers, std::vector<std::string>{std::string(kCompany) + "|||"});
}

// What leaves the list as it was: cancelling either dialog, an FDF of someone else, and FDFs
// that are damaged (reported).
TEST_F(TimeStampImport, CancelsAndFilesThatCannotBeImportedChangeNothing) {
    StoreTimeStampServer("Known", "http://known.test/");
    const std::vector<std::string> before = StoredServers().servers;
    struct Case {
        const char* what;
        ui::Script script;
        size_t fdfImports;    // asked of the host
        const char* reported; // a part of the alert shown, or ""
    } cases[] = {
        {"file dialog cancelled", ui::Script().File("Import server settings").CancelFile(), 0, ""},
        {"import dialog cancelled",
         Choosing("tss-two.fdf").Dialog("Import Data").Press(ItemRef::Cancel()), 1, ""},
        {"no data of the plug-in", Choosing("not-ours.fdf"), 1, ""},
        {"an element that is no dictionary",
         Choosing("tss-damaged.fdf").Alert("The data file contains errors.").Button(1), 1,
         "The data could not be imported."},
        {"no document in the file",
         Choosing("tss-broken.fdf").Alert("The document has no catalog.").Button(1), 1,
         "The viewer reported an error."},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t imports = ui::FDFImports().size(), alerts = ui::Alerts().size();
        Import(std::move(c.script));
        EXPECT_EQ(failures, "");
        failures.clear();
        EXPECT_EQ(ui::FDFImports().size(), imports + c.fdfImports);
        EXPECT_EQ(StoredServers().servers, before);
        EXPECT_EQ(count, before.size());
        if (*c.reported) {
            ASSERT_GT(ui::Alerts().size(), alerts);
            EXPECT_NE(Alerts().find(c.reported), std::string::npos) << Alerts();
        } else {
            EXPECT_EQ(ui::Alerts().size(), alerts) << Alerts();
        }
    }
}

} // namespace
