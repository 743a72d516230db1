// The new-password rule and the current-password checks: one note alert for a refusal, none
// for an answer of yes.
#include "HandlerTestSupport.h"

#include <QvkHandler/PasswordChecks.h>

#include <HxPKI/Providers/CredentialFile.h>
#include <HxPKI/Providers/PKCS11Provider.h>

#include <cstring>
#include <stdexcept>

using namespace handlertest;

namespace {

struct PasswordChecks : HandlerTest {};

// A digital-ID file whose password is "right one"; it counts what it was asked.
struct FileDouble : HxCrypt::ICredentialFile {
    HxCrypt::IBinaryFileAccessor* getAccessor() const override { return nullptr; }
    HxPKI::CredPosition credentialsBegin() override { return {}; }
    HxPKI::CredPosition credentialsEnd() override { return {}; }
    // The password comes in as a key, so the expected text is turned into one too before the two
    // are compared. The count goes up for wrong answers as well.
    bool login(const HxCrypt::CSecData& password) override {
        ++logins;
        const HxUtil::CText right("right one");
        return HxCrypt::SamePassword(password, HxCrypt::MakeP12PasswordKey(right));
    }
    bool isLoggedIn() const override { return false; }
    void logout() override {}
    // Answers false even for the right password. A checker that asked this method instead of
    // login() would therefore fail the test.
    bool checkPassword(const HxCrypt::CSecData&) override { return false; }
    void changePassword(const HxCrypt::CSecData&) override {}
    void setPasswordTimeout(int64_t) override {}
    int64_t getPasswordTimeout() override { return 0; }
    void getAttributeCerts(HxUtil::IOutputIterator<const HxCrypt::CAttrCert>&) override {}
    void startAddWorkflow(HxUtil::Workflow&) override {}
    int logins = 0;
};

// Reads its bytes as PDFText, which suits the ASCII texts passed here; the accented passwords
// below are built as UTF-8 instead.
CHxText T(const char* s) {
    return CHxText(s, TextEncoding::PDFText);
}

TEST_F(PasswordChecks, NewPasswordsNeedSixCharacters) {
    // The last password has six characters in nine bytes. Its literal is split because the letter
    // e after \xa9 would be taken as a further hex digit of the escape.
    struct Case {
        const char* password;
        bool accepted;
    } cases[] = {{"", false},
                 {"a", false},
                 {"abcde", false},
                 {"abcdef", true},
                 {"abcdefghijklmnop", true},
                 // Characters count, not bytes: five letters in eight UTF-8 bytes are too few.
                 {"\xc3\xa9t\xc3\xa9s\xc3\xa9", false},
                 {"\xc3\xa9t\xc3\xa9s\xc3\xa9"
                  "e",
                  true}};
    const QvkHandler::PasswordQualifier rule;
    CUIContext context;
    context.title = T("Change Password");
    for (const Case& c : cases) {
        ui::Script script;
        // An answer is scripted for refusals alone, so an accepted password has no alert to
        // expect.
        if (!c.accepted) script.Alert(Text("IDS_ErrPasswordInAdequate6")).Button(1);
        Script(script);
        // The list of alerts grows over the whole loop, so each case is measured against the count
        // just before it.
        const size_t before = ui::Alerts().size();
        // The lead byte 0xC3 marks the accented cases. Read as PDFText, the five letters would
        // count as eight characters and pass the rule, so these are built as UTF-8 with their
        // length in bytes.
        const CHxText password =
            c.password[0] == '\xc3'
                ? CHxText(c.password, static_cast<int32_t>(std::strlen(c.password)),
                          TextEncoding::Utf8)
                : T(c.password);
        EXPECT_EQ(rule(context, password), c.accepted) << c.password;
        // An ASSERT, because back() below must not be called on an empty list.
        ASSERT_EQ(ui::Alerts().size(), before + (c.accepted ? 0 : 1)) << c.password;
        if (!c.accepted) {
            EXPECT_EQ(ui::Alerts().back().message, Text("IDS_ErrPasswordInAdequate6"));
            EXPECT_EQ(ui::Alerts().back().title, "Change Password");
        }
    }
    EXPECT_EQ(Failures(), "");
}

TEST_F(PasswordChecks, AWrongCurrentPasswordGivesOneAlert) {
    FileDouble file;
    const QvkHandler::PasswordChecker<HxCrypt::ICredentialFile> check(&file);
    const CUIContext context;
    // One alert is scripted for the two checks that follow. The wrong password uses it up, and the
    // right one must leave the count at 1.
    Script(ui::Script().Alert(Text("IDS_ErrPasswordInvalid")).Button(1));
    EXPECT_FALSE(check(context, T("wrong one")));
    ASSERT_EQ(ui::Alerts().size(), 1u);
    EXPECT_EQ(ui::Alerts()[0].message, Text("IDS_ErrPasswordInvalid"));
    EXPECT_TRUE(check(context, T("right one")));
    EXPECT_EQ(ui::Alerts().size(), 1u);
    // One login for each check: a refusal is not retried, and a yes is not asked for twice.
    EXPECT_EQ(file.logins, 2);
    EXPECT_EQ(Failures(), "");
}

// A token whose PIN is "123456"; only its PIN verification is ever asked.
struct TokenDouble : PKCS11::IToken {
    uint32_t GetLoginState() override { return 0; }
    uint32_t Logout() override { return 0; }
    uint32_t PrepareLogin(bool) override { return 0; }
    // There is no module to return a reference to, so the call throws, and a checker that strayed
    // here would fail the test.
    PKCS11::IModule& GetModule() override { throw std::logic_error("not asked"); }
    HxPKI::CredPosition CredentialsBegin() override { return {}; }
    HxPKI::CredPosition CredentialsEnd() override { return {}; }
    HxUtil::CText GetLabel() override { return {}; }
    HxUtil::CText GetManufacturerID() override { return {}; }
    HxUtil::CText GetModel() override { return {}; }
    HxUtil::CText GetSerialNumber() override { return {}; }
    CK_SLOT_ID GetSlotID() override { return 0; }
    bool IsWriteProtected() override { return false; }
    bool HasProtectedAuthPath() override { return false; }
    // A token gets the PIN as text, unlike the file double above, which gets a derived key. The
    // same checker template has to serve both.
    bool CheckPassword(const HxUtil::IConstText& pin) override {
        ++asked;
        return std::string(HxUtil::ToString(pin).c_str()) == "123456";
    }
    void ChangePassword(const HxUtil::IConstText&) override {}
    void AddWorkflowSteps(HxUtil::StepSink&) override {}
    int asked = 0;
};

TEST_F(PasswordChecks, TokensAnswerThroughTheirOwnVerification) {
    TokenDouble token;
    const QvkHandler::PasswordChecker<PKCS11::IToken> check(&token);
    Script(ui::Script().Alert(Text("IDS_ErrPasswordInvalid")).Button(1));
    // The right PIN goes first, so the empty list shows that the scripted alert is still unused.
    // The wrong PIN then raises it, and the token has been asked twice in all.
    EXPECT_TRUE(check(CUIContext(), T("123456")));
    EXPECT_TRUE(ui::Alerts().empty());
    EXPECT_FALSE(check(CUIContext(), T("654321")));
    EXPECT_EQ(ui::Alerts().size(), 1u);
    EXPECT_EQ(token.asked, 2);
}

} // namespace
