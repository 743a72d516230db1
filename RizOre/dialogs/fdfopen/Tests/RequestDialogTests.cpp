// The certificate-request, mail and export-options dialogs under the scripted user: which OK
// passes (name and e-mail, the certificate carrying the name), fields cut at their lengths,
// e-mail delivery without the host's mail table, Cancel after a refused OK leaving every
// member as set.
#include "FDFOpen/FDFOpenDialogs.h"
#include "FDFOpen/RequestDialogs.h"

#include "HostAccess.h"
#include "HostTestCore.h"
#include "HostTestUser.h"
#include "SigTestSupport.h"
#include "StringTable.h"
#include "ToolkitSuites.h"

#include <RizOreDialogs/SigTexts.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace ui = tarv::host::ui;
using ui::ItemRef;

namespace {

// Looks the text up by its resource name, so the expected alerts and labels follow the string
// table instead of repeating its wording here.
std::string Str(const char* name) {
    return SigDialogUtf8(SigDialogString(name));
}

// A text without a value reads as an empty string, so a member that was never filled compares
// equal to "".
std::string Utf8(const CHxText& t) {
    return t.Text() ? sigtest::Utf8(t) : std::string();
}

// The picture shows "rad1" (send by e-mail) disabled.
bool MailDisabled(const std::string& svg) {
    // The attributes are matched as one run: data-disabled has to follow data-type directly, and
    // the quotes around rad1 are in their escaped form. A change in the order in which the picture
    // writes its attributes makes this answer false.
    return svg.find("data-id=\"&apos;rad1&apos;\" data-type=\"Rtk Radio Button Type\" "
                    "data-disabled") != std::string::npos;
}

class RequestDialog : public sigtest::SigTest {
protected:
    // The base set-up comes first, then the toolkit is reset so that no script or state of an
    // earlier test is left. The failure handler does nothing; the tests look at ui::Failures()
    // themselves.
    void SetUp() override {
        SigTest::SetUp();
        ResetToolkitSuites();
        ui::FailureHandler() = [](const std::string&) {};
        // Kept before the global table is touched, because the tests set its hft to null and
        // TearDown has to put the first state back.
        savedMail = gSendMailHFT;
        // When the host has no "SendMail" table the global stays as it was.
        if (auto* t = tarv::host::Host::Get().Find("SendMail")) gSendMailHFT.hft = t->Hft();
    }
    // Undoes SetUp in the opposite order, the base class last.
    void TearDown() override {
        gSendMailHFT = savedMail;
        ui::FailureHandler() = nullptr;
        ResetToolkitSuites();
        SigTest::TearDown();
    }
    std::string Slurp(const std::string& path) { return sigtest::ReadFile(path); }
    HostTable savedMail{};
};

// An e-mail address is needed in each case that closes; the name may be missing when the
// certificate goes along, as it carries the name. So the third row closes and the fourth, the same
// without the certificate, is refused.
TEST_F(RequestDialog, OKPassesWithAnEMailAndANameOrTheCertificate) {
    const std::string missing = Str("IDS_DataRequestInfo_WarningMissingFields");
    struct Case {
        const char* what;
        std::string name, email;
        bool include;
        // Tells whether OK closes the dialog; false means that the warning comes up instead.
        bool closes;
    } cases[] = {
        {"name and e-mail empty, certificate off", "", "", false, false},
        {"name and e-mail empty, certificate on", "", "", true, false},
        {"no name, e-mail, certificate on", "", "ann@example.org", true, true},
        {"no name, e-mail, certificate off", "", "ann@example.org", false, false},
        {"name and e-mail", "Ann Example", "ann@example.org", false, true},
        {"name without e-mail", "Ann Example", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRtkRequestInfo dialog;
        ui::Script s;
        s.Dialog("rtkDataRequestPrelim").Snapshot();
        s.Type(ItemRef::Code("naET"), c.name).Type(ItemRef::Code("emET"), c.email);
        if (c.include)
            s.Tick(ItemRef::Code("incC"));
        else
            s.Untick(ItemRef::Code("incC"));
        s.Press(ItemRef::Id(1));
        // A refused OK leaves the dialog open, so the script answers the warning and then presses
        // Cancel (item 2). Without that last press the modal run would have no scripted end.
        if (!c.closes) s.Alert(missing).Button(1).Press(ItemRef::Id(2));
        ui::SetScript(std::move(s));
        EXPECT_EQ(RunRtkRequestInfoDialog(dialog), c.closes);
        // The message is built when the expectation fails, and then the list has a first element,
        // so front() is not called on an empty list.
        EXPECT_TRUE(ui::Failures().empty()) << ui::Failures().front();
        // Answers left over mean that the dialog closed before it asked for them, for example when
        // OK passed although the warning was expected.
        EXPECT_TRUE(ui::UnusedAnswers().empty());
        // The members are compared for the rows that close, since a cancelled run does not write
        // them.
        if (c.closes) {
            EXPECT_EQ(Utf8(dialog.name), c.name);
            EXPECT_EQ(Utf8(dialog.email), c.email);
            EXPECT_EQ(dialog.includeCertificate, c.include ? 1u : 0u);
        }
    }
}

// Each member starts with a value that differs from what the script enters, so a member written by
// the refused OK would show. For example saveFlag starts as 0 while "rad2" is ticked, which would
// make it 1.
TEST_F(RequestDialog, CancelAfterARefusedOKLeavesTheMembers) {
    CRtkRequestInfo dialog;
    dialog.name = CHxText("Caller Name", TextEncoding::Viewer8Bit);
    dialog.email = CHxText("caller@example.org", TextEncoding::Viewer8Bit);
    dialog.contactInfo = CHxText("Room 7", TextEncoding::Viewer8Bit);
    dialog.includeCertificate = 1;
    dialog.saveFlag = 0;
    ui::SetScript(ui::Script()
                      .Dialog("rtkDataRequestPrelim")
                      .Type(ItemRef::Code("naET"), "")
                      .Type(ItemRef::Code("emET"), "")
                      .Type(ItemRef::Code("info"), "changed")
                      .Untick(ItemRef::Code("incC"))
                      .Tick(ItemRef::Code("rad2"))
                      .Press(ItemRef::Id(1))
                      .Alert(Str("IDS_DataRequestInfo_WarningMissingFields"))
                      .Button(1)
                      .Press(ItemRef::Id(2)));
    EXPECT_FALSE(RunRtkRequestInfoDialog(dialog));
    EXPECT_TRUE(ui::Failures().empty());
    EXPECT_EQ(Utf8(dialog.name), "Caller Name");
    EXPECT_EQ(Utf8(dialog.email), "caller@example.org");
    EXPECT_EQ(Utf8(dialog.contactInfo), "Room 7");
    EXPECT_EQ(dialog.includeCertificate, 1u);
    EXPECT_EQ(dialog.saveFlag, 0u);
}

TEST_F(RequestDialog, FieldsAreCutAtTheirLengths) {
    // Both texts are longer than their fields: 300 units against 256 for the name and the subject,
    // 2100 against 2048 for the mail body.
    const std::string name(300, 'n'), body(2100, 'b');
    CRtkRequestInfo info;
    ui::SetScript(ui::Script()
                      .Dialog("rtkDataRequestPrelim")
                      .Type(ItemRef::Code("naET"), name)
                      .Type(ItemRef::Code("emET"), "ann@example.org")
                      .Press(ItemRef::Id(1)));
    ASSERT_TRUE(RunRtkRequestInfoDialog(info));
    EXPECT_EQ(Utf8(info.name), std::string(256, 'n'));

    // The second dialog takes the same 300 units as its subject, so one string checks the limit in
    // both dialogs.
    CRtkDataRequest mail;
    mail.recipient = CHxText("to@example.org", TextEncoding::Viewer8Bit);
    ui::SetScript(ui::Script()
                      .Dialog("rtkDataRequest")
                      .Type(ItemRef::Code("subj"), name)
                      .Type(ItemRef::Code("body"), body)
                      .Press(ItemRef::Id(1)));
    ASSERT_TRUE(RunRtkDataRequestDialog(mail));
    // The recipient was set before the run and is not typed, so OK has to hand it back as it was.
    EXPECT_EQ(Utf8(mail.recipient), "to@example.org");
    EXPECT_EQ(Utf8(mail.subject), std::string(256, 'n'));
    EXPECT_EQ(Utf8(mail.body), std::string(2048, 'b'));
    EXPECT_TRUE(ui::Failures().empty());
}

// The caller asks for e-mail with saveFlag 0. With the table that choice stays; without it the
// dialog answers saveFlag 1 and "rad1" is disabled.
TEST_F(RequestDialog, WithoutTheMailTableTheRequestIsSaved) {
    struct Case {
        const char* what;
        bool mail;
        bool saveOn, mailEnabled;
    } cases[] = {
        {"with the mail table, e-mail asked", true, false, true},
        {"without it, e-mail asked", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copied for each row, since the row may clear the table and the next one needs it again.
        HostTable mail = gSendMailHFT;
        if (!c.mail) gSendMailHFT.hft = nullptr;
        CRtkRequestInfo dialog;
        // Name and address are set here so that OK passes without any typing.
        dialog.email = CHxText("ann@example.org", TextEncoding::Viewer8Bit);
        dialog.name = CHxText("Ann", TextEncoding::Viewer8Bit);
        dialog.saveFlag = 0;
        // The script writes the label of "rad1" into this file, which is read after the run.
        const std::string shown = Path("rad1.txt");
        ui::SetScript(ui::Script()
                          .Dialog("rtkDataRequestPrelim")
                          .Snapshot()
                          .Dump(ItemRef::Code("rad1"), shown)
                          .Press(ItemRef::Id(1)));
        // Pictures of earlier runs stay in the list, so the count before the run is the index of
        // the first picture this run takes: with 1 picture there, the new one is at index 1.
        const size_t shots = ui::Snapshots().size();
        EXPECT_TRUE(RunRtkRequestInfoDialog(dialog));
        // Put back before the ASSERT below, which leaves the test function at once when it fails.
        gSendMailHFT = mail;
        ASSERT_GT(ui::Snapshots().size(), shots);
        const std::string& svg = ui::Snapshots()[shots].svg;
        EXPECT_EQ(dialog.saveFlag, c.saveOn ? 1u : 0u);
        EXPECT_EQ(MailDisabled(svg), !c.mailEnabled);
        if (!c.mail) {
            // Without the table the option's label is replaced by the text saying that e-mail is
            // not available.
            EXPECT_EQ(Slurp(shown), Str("IDS_DataRequestInfo_SendMailNotAvailable"));
        }
    }
}

} // namespace

namespace {

// Takes over the mail table handling of the base fixture; the name of its own groups the tests of
// the export options.
class ExportOptions : public RequestDialog {};

// Without the mail table e-mail cannot be chosen, whatever the caller asked; the sign option
// has its own layout.
TEST_F(ExportOptions, WithoutTheMailTableTheDataIsSaved) {
    struct Case {
        const char* what;
        bool mail, signShown;
        // The dialog resource that has to open: #20218 when the sign option is offered, #20217
        // when it is not. The script names it, so opening the other layout does not match.
        const char* dialog;
    } cases[] = {
        {"with mail, sign offered", true, true, "#20218"},
        {"without mail, sign offered", false, true, "#20218"},
        {"without mail, no sign option", false, false, "#20217"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostTable mail = gSendMailHFT;
        if (!c.mail) gSendMailHFT.hft = nullptr;
        CRtkFDFExportOptions dialog;
        dialog.typeText = CHxText("My contact", TextEncoding::Viewer8Bit);
        dialog.saveFlag = 0;
        dialog.signFlag = 0;
        dialog.signOptionShown = c.signShown ? 1 : 0;
        const std::string shown = Path("rad1.txt");
        ui::Script s;
        s.Dialog(c.dialog).Snapshot().Dump(ItemRef::Code("rad1"), shown);
        // The check box is ticked just where it is offered, which is why signFlag comes back as 1
        // in those rows and stays 0 in the last.
        if (c.signShown) s.Tick(ItemRef::Code("sign"));
        s.Press(ItemRef::Id(1));
        ui::SetScript(std::move(s));
        const size_t shots = ui::Snapshots().size();
        // The label that tells e-mail is not available fits its option.
        ui::SetLayoutCheck(true);
        EXPECT_TRUE(RunRtkFDFExportOptionsDialog(dialog));
        // Switched off again at once, as the setting is not tied to one script and would also hold
        // for the Cancel run below.
        ui::SetLayoutCheck(false);
        gSendMailHFT = mail;
        EXPECT_TRUE(ui::Failures().empty()) << ui::Failures().front();
        ASSERT_GT(ui::Snapshots().size(), shots);
        const std::string& svg = ui::Snapshots()[shots].svg;
        EXPECT_EQ(MailDisabled(svg), !c.mail);
        // saveFlag goes in as 0 in each row, so a 1 can come only from the dialog's own change to
        // saving.
        EXPECT_EQ(dialog.saveFlag, c.mail ? 0u : 1u);
        EXPECT_EQ(dialog.signFlag, c.signShown ? 1u : 0u);
        if (!c.mail) {
            EXPECT_EQ(Slurp(shown), Str("IDS_DataRequestInfo_SendMailNotAvailable"));
        }
        // Cancel answers false.
        ui::SetScript(ui::Script().Dialog(c.dialog).Press(ItemRef::Id(2)));
        // Runs with the mail table back in place and the same object; here just the returned value
        // matters.
        EXPECT_FALSE(RunRtkFDFExportOptionsDialog(dialog));
    }
}

} // namespace
