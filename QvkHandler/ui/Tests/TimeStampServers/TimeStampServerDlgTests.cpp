// The time-stamp server editor under the scripted user, over two saved servers: refused names
// and URLs, the login kept in the password lockbox (and only a masked password field showing
// it), a stale lockbox entry, and the lockdown of saved passwords.
#include "PromptTestSupport.h"

#include "QvkHandler/TimeStampServerDlg.h"

#include "CSubPluginPrefs.h"
#include "PluginUtilsLockbox.h"

#include <QvkHandler/TSSCategoryHandler.h>
#include <QvkHandler/TimeStampServers.h>

using namespace prompttest;
using ui::ItemRef;

namespace {

const char* const kEdit = "Edit Time-Stamp Server";
const char* const kNew = "New Time-Stamp Server";

// Tells a missing key, "(none)", from a key with an empty text, "", so a test that expects an
// empty value does not pass when nothing was stored.
std::string TextKey(const CHxCab& cab, const char* key) {
    if (!cab.HasKey(key)) return "(none)";
    CHxText t(cab.GetTextRef(key));
    int32_t n = 0;
    const char* b = t.GetBytesRef(&n, TextEncoding::Viewer8Bit);
    // The string is made from the reported length, not up to a terminator. A null pointer gives ""
    // because std::string must not be built from one.
    return b ? std::string(b, static_cast<size_t>(n)) : "";
}

// Makes a record with just a name and a URL. "AuthRequired" and "LockboxId" are absent, so a test
// that finds them later knows that the dialog wrote them.
CHxCab Server(const char* name, const char* url) {
    CHxCab s;
    s.PutText("Name", CHxText(name, TextEncoding::PDFText).Text());
    s.PutText("Server", CHxText(url, TextEncoding::PDFText).Text());
    return s;
}

class TSSDialog : public PromptTest {
protected:
    void SetUp() override {
        // The base class sets up first; the preferences written below need its environment.
        PromptTest::SetUp();
        CHxCab list;
        CHxCab a = Server("Alpha", "http://alpha.example/"), b = Server("Beta", "http://beta.example/");
        // The positions matter: Alpha is 0 and Beta 1, and the test of the list edits Beta by its
        // index. The cabinets are handed over here and not used again.
        list.PutCab(0, a.Handover());
        list.PutCab(1, b.Handover());
        CQvkHandlerPrefs prefs;
        // Saved in the preferences because the dialog gets only the record being edited; the other
        // servers, for the duplicate checks, have to come from the saved list.
        prefs.PutCab(QvkHandler::SCTSSListHandler::kListName, list.Handover());
    }
    void TearDown() override {
        // The lockbox is reached through a global function, so it is released after each test and
        // before the base class tears down what it set up.
        ReleasePasswordLockbox();
        PromptTest::TearDown();
    }
    // Sets the script first, since the dialog runs inside EditTimeStampServer. The answer is true
    // when the entries are accepted and false on Cancel; the record is changed in place.
    bool Edit(CHxCab& record, const ui::Script& script) {
        ui::SetScript(script);
        CUIContext context;
        return EditTimeStampServer(context, record);
    }
};

TEST_F(TSSDialog, ANewServerOpensEmptyWithTheLoginDisabledAndCancelChangesNothing) {
    CHxCab record;
    EXPECT_FALSE(Edit(record, ui::Script().Dialog(kNew).Snapshot().Press(ItemRef::Cancel())));
    EXPECT_EQ(Failures(), "");
    // Cancel leaves the record without any key, not even defaults such as "AuthRequired".
    EXPECT_EQ(record.NumKeys(), 0);
    const std::string& svg = ui::Snapshots().at(0).svg;
    EXPECT_EQ(ShownText(svg, "name"), "");
    EXPECT_EQ(ShownText(svg, "srvr"), "");
    EXPECT_FALSE(Ticked(svg, "auth"));
    // With "auth" unticked the two login fields and the two items beside them are disabled
    // together.
    for (const char* field : {"usrT", "user", "pwdT", "pass"})
        EXPECT_TRUE(Disabled(svg, field)) << field;
    EXPECT_FALSE(Shown(svg, "icon"));
    EXPECT_FALSE(Shown(svg, "note"));
}

TEST_F(TSSDialog, RefusedEntriesNameTheirFieldAndKeepTheDialogOpen) {
    // A record that already has a name opens the dialog for editing, an empty one opens it as new.
    // The flag tickAuth is needed by the login rows, because the user and password fields are
    // disabled until "auth" is ticked.
    struct Case {
        const char* what;
        CHxCab record;
        std::vector<std::pair<const char*, std::string>> typed; // field, text
        bool tickAuth;
        std::string alert;
    };
    const std::string required = BundleString("IDS_ERR_SERVER_CFG_REQUIRED");
    std::string dupName = BundleString("IDS_ERR_DUPLICATE_NAME");
    // 7 is the length of "%sNAME%", as 6 is that of "%sURL%" below. If the placeholder were
    // missing from the string, find would give npos and replace would throw, so the test fails
    // instead of comparing an unfilled message.
    dupName.replace(dupName.find("%sNAME%"), 7, "Beta");
    std::string dupURL = BundleString("IDS_ERR_DUPLICATE_URL");
    dupURL.replace(dupURL.find("%sURL%"), 6, "http://alpha.example/");
    const std::string login = BundleString("IDS_ERR_AUTH_INFO_REQUIRED");
    std::vector<Case> cases;
    // Three spaces are trimmed to nothing, so this name is refused with the same message as a
    // field left empty.
    cases.push_back({"a name of spaces", CHxCab(), {{"name", "   "}, {"srvr", "http://x/"}}, false, required});
    cases.push_back({"no URL", CHxCab(), {{"name", "X"}}, false, required});
    cases.push_back({"another server's name", Server("Alpha", "http://alpha.example/"),
                     {{"name", "Beta"}}, false, dupName});
    // The URL is typed with a space at either end and still counts as Alpha's, and the expected
    // message holds it without them: it is trimmed before it is compared and shown.
    cases.push_back({"another server's URL", CHxCab(),
                     {{"name", "Gamma"}, {"srvr", " http://alpha.example/ "}}, false, dupURL});
    cases.push_back({"a user name without a password", CHxCab(),
                     {{"name", "Gamma"}, {"srvr", "http://g/"}, {"user", "u"}}, true, login});
    cases.push_back({"a password without a user name", CHxCab(),
                     {{"name", "Gamma"}, {"srvr", "http://g/"}, {"pass", "p"}}, true, login});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = c.record.NumKeys();
        ui::Script s;
        s.Dialog(c.record.HasKey("Name") ? kEdit : kNew);
        if (c.tickAuth) s.Tick(ItemRef::Code("auth"));
        for (const auto& [field, text] : c.typed)
            s.Type(ItemRef::Code(field), text);
        // The alert comes up after the first press although it is written last in the script. The
        // dialog then stays open with the refused entry, and it is the second press, Cancel, that
        // closes it.
        s.Press(ItemRef::Default()).Press(ItemRef::Cancel()).Alert(c.alert).Button(1);
        // Alerts and failures pile up over the cases of this test, so each case compares against
        // the counts taken just before it.
        const size_t alerts = ui::Alerts().size(), failures = ui::Failures().size();
        EXPECT_FALSE(Edit(c.record, s));
        EXPECT_EQ(ui::Failures().size(), failures) << Failures();
        ASSERT_EQ(ui::Alerts().size(), alerts + 1);
        EXPECT_EQ(ui::Alerts().back().message, c.alert);
        EXPECT_EQ(c.record.NumKeys(), before) << "Cancel leaves the record";
    }
}

// The record's own name is in the saved list too and must not count as a duplicate of itself;
// otherwise no existing server could be saved again.
TEST_F(TSSDialog, EditingAServerKeepsItsOwnNameAndTrimsWhatIsTyped) {
    CHxCab record = Server("Alpha", "http://alpha.example/");
    EXPECT_TRUE(Edit(record, ui::Script()
                                 .Dialog(kEdit)
                                 .Snapshot()
                                 .Type(ItemRef::Code("srvr"), "  http://alpha.example/v2  ")
                                 .Press(ItemRef::Default())));
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(ShownText(ui::Snapshots().at(0).svg, "name"), "Alpha");
    EXPECT_EQ(TextKey(record, "Name"), "Alpha");
    EXPECT_EQ(TextKey(record, "Server"), "http://alpha.example/v2");
    // The fallback given here is true, so the check passes only if the dialog really stored false.
    EXPECT_FALSE(record.GetBool("AuthRequired", true));
    EXPECT_FALSE(record.HasKey("LockboxId"));
}

TEST_F(TSSDialog, TheLoginGoesToTheLockboxAndComesBackIntoThePasswordFieldOnly) {
    // Plain ASCII without a single quote: the bullet count below relies on one byte for each
    // character, and the shell command on the quoting.
    const std::string secret = "S3cret stamp pw";
    CHxCab record;
    ASSERT_TRUE(Edit(record, ui::Script()
                                 .Dialog(kNew)
                                 .Type(ItemRef::Code("name"), "Gamma")
                                 .Type(ItemRef::Code("srvr"), "http://gamma.example/")
                                 .Tick(ItemRef::Code("auth"))
                                 .Type(ItemRef::Code("user"), "stamper")
                                 .Type(ItemRef::Code("pass"), secret)
                                 .Press(ItemRef::Default())))
        << Failures();
    EXPECT_TRUE(record.GetBool("AuthRequired", false));
    ASSERT_TRUE(record.HasKey("LockboxId"));
    // Kept to show that a second edit uses the same entry, and to ask for that entry after the
    // record has lost its identifier.
    const std::string id = record.GetString("LockboxId");
    CHxText user;
    HxCrypt::CSecData stored;
    // The password is looked for in the lockbox, as the record holds only the entry's identifier.
    ASSERT_TRUE(GetPasswordLockbox().GetEntry(id.c_str(), user, stored));

    // Opened again: the user name shown, the password as bullets in a password field.
    ASSERT_TRUE(Edit(record, ui::Script().Dialog(kEdit).Snapshot().Press(ItemRef::Default())))
        << Failures();
    const std::string& svg = ui::Snapshots().at(0).svg;
    EXPECT_TRUE(Ticked(svg, "auth"));
    EXPECT_EQ(ShownText(svg, "user"), "stamper");
    EXPECT_NE(ItemTag(svg, "pass").find("Rtk Password Type"), std::string::npos);
    std::string bullets;
    // One bullet for each character of the password. A bullet is three bytes in UTF-8, so the 15
    // characters give 45 bytes.
    for (size_t i = 0; i < secret.size(); ++i)
        bullets += "\xE2\x80\xA2";
    EXPECT_EQ(ShownText(svg, "pass"), bullets);
    // Searches the whole picture, so the password may not appear in any other item or attribute
    // either.
    EXPECT_EQ(svg.find(secret), std::string::npos);
    EXPECT_EQ(record.GetString("LockboxId"), id) << "the same entry, updated";

    // The login cleared: the entry and the identifier go.
    ASSERT_TRUE(Edit(record, ui::Script()
                                 .Dialog(kEdit)
                                 .Untick(ItemRef::Code("auth"))
                                 .Press(ItemRef::Default())));
    EXPECT_FALSE(record.GetBool("AuthRequired", true));
    EXPECT_FALSE(record.HasKey("LockboxId"));
    EXPECT_FALSE(GetPasswordLockbox().GetEntry(id.c_str(), user, stored));
    EXPECT_EQ(ui::Transcript().find(secret), std::string::npos);
    // The output is checked and not the status, because grep exits with 1 when it finds nothing.
    // The -a option searches binary files too, -F takes the password literally, and errors are
    // merged into the output, so a search that fails does not pass as an empty one.
    const tarv::testing::RunResult found =
        tarv::testing::Shell("grep -r -a -l -F '" + secret + "' '" + Profile() + "' 2>&1");
    EXPECT_EQ(found.out, "") << "the typed password is in a profile file";
    EXPECT_EQ(Failures(), "");
}

TEST_F(TSSDialog, AMissingLockboxEntryIsReportedAndTheLoginDropped) {
    CHxCab record = Server("Alpha", "http://alpha.example/");
    record.PutBool("AuthRequired", true);
    // An identifier the lockbox does not hold, as when the entry was lost but the saved server
    // still points to it.
    record.PutString("LockboxId", "no-such-entry-0000000000");
    ASSERT_TRUE(Edit(record, ui::Script()
                                 .Dialog(kEdit)
                                 .Snapshot()
                                 .Press(ItemRef::Default())
                                 .Alert(BundleString("IDS_ErrDataCorrupt"))
                                 .Button(1)))
        << Failures();
    // The box is unticked as soon as the dialog opens, so accepting it without a change stores a
    // server that needs no login and no longer names the lost entry.
    EXPECT_FALSE(Ticked(ui::Snapshots().at(0).svg, "auth"));
    EXPECT_FALSE(record.GetBool("AuthRequired", true));
    EXPECT_FALSE(record.HasKey("LockboxId"));
    EXPECT_EQ(Failures(), "");
}

TEST_F(TSSDialog, WithSavedPasswordsLockedTheLoginIsOffAndItsEntryDeleted) {
    std::string id;
    // A real entry is made first and its identifier returned in id, so the last check shows a
    // deletion and not an entry that was never there.
    GetPasswordLockbox().AddEntry(id, CHxText("stamper", TextEncoding::PDFText),
                                  HxUtil::CText("old pw"));
    CHxCab record = Server("Alpha", "http://alpha.example/");
    record.PutBool("AuthRequired", true);
    record.PutString("LockboxId", id.c_str());
    CPrefsCab lock("FeatureLockdown");
    // Set before the dialog opens, which then shows the login disabled and the user name empty
    // even though the record still has both.
    lock.PutBool("Security:Qvkline:AllowPasswordSaving", false);
    ASSERT_TRUE(Edit(record, ui::Script().Dialog(kEdit).Snapshot().Press(ItemRef::Default())))
        << Failures();
    const std::string& svg = ui::Snapshots().at(0).svg;
    EXPECT_TRUE(Disabled(svg, "auth"));
    EXPECT_TRUE(Disabled(svg, "user"));
    EXPECT_EQ(ShownText(svg, "user"), "");
    EXPECT_FALSE(record.GetBool("AuthRequired", true));
    EXPECT_FALSE(record.HasKey("LockboxId"));
    CHxText user;
    HxCrypt::CSecData stored;
    // Accepting the dialog deletes the entry although the user could not touch the login fields;
    // otherwise a saved password would outlive the lockdown.
    EXPECT_FALSE(GetPasswordLockbox().GetEntry(id.c_str(), user, stored));
    EXPECT_EQ(Failures(), "");
}

TEST_F(TSSDialog, TheListsEditorIsThisDialog) {
    // Emptied first, so that an editor found below must have been put there by the install
    // function.
    TSSCategoryServices().editor = nullptr;
    QvkHandler::InstallTimeStampServerEditor();
    ASSERT_TRUE(static_cast<bool>(TSSCategoryServices().editor));
    CHxCab record;
    ui::SetScript(ui::Script().Dialog(kNew).Press(ItemRef::Cancel()));
    EXPECT_FALSE(TSSCategoryServices().editor(record));
    EXPECT_EQ(Failures(), "");
    EXPECT_TRUE(ui::UnusedAnswers().empty()) << "the dialog was shown";
    // The services are shared by the whole process; without this reset the dialog would stay
    // installed for the tests that follow.
    TSSCategoryServices().editor = nullptr;
}

// The list's New and Edit through this dialog: another process (tarvix prefs get) reads the
// records from the profile, and the typed password is in no file of the profile.
TEST_F(TSSDialog, TheListsNewAndEditLeaveTheirRecordsInTheProfile) {
    const std::string secret = "Stamp-Pw 8812";
    CQvkHandlerPrefs prefs;
    // The list calls this function for both New and Edit and uses its answer to tell an accepted
    // record from a cancelled one.
    QvkHandler::SCTSSListHandler list(prefs, [](CHxCab& server) {
        CUIContext context;
        return EditTimeStampServer(context, server);
    });
    ASSERT_EQ(list.Count(), 2u);
    // One script serves both calls: the first dialog's steps answer New, the second's answer Edit.
    // The titles keep the two apart, so the calls below must stay in this order.
    ui::SetScript(ui::Script()
                      .Dialog(kNew)
                      .Type(ItemRef::Code("name"), "Gamma")
                      .Type(ItemRef::Code("srvr"), "http://gamma.example/")
                      .Tick(ItemRef::Code("auth"))
                      .Type(ItemRef::Code("user"), "stamper")
                      .Type(ItemRef::Code("pass"), secret)
                      .Press(ItemRef::Default())
                      .Dialog(kEdit)
                      .Type(ItemRef::Code("srvr"), "https://beta.example:8443/")
                      .Press(ItemRef::Default()));
    list.New();
    // Beta is still at index 1 after Gamma has been added, which the changed URL in the listing
    // below confirms.
    list.Edit(1);
    EXPECT_EQ(Failures(), "");
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    const tarv::testing::RunResult listed = tarv::testing::Shell(
        std::string(TARVIX_PROGRAM) + " prefs get Security QvkHandler TimeStampServers 2>&1");
    ASSERT_EQ(listed.status, 0) << listed.out;
    // Each entry is a key, its type and its value as the program prints them. "LockboxId" is
    // matched without a value because the identifier is made when the login is saved and cannot be
    // known beforehand.
    for (const char* shown : {"Name (text) Alpha", "Server (text) https://beta.example:8443/",
                              "Name (text) Gamma", "Server (text) http://gamma.example/",
                              "AuthRequired (bool) true", "LockboxId (string) "})
        EXPECT_NE(listed.out.find(shown), std::string::npos) << shown << "\n" << listed.out;
    EXPECT_EQ(listed.out.find(secret), std::string::npos);
    const tarv::testing::RunResult found =
        tarv::testing::Shell("grep -r -a -l -F '" + secret + "' '" + Profile() + "' 2>&1");
    EXPECT_EQ(found.out, "") << "the typed password is in a profile file";
}

} // namespace
