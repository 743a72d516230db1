// The document-security command through the command facility: password security of every
// revision, with its permissions, clear metadata and attachments-only forms, judged by qpdf
// (encryption shown, checked, decrypted) and by the host reopening it with the password; no
// security; incomplete settings without a user.
#include "PdfCryptTestSupport.h"

#include "cab/Cabinets.h"
#include "cab/CabTexts.h"
#include "pdf/security/CryptDocs.h"
#include "pdf/security/StandardSecurity.h"
#include "view/Commands.h"
#include "ui/script/Script.h"
#include "ui/script/ScriptedUser.h"
#include "SecretForms.h"

#include <TarvCabHFT.h>
#include <TarvCommands.h>
#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvUiMenusHFT.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace tarv::testing::pdf;
namespace C = TarvCommands;
namespace F = TarvFiles;
namespace P = TarvPDModel;

namespace {

// Text of the fixture's page. Finding it in a decrypted copy shows that the page content survived
// the encryption.
const char* kText = "Sealed for two groups of recipients";
// Ends in a slash, because the script's file name is appended directly.
const std::string kSupport =
    (std::filesystem::path(TARV_SOURCE_ROOT) / "tests/support/")
        .string();

class DocSecurity : public HostTest {
protected:
    static tarv::host::ui::ItemRef Field() { return tarv::host::ui::ItemRef::Code("pswd"); }
    static tarv::host::ui::ItemRef Ok() { return tarv::host::ui::ItemRef::Id(1); }
    // Closes what Open recorded. This runs before the members are destroyed, so the files in tmp
    // still exist while their documents are closed.
    void TearDown() override {
        for (TarvPDDoc d : open)
            Entry<P::CloseProc>("PDModel", P::kClose)(d);
    }
    TarvCab NewCab() { return Entry<TarvCabEntry::NewProc>("HxExtra", TarvCabEntry::kNew)(); }
    void PutInt(TarvCab c, const char* k, int32_t v) {
        Entry<TarvCabEntry::PutIntProc>("HxExtra", TarvCabEntry::kPutInt)(c, k, v);
    }
    void PutBool(TarvCab c, const char* k, bool v) {
        Entry<TarvCabEntry::PutBoolProc>("HxExtra", TarvCabEntry::kPutBool)(c, k, v ? 1 : 0);
    }
    // Widens the string byte by byte into UTF-16, which is right for ASCII only.
    void PutText(TarvCab c, const char* k, const std::string& ascii) {
        Entry<TarvCabEntry::PutTextProc>("HxExtra", TarvCabEntry::kPutText)(
            c, k, tarv::host::cab::texts::New(std::u16string(ascii.begin(), ascii.end())));
    }
    TarvPDDoc Open(const std::string& path) {
        TarvPDDoc pd = OpenPD(path);
        // A document that did not open is not recorded, so TearDown is not handed a null.
        if (pd) open.push_back(pd);
        return pd;
    }
    void Save(TarvPDDoc pd, const std::string& path) {
        TarvPath p = PathOf(path);
        Entry<TarvPDSave::SaveProc>("CoreTool", TarvPDSave::kSave)(pd, kTarvPDSaveFull, p, nullptr,
                                                                   nullptr, nullptr);
        ReleasePath(p);
    }
    // Runs "DocSecurity" on the document with the handler and settings; its status.
    int32_t RunCommand(TarvPDDoc pd, const char* handler, TarvCab settings) {
        // Follows one command through its life: create it, set parameters and inputs, run its user
        // interface, run it, finish it, destroy it. The cabinets are destroyed last, after the
        // command that used them.
        TarvCommand c = Entry<C::NewProc>("TarvViewUserInterface", C::kNew)(Atom("DocSecurity"));
        EXPECT_NE(c, nullptr);
        TarvCab params = NewCab(), inputs = NewCab();
        // A null handler becomes the null atom, which is the request to remove security.
        Entry<TarvCabEntry::PutAtomProc>("HxExtra", TarvCabEntry::kPutAtom)(
            params, "CryptHandler", handler ? Atom(handler) : kTarvNullAtom);
        // From here the settings belong to params and must not be used or destroyed by the caller.
        // Each run therefore needs a new settings cabinet.
        if (settings)
            Entry<TarvCabEntry::PutCabProc>("HxExtra", TarvCabEntry::kPutCab)(
                params, "SecuritySettings", settings);
        Entry<TarvCabEntry::PutPointerProc>("HxExtra", TarvCabEntry::kPutPointer)(
            inputs, "PDDoc", "PDDoc", pd, nullptr);
        Entry<C::SetCabProc>("TarvViewUserInterface", C::kSetParams)(c, params);
        Entry<C::SetCabProc>("TarvViewUserInterface", C::kSetInputs)(c, inputs);
        // Expected to be 0 in each run, also in those that fail: the failure shows in the status
        // of the run itself.
        EXPECT_EQ(Entry<C::RunUIProc>("TarvViewUserInterface", C::kRunUI)(c), 0);
        int32_t status = Entry<C::RunProc>("TarvViewUserInterface", C::kRun)(c);
        Entry<C::FinishProc>("TarvViewUserInterface", C::kFinish)(c);
        Entry<C::DestroyProc>("TarvViewUserInterface", C::kDestroy)(c);
        for (TarvCab cab : {params, inputs})
            Entry<TarvCabEntry::DestroyProc>("HxExtra", TarvCabEntry::kDestroy)(cab);
        return status;
    }
    std::string Fixture() { return (DataDir() / "secure-plain.pdf").string(); }

    TempDir tmp;
    std::vector<TarvPDDoc> open;
};

// revision and method are the values put into the settings; shownR and shownMethod are what qpdf
// must say of the result. They need not match: revision 5 appears as "R = 6".
struct Case {
    int32_t revision, method, perms;
    bool clearMetadata, attachmentsOnly;
    const char* shownR;    // qpdf's "R = n"
    const char* shownMethod; // qpdf's stream method
};

TEST_F(DocSecurity, PasswordSecurityOfEveryRevisionIsReadByQpdf) {
    // At revision 4 method 2 gives RC4 and method 3 gives AESv2, while revision 5 gives AESv3 with
    // method 2. The last row encrypts attachments only.
    const Case cases[] = {
        {2, 2, 0, false, false, "R = 2", "RC4"},
        {3, 2, 0x4, false, false, "R = 3", "RC4"},
        {4, 2, 0x804, false, false, "R = 4", "RC4"},
        {4, 3, 0x10, true, false, "R = 4", "AESv2"},
        {5, 2, 0x528, false, false, "R = 6", "AESv3"},
        {4, 3, 0x4, false, true, "R = 4", "AESv2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownR + std::string(" ") + std::to_string(c.perms));
        TarvPDDoc pd = Open(Fixture());
        ASSERT_TRUE(pd);
        TarvCab s = NewCab();
        PutInt(s, "Revision", c.revision);
        PutInt(s, "EncryptionMethod", c.method);
        PutInt(s, "PDPerms", c.perms);
        PutBool(s, "PlaintextMetadata", c.clearMetadata);
        PutBool(s, "EncryptAttachmentsOnly", c.attachmentsOnly);
        // The attachments-only row sets no user password, so its file must open without one; the
        // owner password is set in each row.
        PutBool(s, "NewUserPW", !c.attachmentsOnly);
        PutBool(s, "NewOwnerPW", true);
        PutText(s, "UserPW", "user-pw");
        PutText(s, "OwnerPW", "owner-pw");
        ASSERT_EQ(RunCommand(pd, "Standard", s), kTarvCommandDone);
        const std::string out = tmp / "out.pdf";
        Save(pd, out);
        const std::string raw = ReadFile(out);
        EXPECT_EQ(secretforms::FormIn(raw, "user-pw"), "");

        const std::string pw = c.attachmentsOnly ? "" : "--password=user-pw ";
        RunResult shown = Shell("qpdf " + pw + "--show-encryption " + out);
        EXPECT_NE(shown.out.find(c.shownR), std::string::npos) << shown.out;
        // The method is checked from revision 4 on, so the "RC4" of the first two rows is not
        // compared.
        if (c.revision >= 4) {
            // With attachments only, ordinary streams must show "none" while the method for
            // embedded files is still AESv2.
            EXPECT_NE(shown.out.find(c.attachmentsOnly
                                         ? std::string("stream encryption method: none")
                                         : std::string("stream encryption method: ") +
                                               c.shownMethod),
                      std::string::npos)
                << shown.out;
            EXPECT_NE(shown.out.find(std::string("file encryption method: ") + c.shownMethod),
                      std::string::npos)
                << shown.out;
        }
        // Bit 0x4 is printing and bit 0x10 is extracting. For 0x804 printing is allowed and
        // extracting is not; for 0x10 it is the other way round; 0x528 has neither bit.
        EXPECT_NE(shown.out.find(std::string("print low resolution: ") +
                                 ((c.perms & 0x4) ? "allowed" : "not allowed")),
                  std::string::npos)
            << shown.out;
        EXPECT_NE(shown.out.find(std::string("extract for any purpose: ") +
                                 ((c.perms & 0x10) ? "allowed" : "not allowed")),
                  std::string::npos)
            << shown.out;
        RunResult check = Shell("qpdf " + pw + "--check " + out);
        EXPECT_EQ(check.status, 0) << check.out;
        // qpdf exits with 0 when a password is needed and with 3 when the file is encrypted but
        // opens as it is, which is the attachments-only case.
        EXPECT_EQ(Shell("qpdf --requires-password " + out).status, c.attachmentsOnly ? 3 : 0);
        if (!c.attachmentsOnly) {
            // The wrong password has to fail, or the successful checks would not show that the
            // password matters.
            EXPECT_NE(Shell("qpdf --password=wrong --check " + out).status, 0);
            EXPECT_EQ(Shell("qpdf --password=owner-pw --check " + out).status, 0);
        }
        const std::string plain = tmp / "plain.pdf";
        ASSERT_EQ(Shell("qpdf " + pw + "--decrypt " + out + " " + plain).status, 0);
        EXPECT_NE(Shell("pdftotext " + plain + " -").out.find(kText), std::string::npos);
        if (c.attachmentsOnly) {
            // qpdf's decrypted copy keeps attachments under /EFF as they were.
            EXPECT_NE(raw.find(kText), std::string::npos);
            // The page text lies readable in the raw file while the attachment's text does not, so
            // exactly the attachment was encrypted.
            EXPECT_EQ(raw.find("attached note"), std::string::npos);
            const std::string shownKey =
                Shell("qpdf --show-encryption-key --show-encryption " + out).out;
            const size_t at = shownKey.find("Encryption key = ");
            ASSERT_NE(at, std::string::npos);
            // "Encryption key = " is 17 characters, and 32 hex digits are the 16 bytes of a
            // 128-bit key. The script gets this key to read the embedded file that qpdf's copy
            // leaves encrypted.
            const std::string hex = shownKey.substr(at + 17, 32);
            EXPECT_NE(Shell("/usr/bin/python3 " + kSupport + "aes-object.py " + out +
                            " EmbeddedFile " + hex)
                          .out.find("attached note"),
                      std::string::npos);
        } else {
            EXPECT_NE(Shell("qpdf --show-attachment=note.txt " + plain).out.find("attached note"),
                      std::string::npos);
        }
        if (c.clearMetadata) {
            // Clear metadata must be readable in the raw bytes, without any password.
            EXPECT_NE(raw.find("Sealed fixture"), std::string::npos);
        }
    }
}

// The host opens what it wrote, and what qpdf wrote, with the password the user types; a
// wrong password three times refuses the document.
TEST_F(DocSecurity, PasswordDocumentsOpenWithTheTypedPassword) {
    namespace ui = tarv::host::ui;
    const std::string ours = tmp / "ours.pdf", theirs = tmp / "theirs.pdf";
    {
        TarvPDDoc pd = Open(Fixture());
        TarvCab s = NewCab();
        // Neither a method nor an owner password is given here; revision 5 and a user password
        // have to be enough.
        PutInt(s, "Revision", 5);
        PutBool(s, "NewUserPW", true);
        PutText(s, "UserPW", "opened-by-typing");
        ASSERT_EQ(RunCommand(pd, "Standard", s), kTarvCommandDone);
        Save(pd, ours);
    }
    // Here the user password is the same, the owner password is "o", and the encryption is 128-bit
    // AES, so the two files differ in revision as well as in the program that wrote them.
    ASSERT_EQ(Shell("qpdf --encrypt opened-by-typing o 128 --use-aes=y -- " + Fixture() + " " +
                    theirs)
                  .status,
              0);
    for (const std::string& file : {ours, theirs}) {
        SCOPED_TRACE(file);
        // The script has to be in place before Open, which brings up the dialogs. The first answer
        // is wrong, so the second dialog also proves that the host asks again.
        ui::SetScript(ui::Script().Dialog("Password").Type(Field(), "wrong").Press(Ok())
                          .Dialog("Password").Type(Field(), "opened-by-typing").Press(Ok()));
        TarvPDDoc pd = Open(file);
        ASSERT_TRUE(pd);
        const std::string copy = tmp / "copy.pdf";
        // Saving a document opened by password must give a file that qpdf still accepts with that
        // password.
        Save(pd, copy);
        EXPECT_EQ(Shell("qpdf --password=opened-by-typing --check " + copy).status, 0);
    }
    ui::SetScript(ui::Script().Dialog("Password", true).Type(Field(), "wrong").Press(Ok()));
    // Calls OpenPD directly, since the open is expected to raise and leaves no document for
    // TearDown to close.
    EXPECT_EQ(RaisedBy([&] { OpenPD(ours); }), tarv::host::pdf::kErrOpenDenied);
}

TEST_F(DocSecurity, TheNullHandlerRemovesSecurity) {
    TarvPDDoc pd = Open(Fixture());
    TarvCab s = NewCab();
    PutInt(s, "Revision", 4);
    PutInt(s, "EncryptionMethod", 3);
    PutBool(s, "NewUserPW", true);
    PutText(s, "UserPW", "u");
    ASSERT_EQ(RunCommand(pd, "Standard", s), kTarvCommandDone);
    // Both commands act on the open document before it is saved once, so the removal must undo
    // security that was set but not yet written.
    ASSERT_EQ(RunCommand(pd, nullptr, nullptr), kTarvCommandDone);
    const std::string out = tmp / "clear.pdf";
    Save(pd, out);
    // qpdf exits with 2 for a file that is not encrypted at all.
    EXPECT_EQ(Shell("qpdf --requires-password " + out).status, 2);
}

TEST_F(DocSecurity, IncompleteSettingsWithoutAUserFail) {
    TarvPDDoc pd = Open(Fixture());
    // A new user password is announced but not given. Allowing the dialog does not help either,
    // because no script supplies a user to answer it.
    for (bool allowUI : {false, true}) {
        TarvCab s = NewCab();
        PutInt(s, "Revision", 3);
        PutBool(s, "NewUserPW", true); // no password
        PutBool(s, "SP_AllowUI", allowUI);
        EXPECT_EQ(RunCommand(pd, "Standard", s), kTarvCommandFailed);
    }
    EXPECT_EQ(Entry<C::NewProc>("TarvViewUserInterface", C::kNew)(Atom("NoSuchCommand")), nullptr);
    // Counts the commands still alive: the failed runs destroyed theirs, and the unknown name
    // created none.
    EXPECT_EQ(tarv::host::view::LiveCommands(), 0u);
}

} // namespace

namespace {

using tarv::host::ui::ItemRef;
namespace A = TarvUiActiveDoc;

// The permission to change the security goes to the owner: a document opened with the user
// password has it only once the owner password is typed; an unencrypted one always.
TEST_F(DocSecurity, ChangingSecurityIsTheOwnersAndTheOwnerCheckAsksThePassword) {
    namespace ui = tarv::host::ui;
    const std::string theirs = tmp / "owned.pdf";
    ASSERT_EQ(Shell("qpdf --encrypt user-1 owner-2 256 -- " + Fixture() + " " + theirs).status, 0);
    auto grants = [](TarvPDDoc pd) {
        return Entry<A::GrantsPermissionProc>("TarvView", A::kGrantsPermission)(pd, 1, 9);
    };
    // Answers 1 once the document is held with the owner's rights, asking for the owner password
    // if it has to.
    auto owner = [](TarvPDDoc pd) {
        return Entry<A::CheckOwnerProc>("TarvViewUserInterface", A::kCheckOwner)(pd);
    };
    TarvPDDoc plain = Open(Fixture());
    // The two questions part here: an unencrypted document grants the change, yet the owner check
    // answers 0.
    EXPECT_EQ(grants(plain), 1);
    EXPECT_EQ(owner(plain), 0); // no password security: nothing to check

    // One answer for the opening and one for each of the first two owner checks, in this order.
    // The third check finds no answer left, so it has to succeed without a dialog.
    ui::SetScript(ui::Script().Dialog("Password").Type(Field(), "user-1").Press(Ok())
                      .Dialog("Owner Password").Type(Field(), "user-1").Press(Ok())
                      .Dialog("Owner Password").Type(Field(), "owner-2").Press(Ok()));
    TarvPDDoc pd = Open(theirs);
    ASSERT_TRUE(pd);
    // Opening with the user password does not grant the change. The same question is repeated
    // after the owner password and must then give 1.
    EXPECT_EQ(grants(pd), 0);
    EXPECT_EQ(owner(pd), 0); // the user password is not the owner's
    EXPECT_EQ(owner(pd), 1);
    EXPECT_EQ(grants(pd), 1);
    EXPECT_EQ(owner(pd), 1); // asked no more
    EXPECT_TRUE(ui::Failures().empty());

    // The owner password typed at the ordinary prompt gives the right at once, without a separate
    // owner check.
    ui::SetScript(ui::Script().Dialog("Password").Type(Field(), "owner-2").Press(Ok()));
    TarvPDDoc byOwner = Open(theirs);
    EXPECT_EQ(grants(byOwner), 1);
}

// The Password Security dialog over incomplete settings: its choices make the security, and
// Cancel marks the results aborted and changes nothing.
TEST_F(DocSecurity, ThePasswordSecurityDialogCompletesIncompleteSettings) {
    namespace ui = tarv::host::ui;
    TarvPDDoc pd = Open(Fixture());
    // Shared by the three runs and passed as a bare pointer, so unlike the settings it stays with
    // the test, which destroys it after the last run.
    TarvCab results = NewCab();
    // Settings that let the command ask (the command takes them).
    auto settings = [&] {
        TarvCab s = NewCab();
        PutBool(s, "SP_AllowUI", true);
        Entry<TarvCabEntry::PutPointerProc>("HxExtra", TarvCabEntry::kPutPointer)(
            s, "SP_HandlerResults", "HxCab", results, nullptr);
        return s;
    };
    auto aborted = [&] {
        return Entry<TarvCabEntry::GetBoolProc>("HxExtra", TarvCabEntry::kGetBool)(
            results, "SP_UserAborted", 0);
    };
    // Cancel must do two things: fail the command and leave SP_UserAborted in the results, where
    // the caller can tell it from other failures.
    ui::SetScript(ui::Script().Dialog("Password Security").Press(ItemRef::Cancel()));
    EXPECT_EQ(RunCommand(pd, "Standard", settings()), kTarvCommandFailed);
    EXPECT_EQ(aborted(), 1);

    // A permission word that is no number keeps the dialog's answer from counting.
    ui::SetScript(ui::Script().Dialog("Password Security")
                      .Select(ItemRef::Code("rev_"), "3")
                      .Type(ItemRef::Code("upw_"), "u-3")
                      .Type(ItemRef::Code("prm_"), "twelve")
                      .Press(Ok()));
    EXPECT_EQ(RunCommand(pd, "Standard", settings()), kTarvCommandFailed);

    // 1320 is 0x528, the permission word of the revision 5 row above, typed in decimal.
    ui::SetScript(ui::Script().Dialog("Password Security")
                      .Select(ItemRef::Code("rev_"), "5")
                      .Type(ItemRef::Code("upw_"), "u-5")
                      .Type(ItemRef::Code("opw_"), "o-5")
                      .Type(ItemRef::Code("prm_"), "1320")
                      .Tick(ItemRef::Code("meta"))
                      .Press(Ok()));
    ASSERT_EQ(RunCommand(pd, "Standard", settings()), kTarvCommandDone);
    Entry<TarvCabEntry::DestroyProc>("HxExtra", TarvCabEntry::kDestroy)(results);
    const std::string out = tmp / "dialog.pdf";
    Save(pd, out);
    const std::string shown = Shell("qpdf --password=u-5 --show-encryption " + out).out;
    EXPECT_NE(shown.find("R = 6"), std::string::npos) << shown;
    // 0x528 passes the mask 0xF3C unchanged, and with the high bits it becomes 0xFFFFF5E8, which
    // as a signed 32-bit number is -2584.
    EXPECT_NE(shown.find("P = -2584"), std::string::npos) << shown; // (0x528 & 0xF3C) | 0xFFFFF0C0
    EXPECT_EQ(Shell("qpdf --password=o-5 --check " + out).status, 0);
    // The typed user password must not appear as plain text in the saved file.
    EXPECT_EQ(ReadFile(out).find("u-5"), std::string::npos);
    EXPECT_TRUE(ui::Failures().empty());
}

} // namespace
