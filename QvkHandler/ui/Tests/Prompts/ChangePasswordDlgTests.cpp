// The change-password dialog under the scripted user: the order of its checks (confirmation,
// new password, current password), three tries of the current one, and a digital-ID file made
// by openssl re-keyed with what the dialog handed back, then read by openssl again.
#include "PromptTestSupport.h"

#include "QvkHandler/ChangePasswordDlg.h"

#include <HxPKI/Providers/CredentialFile.h>
#include <HxPKI/Providers/FileCredentialProvider.h>
#include <HxUtil/Text.h>

using namespace prompttest;
using ui::ItemRef;

namespace {

// The title from the dialog's resource, which the script finds when the caller passes an empty
// title.
const char* const kTitle = "Change Password";
const char* const kOld = "old-pass";

// Reads the bytes as Viewer8Bit, which is enough for the plain ASCII passwords used here. The
// length comes from n and not from a terminator, and a null result becomes an empty string.
std::string Utf8(const CHxText& t) {
    int32_t n = 0;
    const char* b = t.GetBytesRef(&n, TextEncoding::Viewer8Bit);
    return b ? std::string(b, static_cast<size_t>(n)) : "";
}

// Takes kOld as the current password; remembers what it was asked.
class CurrentDouble : public QvkHandler::PasswordPredicate {
public:
    bool operator()(const CUIContext& context, const CHxText& password) const override {
        asked.push_back(Utf8(password));
        if (asked.back() == kOld) return true;
        // The predicate reports the wrong password itself and the dialog adds nothing, so each
        // wrong try accounts for exactly one alert.
        ShowNoteAlert(context, "IDS_ErrPasswordInvalid");
        return false;
    }
    // Mutable because the predicate's call operator is const, yet has to record each password it
    // is given.
    mutable std::vector<std::string> asked;
};

// A password field shows one bullet per typed character. Each bullet is three bytes in UTF-8, so
// Bullets(8) is 24 bytes long.
std::string Bullets(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += "\xE2\x80\xA2";
    return s;
}

struct Try {
    std::string current, fresh, confirmation;
};
// An empty currentAsked states that the dialog refused the input before it came to check the
// current password.
struct Case {
    const char* what;
    std::vector<Try> tries;
    bool cancelAtEnd;
    bool answer;
    std::vector<std::string> currentAsked;
    std::vector<std::string> alerts; // string names, in order
    // After each try: what 'pold', 'pnew', 'pcon' show.
    std::vector<std::array<std::string, 3>> fields;
};

TEST_F(PromptTest, TheChecksRunInOrderAndTheCurrentPasswordHasThreeTries) {
    // Eight bullets stand for kOld and nine for "new-pass1"; a password of another length needs
    // its own count.
    const std::string b8 = Bullets(8), b9 = Bullets(9);
    // What stays in the fields depends on the check that failed. A refused new password or
    // confirmation empties those two and keeps the current one, {b8, "", ""}; a wrong current
    // password empties only itself, {"", b9, b9}.
    const Case cases[] = {
        {"confirmation differs",
         {{kOld, "new-pass1", "new-pass2"}},
         true,
         false,
         {},
         {"IDS_ErrPasswordNoMatch"},
         {{b8, "", ""}}},
        {"new password too short",
         {{kOld, "short", "short"}},
         true,
         false,
         {},
         {"IDS_ErrPasswordInAdequate6"},
         {{b8, "", ""}}},
        {"three wrong current passwords",
         {{"wrong1", "new-pass1", "new-pass1"},
          {"wrong2", "new-pass1", "new-pass1"},
          {"wrong3", "new-pass1", "new-pass1"}},
         false,
         false,
         {"wrong1", "wrong2", "wrong3"},
         {"IDS_ErrPasswordInvalid", "IDS_ErrPasswordInvalid", "IDS_ErrPasswordInvalid"},
         {{"", b9, b9}, {"", b9, b9}}},
        {"wrong, then right",
         {{"wrong1", "new-pass1", "new-pass1"}, {kOld, "new-pass1", "new-pass1"}},
         false,
         true,
         {"wrong1", kOld},
         {"IDS_ErrPasswordInvalid"},
         {{"", b9, b9}}},
        {"cancel", {}, true, false, {}, {}, {}},
    };
    const QvkHandler::PasswordQualifier qualifier;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != cases) Fresh();
        CUIContext context; // its title is a text of the host of this case
        ui::Script s;
        // Named once for all tries, because this dialog stays open after a refused try instead of
        // being opened again.
        s.Dialog(kTitle);
        for (const Try& t : c.tries) {
            s.Type(ItemRef::Code("pold"), t.current)
                .Type(ItemRef::Code("pnew"), t.fresh)
                .Type(ItemRef::Code("pcon"), t.confirmation)
                .Press(ItemRef::Default());
            // Three wrong passwords give snapshots after the first and second try only, which is
            // why that case lists two rows of fields. A case that ends with Cancel gets one after
            // its last try too.
            if (c.cancelAtEnd || &t != &c.tries.back()) s.Snapshot(); // the last try closes
        }
        if (c.cancelAtEnd) s.Press(ItemRef::Cancel());
        // Alerts come up while the dialog is open but are scripted after it, in the order in which
        // they appear.
        for (const std::string& a : c.alerts)
            s.Alert(BundleString(a)).Button(1);
        ui::SetScript(s);
        CurrentDouble current;
        // A marker value: a refused or cancelled change must leave the caller's buffer as it was,
        // not empty it.
        osutil::SecretBytes out("untouched");
        EXPECT_EQ(RunRtkChangePasswordDialog(context, "", current, qualifier, out), c.answer);
        EXPECT_EQ(out.View(), c.answer ? "new-pass1" : "untouched");
        EXPECT_EQ(current.asked, c.currentAsked);
        // This count and the one of the snapshots are asserted, because the loops after them index
        // by the expected size.
        ASSERT_EQ(ui::Alerts().size(), c.alerts.size());
        for (size_t i = 0; i < c.alerts.size(); ++i)
            EXPECT_EQ(ui::Alerts()[i].message, BundleString(c.alerts[i]));
        ASSERT_EQ(ui::Snapshots().size(), c.fields.size());
        for (size_t i = 0; i < c.fields.size(); ++i) {
            SCOPED_TRACE("after try " + std::to_string(i + 1));
            const std::string& svg = ui::Snapshots()[i].svg;
            EXPECT_EQ(ShownText(svg, "pold"), c.fields[i][0]);
            EXPECT_EQ(ShownText(svg, "pnew"), c.fields[i][1]);
            EXPECT_EQ(ShownText(svg, "pcon"), c.fields[i][2]);
        }
        EXPECT_EQ(Failures(), "");
    }
}

// The script looks for the dialog under the title passed in, so a dialog that kept its own title
// would be recorded as a failure.
TEST_F(PromptTest, ATitleReplacesTheResourcesOwn) {
    ui::SetScript(ui::Script().Dialog("Change the PIN").Press(ItemRef::Cancel()));
    CUIContext context;
    CurrentDouble current;
    osutil::SecretBytes out;
    EXPECT_FALSE(RunRtkChangePasswordDialog(context, "Change the PIN", current,
                                            QvkHandler::PasswordQualifier(), out));
    EXPECT_EQ(Failures(), "");
}

// The file's current-password check as the settings page makes it, over a PKCS#12 file.
class P12File : public HxCrypt::ICredentialFile {
public:
    explicit P12File(const std::string& path) : file_(new HxCrypt::CFilePathAccessor(path)) {}
    HxCrypt::IBinaryFileAccessor* getAccessor() const override { return file_.getAccessor(); }
    // Begin and end are equal, so the file lists no credentials; the password check has no need of
    // them.
    HxPKI::CredPosition credentialsBegin() override { return {}; }
    HxPKI::CredPosition credentialsEnd() override { return {}; }
    // Locks first, so that an earlier unlock cannot make a wrong password look right. After a
    // failed try the file stays locked.
    bool login(const HxCrypt::CSecData& password) override {
        file_.lock();
        return file_.unlock(password);
    }
    bool isLoggedIn() const override { return file_.isUnlocked(); }
    void logout() override { file_.lock(); }
    // Refuses every password. The test still expects the right one to pass, so the check has to go
    // through login().
    bool checkPassword(const HxCrypt::CSecData&) override { return false; }
    void changePassword(const HxCrypt::CSecData& p) override { file_.changePassword(p); }
    void setPasswordTimeout(int64_t) override {}
    int64_t getPasswordTimeout() override { return 0; }
    void getAttributeCerts(HxUtil::IOutputIterator<const HxCrypt::CAttrCert>&) override {}
    void startAddWorkflow(HxUtil::Workflow&) override {}

private:
    HxCrypt::P12CredentialFile file_;
};

TEST_F(PromptTest, AFileReKeyedWithTheNewPasswordOpensWithItAndNotWithTheOld) {
    const std::string p12 = Path("id.p12");
    ASSERT_EQ(MakeP12("id", "/CN=Re-keyed", "Re-keyed", kOld), "");

    // The second round types only the current password: after a wrong one the new password and its
    // confirmation are still in their fields.
    ui::SetScript(ui::Script()
                      .Dialog(kTitle)
                      .Type(ItemRef::Code("pold"), "not-it")
                      .Type(ItemRef::Code("pnew"), "fresh-pass")
                      .Type(ItemRef::Code("pcon"), "fresh-pass")
                      .Press(ItemRef::Default())
                      .Type(ItemRef::Code("pold"), kOld)
                      .Press(ItemRef::Default())
                      .Alert(BundleString("IDS_ErrPasswordInvalid"))
                      .Button(1));
    // The checker below is given this object's address, so the file has to outlive it.
    P12File file(p12);
    const QvkHandler::PasswordChecker<HxCrypt::ICredentialFile> check(&file);
    CUIContext context;
    osutil::SecretBytes fresh;
    ASSERT_TRUE(RunRtkChangePasswordDialog(context, "", check, QvkHandler::PasswordQualifier(),
                                           fresh))
        << Failures();
    // The successful check leaves the file unlocked, and the new password is set in that state
    // without another login.
    ASSERT_TRUE(file.isLoggedIn());
    // The buffer holds UTF-8 bytes, so its size is passed along with the data instead of relying
    // on a terminator.
    const CHxText text(fresh.data(), static_cast<int32_t>(fresh.size()), TextEncoding::Utf8);
    file.changePassword(HxCrypt::MakeP12PasswordKey(HxUtil::CConstText(text.Text())));

    // Both directions are needed: the new password alone would not show that the old one has
    // stopped working.
    for (const auto& [password, opens] :
         std::vector<std::pair<std::string, bool>>{{"fresh-pass", true}, {kOld, false}}) {
        // The path is quoted but the password is not, so the passwords used here must be free of
        // characters special to the shell. Error output is joined to the normal output so that a
        // failed check can print it.
        tarv::testing::RunResult info = tarv::testing::Shell(
            "openssl pkcs12 -info -legacy -noout -in '" + p12 + "' -passin pass:" + password +
            " 2>&1");
        EXPECT_EQ(info.status == 0, opens) << password << ": " << info.out;
    }
    EXPECT_EQ(Failures(), "");
}

} // namespace
