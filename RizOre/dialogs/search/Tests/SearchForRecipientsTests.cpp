// The recipient search under the scripted user, over a sibling plug-in's handler with directory
// services (registered through "RizOreHFT" entry 1, answering from a table) and certificates
// made by openssl.  The test calls the dialog as the certificate-policy wizard does: the output
// fields "fullName", "certificates" and "email", the criterion "certificates" = "*" and
// "encryption" required.
#include "DialogTestSupport.h"
#include "RecipientTestSupport.h"

#include "RizOreDialogs/SearchForRecipients.h"

#include "CSubPluginPrefs.h"
#include "HostAccess.h"
#include "HostTestDirectories.h"
#include "HostTestNet.h"
#include "SecurityHandler.h"
#include "TableExport.h"

#include <TarvUiAlert.h>

#include <cstdlib>
#include <map>

namespace {

using namespace dlgtest;
using tarv::host::directories::TestDirectory;
using tarv::host::directories::TestDirectoryHandler;
using tarv::host::directories::TestEntry;
using ui::ItemRef;

const char kTitle[] = "Search for Recipients";

using recipienttest::Shell;

// DER certificates made once by openssl, by kind.
const std::map<std::string, std::string>& Certificates() {
    static const std::map<std::string, std::string> certs = [] {
        const std::string dir = ::testing::TempDir() + "/recipient-certs";
        Shell("mkdir -p " + dir);
        std::map<std::string, std::string> out;
        const std::pair<const char*, const char*> kinds[] = {
            {"encryption", "-newkey rsa:1024 -addext keyUsage=keyEncipherment"},
            {"ca", "-newkey rsa:1024 -addext basicConstraints=critical,CA:TRUE"},
            {"ec", "-newkey ec -pkeyopt ec_paramgen_curve:P-256 -addext keyUsage=keyAgreement"},
            {"signing", "-newkey rsa:1024 -addext keyUsage=digitalSignature"},
            {"any-eku", "-newkey rsa:1024 -addext extendedKeyUsage=anyExtendedKeyUsage"},
        };
        // req -x509 makes a CA unless told otherwise.
        const std::string endEntity = " -addext basicConstraints=CA:FALSE";
        for (const auto& [kind, args] : kinds) {
            const std::string base = dir + "/" + kind;
            const std::string more = std::string(kind) == "ca" ? "" : endEntity;
            Shell(std::string("openssl req -x509 -nodes -days 30 -subj /CN=") + kind + " " + args +
                  more + " -keyout " + base + ".key -out " + base + ".pem && openssl x509 -in " + base +
                  ".pem -outform DER -out " + base + ".der");
            out[kind] = Shell("cat " + base + ".der");
        }
        out["garbage"] = "\x30\x03\x02\x01 not a certificate";
        return out;
    }();
    return certs;
}

TestEntry Person(const char* name, const char* email, std::vector<std::string> kinds,
                 const char* group = "") {
    TestEntry e;
    e.fullName = name;
    e.email = email;
    e.group = group;
    for (const std::string& k : kinds)
        e.certificates.push_back(Certificates().at(k));
    return e;
}

class SearchForRecipients : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        ResetSecurityHandlerState();
        ASSERT_TRUE(ExportRizOreHFT());
        ui::FailureHandler() = [this](const std::string& f) { failures += f + "\n"; };
        tarv::host::net::SetOnline(true);
        // The profile outlives a run: the notice starts switched on.
        HostEntry<TarvUiAlert::StoreAnswerProc>(gTarvViewHFT, TarvUiAlert::kStoreAnswer)(
            "qvkline:NoSearchResults", 0);
        CRizOrePrefs().PutAtom("QvkHandler:DefDirectory", kTarvNullAtom);
        dumps = ::testing::TempDir() + "/recipient-dumps";
        Shell("rm -rf " + dumps + " && mkdir -p " + dumps);
    }
    void TearDown() override {
        handler.reset();
        chosenCab.reset();
        ResetSecurityHandlerState();
        DialogTest::TearDown();
    }
    void Directories(std::vector<TestDirectory> dirs) {
        handler = std::make_unique<TestDirectoryHandler>(std::move(dirs));
        ASSERT_TRUE(handler->Register());
    }
    // The wizard's call over every directory; the chosen entries' "fullName"s, "-" on Cancel.
    std::string Run(ui::Script script, bool options = true) {
        ui::SetScript(std::move(script));
        CDirectoryManager manager;
        std::vector<const DirectoryRecord*> dirs;
        SelectDirectories(manager, nullptr, nullptr, dirs);
        using It = HxUtil::CSTLIterator<const DirectoryRecord*,
                                        std::vector<const DirectoryRecord*>::iterator>;
        CHxCab fields, extra, requirements;
        fields.PutTextList({CHxText("fullName", TextEncoding::Viewer8Bit),
                            CHxText("certificates", TextEncoding::Viewer8Bit),
                            CHxText("email", TextEncoding::Viewer8Bit)});
        extra.PutText("certificates", CHxText("*", TextEncoding::Viewer8Bit).Text());
        extra.PutText("fullName", CHxText("Fixed*", TextEncoding::Viewer8Bit).Text());
        requirements.PutBool("encryption", true);
        chosenCab = std::make_unique<CHxCab>();
        CHxCab& chosen = *chosenCab;
        chosen.PutText("kept", CHxText("as it was", TextEncoding::Viewer8Bit).Text());
        bool ok = false;
        RaisedBy([&] {
            ok = RunSearchForRecipientsDialog(nullptr, It(dirs.begin()), It(dirs.end()), fields,
                                              nullptr, options, extra, requirements, chosen);
        });
        if (!ok) return "-";
        std::string names;
        for (int32_t i = 0; chosen.HasKey(i); ++i) {
            CHxCab e = chosen.GetCab(i);
            names += ToUtf8(e.GetTextRef("fullName")) + ";";
        }
        return names;
    }
    std::string Dumped(const std::string& name) { return Shell("cat " + dumps + "/" + name); }
    std::string DumpPath(const std::string& name) { return dumps + "/" + name; }
    std::string Calls() const {
        std::string all;
        for (const std::string& c : handler->Calls())
            all += c + "\n";
        return all;
    }
    std::string Alerts() const {
        std::string all;
        for (const ui::AlertShown& a : ui::Alerts())
            all += a.message + "\n";
        return all;
    }

    std::unique_ptr<TestDirectoryHandler> handler;
    std::string failures, dumps;
    std::unique_ptr<CHxCab> chosenCab;
    CHxCab& Chosen() { return *chosenCab; }
};

TestDirectory Dir(const char* id, const char* name, std::vector<TestEntry> entries = {}) {
    TestDirectory d;
    d.id = id;
    d.name = name;
    d.entries = std::move(entries);
    return d;
}

bool IsDefault(const std::string& svg, const char* id) {
    const size_t at = svg.find(std::string("data-id=\"&apos;") + id + "&apos;\"");
    const size_t end = svg.find("</g>", at);
    return at != std::string::npos && svg.substr(at, end - at).find("stroke-width=\"2\"") !=
                                          std::string::npos;
}
bool IsDisabled(const std::string& svg, const char* id) {
    const size_t at = svg.find(std::string("data-id=\"&apos;") + id + "&apos;\"");
    const size_t end = svg.find('>', at);
    return at != std::string::npos &&
           svg.substr(at, end - at).find("data-disabled=\"1\"") != std::string::npos;
}

TEST_F(SearchForRecipients, TypingEnablesSearchAndMakesItTheDefault) {
    Directories({Dir("dir.a", "A")});
    Run(ui::Script()
            .Dialog(kTitle)
            .Snapshot()
            .Type(ItemRef::Code("NamE"), "Smi")
            .Snapshot()
            .Type(ItemRef::Code("NamE"), "")
            .Snapshot()
            .Press(ItemRef::Cancel()));
    EXPECT_EQ(failures, "");
    const auto& shots = ui::Snapshots();
    ASSERT_GE(shots.size(), 3u);
    const size_t n = shots.size();
    EXPECT_TRUE(IsDisabled(shots[n - 3].svg, "SrcB"));
    EXPECT_FALSE(IsDisabled(shots[n - 2].svg, "SrcB"));
    EXPECT_TRUE(IsDefault(shots[n - 2].svg, "SrcB"));
    EXPECT_TRUE(IsDisabled(shots[n - 1].svg, "SrcB"));
}

// A directory without the standard search keeps Search, name and address off, although a
// name was typed while all directories were chosen.
TEST_F(SearchForRecipients, ADirectoryWithoutTheSearchKeepsSearchOff) {
    TestDirectory own = Dir("dir.o", "O");
    own.customUI = true;
    own.search = false;
    Directories({own});
    Run(ui::Script()
            .Dialog(kTitle)
            .Type(ItemRef::Code("NamE"), "Smi")
            .Snapshot()
            .Untick(ItemRef::Code("AllB"))
            .Snapshot()
            .Press(ItemRef::Cancel()));
    EXPECT_EQ(failures, "");
    const auto& shots = ui::Snapshots();
    ASSERT_GE(shots.size(), 2u);
    const size_t n = shots.size();
    EXPECT_FALSE(IsDisabled(shots[n - 2].svg, "SrcB"));
    for (const char* id : {"SrcB", "NamE", "EmlE"})
        EXPECT_TRUE(IsDisabled(shots[n - 1].svg, id)) << id;
}

// What each search sends: a typed name or address with "*", the fixed criteria under the keys
// left free, no group; a directory without the standard search is passed over.
TEST_F(SearchForRecipients, TheCriteriaSentTakeTheTypedTextsBeforeTheFixedOnes) {
    struct Case {
        const char *name, *email, *sent;
    } cases[] = {
        {"Smi", "", "search dir.a fullName=Smi* certificates=* group=-"},
        {"", "sm@", "search dir.a email=sm@* certificates=* fullName=Fixed* group=-"},
        {"Smi", "sm@", "search dir.a fullName=Smi* email=sm@* certificates=* group=-"},
    };
    for (const Case& c : cases) {
        TestDirectory plain = Dir("dir.b", "B");
        plain.search = false;
        Directories({Dir("dir.a", "A"), plain});
        ui::Script s = ui::Script().Dialog(kTitle);
        if (*c.name) s.Type(ItemRef::Code("NamE"), c.name);
        if (*c.email) s.Type(ItemRef::Code("EmlE"), c.email);
        Run(s.Press(ItemRef::Code("SrcB"))
                .Alert("No entries were found.")
                .Button(1)
                .Press(ItemRef::Cancel()));
        EXPECT_EQ(failures, "") << c.sent;
        const std::string calls = Calls();
        EXPECT_NE(calls.find(std::string(c.sent) + "\n"), std::string::npos) << calls;
        EXPECT_NE(calls.find("fields dir.a fullName,certificates,email,fullName,email\n"),
                  std::string::npos)
            << calls;
        EXPECT_EQ(calls.find("search dir.b"), std::string::npos) << calls;
        handler.reset();
        failures.clear();
    }
}

// Only entries with a certificate fit for encryption are listed: not a CA, an EC key or a
// signing-only key; one that does not decode fails alone.  OK hands back the selected rows in
// list order; Cancel leaves the caller's cabinet as it was.
TEST_F(SearchForRecipients, OnlyEntriesFitForEncryptionAreListedAndTheChosenComeBackInOrder) {
    Directories({Dir("dir.a", "A",
                     {Person("Smith Ann", "ann@x", {"encryption"}),
                      Person("Smith Bob", "bob@x", {"ca"}), Person("Smith Cat", "cat@x", {"ec"}),
                      Person("Smith Dan", "dan@x", {"signing"}),
                      Person("Smith Eve", "eve@x", {"any-eku"}),
                      Person("Smith Fay", "fay@x", {"garbage"}),
                      Person("Smith Gil", "gil@x", {"garbage", "encryption"}),
                      Person("Smith Hal", "hal@x", {})})});
    const std::string names =
        Run(ui::Script()
                .Dialog(kTitle)
                .Type(ItemRef::Code("NamE"), "Smi")
                .Press(ItemRef::Code("SrcB"))
                .Dump(ItemRef::Code("RslL"), DumpPath("rows.txt"))
                .Select(ItemRef::Code("RslL"), "Smith Gil")
                .AlsoSelect(ItemRef::Code("RslL"), "Smith Ann")
                .Press(ItemRef::Id(1)));
    EXPECT_EQ(failures, "");
    EXPECT_EQ(Dumped("rows.txt"), "0\tSmith Ann\tann@x\n0\tSmith Eve\teve@x\n"
                                  "0\tSmith Gil\tgil@x\n");
    EXPECT_EQ(names, "Smith Ann;Smith Gil;");
    EXPECT_TRUE(Chosen().HasKey("kept")) << "what the cabinet held stays";

    EXPECT_EQ(Run(ui::Script()
                      .Dialog(kTitle)
                      .Type(ItemRef::Code("NamE"), "Smi")
                      .Press(ItemRef::Code("SrcB"))
                      .Select(ItemRef::Code("RslL"), "Smith Ann")
                      .Press(ItemRef::Cancel())),
              "-");
    EXPECT_TRUE(Chosen().HasKey("kept"));
    EXPECT_FALSE(Chosen().HasKey("0"));
}

// Names and addresses outside ASCII are listed as the directory gives them, and the one
// chosen by its listed name comes back.
TEST_F(SearchForRecipients, NamesOutsideAsciiAreListedAsTheDirectoryGivesThem) {
    Directories({Dir("dir.a", "A",
                     {Person("Zoë Ünal", "zoë@bücher.example", {"encryption"}),
                      Person("Zoë 李", "li@x", {"encryption"})})});
    const std::string names = Run(ui::Script()
                                      .Dialog(kTitle)
                                      .Type(ItemRef::Code("NamE"), "Zo")
                                      .Press(ItemRef::Code("SrcB"))
                                      .Dump(ItemRef::Code("RslL"), DumpPath("rows.txt"))
                                      .Select(ItemRef::Code("RslL"), "Zoë 李")
                                      .Press(ItemRef::Id(1)));
    EXPECT_EQ(failures, "");
    EXPECT_EQ(Dumped("rows.txt"), "0\tZoë Ünal\tzoë@bücher.example\n0\tZoë 李\tli@x\n");
    EXPECT_EQ(names, "Zoë 李;");
}

// The notice once, and never after its box was ticked; one connection for both searches.
TEST_F(SearchForRecipients, TheNoResultsNoticeCanBeSwitchedOffAndTheConnectionIsKept) {
    Directories({Dir("dir.a", "A", {Person("Smith Ann", "ann@x", {"signing"})})});
    Run(ui::Script()
            .Dialog(kTitle)
            .Type(ItemRef::Code("NamE"), "Smi")
            .Press(ItemRef::Code("SrcB"))
            .Alert("No entries were found.")
            .TickBox()
            .Button(1)
            .Press(ItemRef::Code("SrcB"))
            .Press(ItemRef::Cancel()));
    EXPECT_EQ(failures, "") << "a second notice is unexpected";
    EXPECT_EQ(ui::UnusedAnswers(), std::vector<std::string>{}) << "the first one was shown";
    const std::string calls = Calls();
    EXPECT_EQ(calls.find("connect dir.a"), calls.rfind("connect dir.a")) << calls;
    EXPECT_NE(calls.find("destroy dir.a"), std::string::npos) << "released with the dialog";
    EXPECT_EQ(HostEntry<TarvUiAlert::ReadAnswerProc>(gTarvViewHFT, TarvUiAlert::kReadAnswer)(
                  "qvkline:NoSearchResults"),
              1);
}

// The default directory comes first and is selected; groups: IDS_GROUPS_ALL lists and
// searches without a group, a group by its name.
TEST_F(SearchForRecipients, TheDefaultDirectoryLeadsAndAllGroupsMeansNoGroup) {
    TestDirectory team = Dir("dir.t", "Team", {Person("Smith Ann", "ann@x", {"encryption"}, "Red"),
                                               Person("Smith Bob", "bob@x", {"encryption"},
                                                      "Blue")});
    team.groups = true;
    team.list = true;
    Directories({Dir("dir.a", "A"), team, Dir("dir.c", "C")});
    CRizOrePrefs().PutAtom("QvkHandler:DefDirectory", HostAtom("dir.t"));
    Run(ui::Script()
            .Dialog(kTitle)
            .Untick(ItemRef::Code("AllB"))
            .Dump(ItemRef::Code("DirL"), DumpPath("dirs.txt"))
            .Dump(ItemRef::Code("GrpL"), DumpPath("groups.txt"))
            .Dump(ItemRef::Code("RslL"), DumpPath("all.txt"))
            .Select(ItemRef::Code("GrpL"), "Blue")
            .Dump(ItemRef::Code("RslL"), DumpPath("blue.txt"))
            .Select(ItemRef::Code("GrpL"), "All groups")
            .Type(ItemRef::Code("NamE"), "Smi")
            .Press(ItemRef::Code("SrcB"))
            .Press(ItemRef::Cancel()));
    EXPECT_EQ(failures, "");
    EXPECT_EQ(Dumped("dirs.txt"), "0\tTeam\n0\tA\n0\tC\n");
    EXPECT_EQ(Dumped("groups.txt"), "0\tAll groups\n0\tRed\n0\tBlue\n");
    EXPECT_EQ(Dumped("all.txt"), "0\tSmith Ann\tann@x\n0\tSmith Bob\tbob@x\n");
    EXPECT_EQ(Dumped("blue.txt"), "0\tSmith Bob\tbob@x\n");
    const std::string calls = Calls();
    EXPECT_NE(calls.find("list dir.t group=-\nlist dir.t group=Blue\nlist dir.t group=-\n"),
              std::string::npos)
        << calls;
    EXPECT_NE(calls.find("search dir.t fullName=Smi* certificates=* group=-"), std::string::npos)
        << calls;
    EXPECT_EQ(calls.find("search dir.a"), std::string::npos) << "only the chosen directory";
}

// Failures of some directories, one alert with a line each, and the others' results shown:
// a failing search, refused output fields, a failing connection and an LDAP directory while
// the host is offline (never asked to connect).
TEST_F(SearchForRecipients, FailingDirectoriesAreToldInOneAlertAndTheOthersResultsShow) {
    TestDirectory failing = Dir("dir.f", "F"), refusing = Dir("dir.r", "R"),
                  unreachable = Dir("dir.u", "U"), ldap = Dir("dir.l", "L");
    failing.searchError = "server down";
    refusing.refusedFields = {"certificates"};
    unreachable.connectError = "no route";
    ldap.type = "LDAP";
    Directories({Dir("dir.a", "A", {Person("Smith Ann", "ann@x", {"encryption"})}), failing,
                 refusing, unreachable, ldap});
    tarv::host::net::SetOnline(false);
    Run(ui::Script()
            .Dialog(kTitle)
            .Type(ItemRef::Code("NamE"), "Smi")
            .Press(ItemRef::Code("SrcB"))
            .Alert("server down")
            .Button(1)
            .Dump(ItemRef::Code("RslL"), DumpPath("rows.txt"))
            .Press(ItemRef::Cancel()));
    EXPECT_EQ(failures, "");
    EXPECT_EQ(Alerts(), "The search of F failed: server down\r"
                        "The search of R failed: the directory cannot return the fields asked "
                        "for.\r"
                        "Could not connect to the directory U.\r"
                        "Could not connect to the directory L.\r\n");
    EXPECT_EQ(Dumped("rows.txt"), "0\tSmith Ann\tann@x\n");
    EXPECT_EQ(Calls().find("connect dir.l"), std::string::npos) << Calls();
}

// Choosing the offline LDAP directory tells its connect error; a directory with its own search
// window shows 'CstB', whose search lists what the window found.
TEST_F(SearchForRecipients, ChoosingDirectoriesTellsTheConnectErrorAndOffersTheirOwnSearch) {
    TestDirectory ldap = Dir("dir.l", "L"), own = Dir("dir.o", "O", {Person("Oz", "oz@x",
                                                                            {"encryption"})});
    ldap.type = "LDAP";
    own.customUI = true;
    own.search = false;
    Directories({ldap, own});
    tarv::host::net::SetOnline(false);
    Run(ui::Script()
            .Dialog(kTitle)
            .Untick(ItemRef::Code("AllB"))
            .Alert("Could not connect to the directory L.")
            .Button(1)
            .Select(ItemRef::Code("DirL"), "O")
            .Press(ItemRef::Code("CstB"))
            .Alert("The own search of O")
            .Button(1)
            .Dump(ItemRef::Code("RslL"), DumpPath("rows.txt"))
            .Press(ItemRef::Cancel()));
    EXPECT_EQ(failures, "");
    EXPECT_EQ(Dumped("rows.txt"), "0\tOz\toz@x\n");
    EXPECT_NE(Calls().find("custom dir.o group=-"), std::string::npos) << Calls();
}

// Without the directory options their cluster is hidden and what stands below moves up into
// its place; every search covers all directories.
TEST_F(SearchForRecipients, WithoutTheOptionsTheSearchMovesUpAndCoversEveryDirectory) {
    Directories({Dir("dir.a", "A", {Person("Smith Ann", "ann@x", {"encryption"})}),
                 Dir("dir.b", "B", {Person("Smith Bob", "bob@x", {"encryption"})})});
    Run(ui::Script()
            .Dialog(kTitle)
            .Type(ItemRef::Code("NamE"), "Smi")
            .Press(ItemRef::Code("SrcB"))
            .Snapshot()
            .Dump(ItemRef::Code("RslL"), DumpPath("rows.txt"))
            .Press(ItemRef::Cancel()),
        false);
    EXPECT_EQ(failures, "");
    EXPECT_EQ(Dumped("rows.txt"), "0\tSmith Ann\tann@x\n0\tSmith Bob\tbob@x\n");
    const std::string& svg = ui::Snapshots().back().svg;
    EXPECT_EQ(svg.find("data-id=\"&apos;AdvC&apos;\""), std::string::npos) << "hidden";
}

} // namespace
