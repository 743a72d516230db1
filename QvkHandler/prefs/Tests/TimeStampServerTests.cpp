// The time-stamp server list under the scripted user: New, Edit, Delete and Favorite and the
// cabinets they leave (the list, the time-stamp provider's cabinet as the PKI preferences
// read it), and the answers of the FDF export.
#include "HandlerTestSupport.h"

#include <QvkHandler/TimeStampServers.h>

#include "CSubPluginPrefs.h"
#include "ScopedEnv.h"
#include "LockboxImpl.h"
#include "SecretForms.h"

#include <HxPKI/Library.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/Providers/ProviderPrefs.h>
#include <Jq_PrefsImpl.h>
#include <MSKeyItem.h>

#include <TarvCabHFT.h>

#include <filesystem>
#include <optional>
#include <regex>

using namespace handlertest;
using QvkHandler::SCTSSListHandler;

namespace {

// Drives the time-stamp server list handler without any view: its editor is replaced by a queue of
// scripted edits and its questions are answered by a scripted user. The handler writes through
// prefs, and the helpers read the result back in two ways, as the saved list and as the time-stamp
// provider that the PKI preferences report. A test fills edits before the actions that open the
// editor, and scripts the alerts before the action that asks. The last test needs no list and
// checks the answers of the export client.
struct Edit {
    const char* name;
    const char* server;
    bool auth = false;
    const char* lockbox = "";
    bool ok = true;
};

class TimeStampServers : public HandlerTest {
protected:
    // The environment is set before the base SetUp, because the host is built on the profile it
    // names. TearDown goes the other way: preferences, host, then the environment.
    void SetUp() override {
        // A profile of the test's own, also when the whole program runs in one process.
        home_.emplace("TARVIX_HOME", (Folder() / "profile").string());
        HandlerTest::SetUp();
        MSSetKeyItemStore(nullptr);
    }
    void TearDown() override {
        Jq_PrefsRelease();
        HandlerTest::TearDown();
        home_.reset();
    }
    std::optional<tarv::testing::ScopedEnv> home_;
    // An editor that applies the next scripted edit.
    SCTSSListHandler::Editor Editor() {
        // The queue is read when the editor opens, not when the handler is made. A cancelled edit
        // uses up its entry too and leaves the cabinet untouched; one opening more than was
        // scripted makes at() throw.
        return [this](CHxCab& server) {
            const Edit e = edits.at(next++);
            if (!e.ok) return false;
            server.PutText("Name", CHxText(e.name, TextEncoding::PDFText).Text());
            server.PutText("Server", CHxText(e.server, TextEncoding::PDFText).Text());
            server.PutBool("AuthRequired", e.auth);
            server.PutText("LockboxId", CHxText(e.lockbox, TextEncoding::PDFText).Text());
            return true;
        };
    }
    // A new context on each call reads the provider as the PKI code sees it, without asking the
    // list handler.
    std::string ProviderURL() {
        HxPKI::DefaultPrefContext pki;
        return HxCrypt::ProviderPrefs::GetTSPURL(pki).c_str();
    }
    // Either key counts, so false means that neither the address nor the login flag was left
    // behind.
    bool HasProvider() {
        HxPKI::DefaultPrefContext pki;
        return pki.HasPref("Orvane_TSPProvider", "URL") ||
               pki.HasPref("Orvane_TSPProvider", "AuthReqd");
    }
    std::string Saved(int i, const char* key) {
        CHxCab list = CHxCab::Adopt(prefs.GetCab(SCTSSListHandler::kListName));
        CHxCab entry = list.GetCab(i);
        CHxText text = entry.GetText(key);
        const std::string s = Str(text);
        return s;
    }
    // Counts up from 0 to the first missing key, so a gap shows as a smaller number: keys 0, 1 and
    // 3 give 2.
    int SavedCount() {
        CHxCab list = CHxCab::Adopt(prefs.GetCab(SCTSSListHandler::kListName));
        int n = 0;
        while (list.HasKey(n))
            ++n;
        return n;
    }
    std::string Joined(const char* a, const char* b) { return Text(a) + Text(b); }

    CQvkHandlerPrefs prefs;
    std::vector<Edit> edits;
    size_t next = 0;
};

TEST_F(TimeStampServers, NewEditAndCancel) {
    // One entry per opening of the editor: saved, cancelled, and saved with an empty name.
    edits = {
        {"First TSA", "http://tsa.one/"}, {"x", "y", false, "", false}, {"", "http://tsa.two/"}};
    SCTSSListHandler list(prefs, Editor());
    EXPECT_EQ(list.Count(), 0u);
    list.New();
    EXPECT_EQ(SavedCount(), 1);
    EXPECT_EQ(Saved(0, "Name"), "First TSA");
    EXPECT_EQ(Saved(0, "Server"), "http://tsa.one/");
    list.New(); // cancelled
    EXPECT_EQ(SavedCount(), 1);
    list.New();
    EXPECT_EQ(SavedCount(), 2);
    // Row 1 is the third edit, as the cancelled one took no row. Its empty name is shown as the
    // text for unknown.
    EXPECT_EQ(Str(list.CellText(1, SCTSSListHandler::kName)), Text("IDS_UNKNOWN"));
    EXPECT_EQ(Str(list.CellText(1, SCTSSListHandler::kServer)), "http://tsa.two/");
    EXPECT_EQ(list.CellIcon(0, SCTSSListHandler::kName), "");
    // A new list handler reads what was saved.
    SCTSSListHandler again(prefs, nullptr);
    // The new handler has its entries without a call of LoadServers, and needs no editor as it
    // only reads.
    EXPECT_EQ(again.Count(), 2u);
    EXPECT_EQ(Str(SCTSSListHandler::Title()), Text("IDS_SC_Category_TimeStampServers"));
    EXPECT_STREQ(SCTSSListHandler::Key(), "TimeStampServers");
    EXPECT_EQ(Failures(), "");
}

TEST_F(TimeStampServers, FavoriteMakesTheDefaultAndAsksAboutRevocation) {
    // The first two entries serve the two calls of New, and the third waits for Edit further down.
    // The first two share one URL on purpose, as the default is recognised by its URL.
    edits = {{"Auth TSA", "http://tsa.auth/", true, "LBX-0001"},
             {"Same URL", "http://tsa.auth/"},
             {"Moved TSA", "http://tsa.moved/", true, "LBX-0001"}};
    // Long-term validation is off.
    CHxCab off = CHxCab::Adopt(prefs.GetCab("HxPKI:Orvane_LTVProvider"));
    // With this off, making a default asks a second question, about the revocation flag; the tests
    // that leave the setting alone script only the first.
    off.PutBool("IsEnabled", false);
    prefs.PutCab("HxPKI:Orvane_LTVProvider", off.Handover());

    SCTSSListHandler list(prefs, Editor());
    list.New();
    list.New();
    Script(ui::Script()
               .Alert(Joined("IDS_SC_FavoriteConfirm", "IDS_SC_FavoriteTSSNote"))
               .Button("Yes")
               .Alert(Text("IDS_SC_SetRevocationFlag"))
               .Button("No"));
    EXPECT_EQ(Str(list.FavoriteLabel(0)), Text("IDS_SC_FavoriteServerButton"));
    list.Favorite(0);
    EXPECT_EQ(ui::Alerts().size(), 2u);
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(ProviderURL(), "http://tsa.auth/");
    HxPKI::DefaultPrefContext pki;
    EXPECT_TRUE(pki.GetBool("Orvane_TSPProvider", "AuthReqd", false));
    EXPECT_EQ(HxCrypt::ProviderPrefs::GetTSPLockboxId(pki), "LBX-0001");
    // The revocation check is set to 2 although the second question was answered No; that answer
    // only leaves long-term validation off, as the next line checks.
    EXPECT_EQ(HxPKI::GetReqRevCheck(HxPKI::kSign, pki), 2);
    EXPECT_FALSE(HxCrypt::ProviderPrefs::GetLTVIsEnabled(pki));
    // Both servers of that URL carry the star; the button now clears, without asking.
    EXPECT_EQ(list.CellIcon(0, SCTSSListHandler::kName), "C_Favorite_Sm_N.png");
    EXPECT_EQ(list.CellIcon(1, SCTSSListHandler::kName), "C_Favorite_Sm_N.png");
    EXPECT_EQ(list.CellIcon(1, SCTSSListHandler::kServer), "");
    EXPECT_EQ(Str(list.FavoriteLabel(1)), Text("IDS_SC_Default_Clear"));
    // Row 1 was never made the default itself, yet clearing through it works, since it has the
    // provider's URL.
    list.Favorite(1);
    EXPECT_EQ(ui::Alerts().size(), 2u);
    EXPECT_FALSE(HasProvider());
    EXPECT_EQ(list.CellIcon(0, SCTSSListHandler::kName), "");

    // Editing the default server moves the provider's URL.
    Script(ui::Script()
               .Alert(Joined("IDS_SC_FavoriteConfirm", "IDS_SC_FavoriteTSSNote"))
               .Button("Yes")
               .Alert(Text("IDS_SC_SetRevocationFlag"))
               .Button("Yes"));
    // The default was cleared above, so this asks again, and long-term validation is still off, so
    // the second question comes too. This time Yes turns it on.
    list.Favorite(0);
    HxPKI::DefaultPrefContext after;
    EXPECT_TRUE(HxCrypt::ProviderPrefs::GetLTVIsEnabled(after));
    list.Edit(0);
    EXPECT_EQ(ProviderURL(), "http://tsa.moved/");
    EXPECT_EQ(Saved(0, "Server"), "http://tsa.moved/");
    // Only the edited entry moved with the provider. Row 1 still has the old URL, so it no longer
    // matches and shows no star.
    EXPECT_EQ(list.CellIcon(1, SCTSSListHandler::kName), "");
    EXPECT_EQ(Failures(), "");
}

TEST_F(TimeStampServers, DeletingTheDefaultRemovesTheProvidersCabinet) {
    edits = {{"A", "http://a/"}, {"B", "http://b/"}, {"C", "http://c/"}};
    SCTSSListHandler list(prefs, Editor());
    list.New();
    list.New();
    list.New();
    // The answers are used up in this order: Favorite with the box ticked, a refused Delete
    // without it, and an accepted Delete with it. The refusal must leave the box alone, or the
    // second Delete would not ask.
    Script(ui::Script()
               .Alert(Joined("IDS_SC_FavoriteConfirm", "IDS_SC_FavoriteTSSNote"))
               .TickBox()
               .Button("Yes")
               .Alert(Joined("IDS_SC_DeleteConfirm", "IDS_SC_DeleteTSSNote"))
               .Button("No")
               .Alert(Joined("IDS_SC_DeleteConfirm", "IDS_SC_DeleteTSSNote"))
               .TickBox()
               .Button("Yes"));
    list.Favorite(1);
    EXPECT_EQ(ProviderURL(), "http://b/");
    list.Delete({1, 2});
    EXPECT_EQ(SavedCount(), 3);
    // B and C go in one call. B is the default, so the provider goes with it and A alone is left
    // under key 0.
    list.Delete({1, 2});
    EXPECT_EQ(SavedCount(), 1);
    EXPECT_EQ(Saved(0, "Name"), "A");
    EXPECT_FALSE(HasProvider());
    // Suppressed questions are not asked again.
    const size_t asked = ui::Alerts().size();
    list.Favorite(0);
    EXPECT_EQ(ProviderURL(), "http://a/");
    list.Delete({0});
    EXPECT_EQ(ui::Alerts().size(), asked);
    EXPECT_EQ(SavedCount(), 0);
    EXPECT_FALSE(HasProvider());
    EXPECT_EQ(Failures(), "");
}

TEST_F(TimeStampServers, NoPasswordReachesTheProfile) {
    // The server editor keeps a password in the lockbox and only its id in the entry.
    CPasswordLockboxImpl lockbox;
    // AddEntry fills this in. The edit below keeps only a pointer to its characters, so id has to
    // stay unchanged until the editor has run.
    std::string id;
    lockbox.AddEntry(id, CHxText("tsa-user", TextEncoding::PDFText),
                     HxUtil::CText("tsa-Secret-4711"));
    edits = {{"Auth TSA", "http://tsa.auth/", true, id.c_str()}};
    SCTSSListHandler list(prefs, Editor());
    list.New();
    Script(ui::Script()
               .Alert(Joined("IDS_SC_FavoriteConfirm", "IDS_SC_FavoriteTSSNote"))
               .Button("Yes"));
    list.Favorite(0);
    // Written out before the files are searched; otherwise the search could miss what is still
    // held in memory.
    prefs.Commit(true);
    const std::string profile = std::getenv("TARVIX_HOME");
    // grep ends with status 0 only when it finds a match, so true means found. Letter case is
    // ignored, binary files are searched as text, and the bytes are taken literally.
    auto holds = [&](const std::string& bytes) {
        return std::system(
                   ("grep -raqiF -e " + ShellQuote(bytes) + " " + ShellQuote(profile)).c_str()) ==
               0;
    };
    std::string hex;
    for (char c : std::string("tsa-Secret-4711")) {
        char b[8];
        // Two bytes per character, high byte first, as the preference file writes texts: t is 74
        // in hex and becomes 0074. Four digits and the end mark fit the buffer.
        std::snprintf(b, sizeof b, "00%02X", static_cast<unsigned char>(c));
        hex += b;
    }
    EXPECT_EQ(secretforms::FilesHolding(profile, "tsa-Secret-4711"), std::vector<std::string>{});
    // Leaves out the leading 00 and takes the next 20 digits, which cover the first five
    // characters, so a text that was stored only in part would still be found.
    EXPECT_FALSE(holds(hex.substr(2, 20)));
}

// A deleted server's login leaves the lockbox with it; one another server shares stays.
TEST_F(TimeStampServers, DeletingAServerRemovesItsLoginFromTheLockbox) {
    CPasswordLockboxImpl lockbox;
    std::string gone, kept;
    lockbox.AddEntry(gone, CHxText("tsa-user", TextEncoding::PDFText),
                     HxUtil::CText("gone-Secret-1"));
    lockbox.AddEntry(kept, CHxText("tsa-user", TextEncoding::PDFText),
                     HxUtil::CText("kept-Secret-2"));
    // Two servers hold the same lockbox id, so that login may go only when neither needs it.
    edits = {{"Gone", "http://gone/", true, gone.c_str()},
             {"Kept", "http://kept/", true, kept.c_str()},
             {"Shares", "http://shares/", true, kept.c_str()}};
    SCTSSListHandler list(prefs, Editor());
    list.New();
    list.New();
    list.New();
    Script(ui::Script()
               .Alert(Joined("IDS_SC_DeleteConfirm", "IDS_SC_DeleteTSSNote"))
               .Button("Yes")
               .Alert(Joined("IDS_SC_DeleteConfirm", "IDS_SC_DeleteTSSNote"))
               .Button("Yes"));
    list.Delete({0});
    // The rows have moved up after the first Delete, so row 0 is now Kept. Shares is the entry
    // left, and it still refers to the kept login.
    list.Delete({0});
    EXPECT_EQ(SavedCount(), 1);
    CHxText user;
    HxCrypt::CSecData secret;
    // A lockbox object made after the deletions, so the answers do not depend on the one that
    // added the entries.
    CPasswordLockboxImpl fresh;
    EXPECT_FALSE(fresh.GetEntry(gone.c_str(), user, secret));
    EXPECT_TRUE(fresh.GetEntry(kept.c_str(), user, secret));
    EXPECT_EQ(secretforms::FilesHolding(std::getenv("TARVIX_HOME"), "gone-Secret-1"),
              std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(std::string(std::getenv("TARVIX_HOME")) +
                                         "/User/Security/SettingsInstall.pending"));
    EXPECT_EQ(Failures(), "");
}

TEST_F(TimeStampServers, ExportAnswers) {
    auto server = [](const char* name, const char* url) {
        CHxCab s;
        s.PutText("Name", CHxText(name, TextEncoding::PDFText).Text());
        s.PutText("Server", CHxText(url, TextEncoding::PDFText).Text());
        return s;
    };
    // Given out of alphabetical order, so the checks on the text and the data show that the client
    // keeps the order it was given.
    const QvkHandler::TSSExportClient client(
        {server("Second", "http://two/"), server("First", "http://one/")});
    EXPECT_EQ(Str(client.getWizardTitle()), Text("IDS_FDFEXPORT_WIZARD_TITLE_TSA"));
    EXPECT_EQ(client.canSignFDF(), 1);
    EXPECT_EQ(client.canIncludeSenderCertificates(), 0);
    EXPECT_THROW(client.unsupported(), HxUtil::CErr);
    EXPECT_EQ(Str(client.getDataTypeText()), Text("IDS_ExportTSSContents"));
    // Each server ends with a carriage return, the last one included.
    EXPECT_EQ(Str(client.getContentText()), "Second (http://two/)\rFirst (http://one/)\r");
    EXPECT_EQ(Str(client.getDefaultFileName()), Text("IDS_ExportTSSFileName"));
    EXPECT_EQ(Str(client.getSignReason()), Text("IDS_ExportSigReason_Generic"));
    EXPECT_EQ(Str(client.getMailBody()), Text("IDS_ExportBodyContainsTSSConfig"));
    EXPECT_EQ(client.getRequiredViewerVersion(), 7);
    for (int kind = 0; kind < 8; ++kind)
        EXPECT_EQ(client.supportsExportFormat(kind), kind == 4 || kind == 5) << kind;
    const std::string id = client.getFDFIdentifier();
    EXPECT_TRUE(std::regex_match(id, std::regex("qvkline:tsaConfig:.+:[0-9A-F]{8}"))) << id;
    // Each call makes a new identifier, so a caller that needs the same one twice has to keep it.
    EXPECT_NE(client.getFDFIdentifier(), id);
    const CHxCab data = client.writeFDFData();
    // Keys start at 0, so key 1 present and key 2 absent means exactly the two servers.
    ASSERT_TRUE(data.HasKey(1));
    EXPECT_FALSE(data.HasKey(2));
    CHxCab first = data.GetCab(0);
    CHxText name = first.GetText("Name");
    EXPECT_EQ(Str(name), "Second");
    // The exported form differs from the saved one: the address is under URL in the inner cabinet
    // Attr, not under Server beside the name.
    CHxCab attr = first.GetCab("Attr");
    CHxText url = attr.GetText("URL");
    EXPECT_EQ(Str(url), "http://two/");
    EXPECT_EQ(first.GetType("Type"), kTarvCabAtom);
    EXPECT_EQ(first.GetAtom("Type", 0), CHxText("DirSettings", TextEncoding::PDFText).ToAtom());
    EXPECT_EQ(first.GetAtom("SubType", 0),
              CHxText("Orvane.Timestamp.v0", TextEncoding::PDFText).ToAtom());
}

} // namespace
