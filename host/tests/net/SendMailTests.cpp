// "SendMail" entry 5 of the stand-in host: mails kept as numbered JSON records (read back with
// python3's json) with a copy of their attachment, the fields of the mail cabinet, the error a
// run sets put into the cabinet before the entry raises, and a failing entry.
#include "TestFiles.h"
#include "TextHostTest.h"
#include "cab/Cabinets.h"
#include "net/MailService.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvSendMailHFT.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace tarv::host;
using textdate::Entry;
using textdate::RaisedBy;

// Each test starts from a new cabinet holding to, subject, message and silent, changes a field or
// a switch of the mail service, and calls the entry with the cabinet's handle. Success shows as
// the answer 1, the service's list of mails and the files in its folder. Failure shows as a raised
// code. The fixture owns the cabinet, which has to stay alive through every Send.
class SendMail : public textdate::FramedHost {
protected:
    void SetUp() override {
        FramedHost::SetUp();
        dir = std::filesystem::path(::testing::TempDir()).lexically_normal().string();
        mail = cab::NewCab();
        PutText("to", "ann@example.org");
        PutText("subject", "Your \"contact\" data");
        PutText("message", "Line one\nline two");
        cab::Value silent;
        silent.type = kTarvCabBool;
        silent.i = 1;
        cab::Put(*mail, "silent", silent);
    }
    void TearDown() override {
        // The cabinet goes before the base tear-down, the reverse of SetUp, which makes it once
        // the base is ready.
        cab::DestroyCab(mail, true);
        FramedHost::TearDown();
    }
    void PutText(const char* key, const std::string& utf8) {
        cab::Value v;
        v.type = kTarvCabText;
        // The UTF-8 text becomes a host text stored in the cabinet; this helper does not free it.
        v.text = text::NewText(text::FromUTF8(utf8));
        cab::Put(*mail, key, v);
    }
    int32_t Send() { return Entry<TarvSendMail::SendMailProc>("SendMail", 5)(cab::Handle(mail)); }

    std::string dir;
    cab::Cab* mail = nullptr;
};

TEST_F(SendMail, MailsAreKeptAsNumberedRecordsWithTheirAttachments) {
    const std::string folder = dir + "/mails";
    std::filesystem::create_directories(folder);
    tarv::testing::WriteFile(dir + "/report.fdf", "%FDF-1.2 attached");
    net::SetMailFolder(folder);
    // The first mail has no attachment and the second has one, so both kinds of record are written
    // and the copy carries the number 2 in its name.
    EXPECT_EQ(Send(), 1);
    PutText("attachment", dir + "/report.fdf");
    EXPECT_EQ(Send(), 1);
    ASSERT_EQ(net::MailsSent().size(), 2u);
    EXPECT_EQ(net::MailsSent()[1].kept, folder + "/mail-2-report.fdf");
    EXPECT_EQ(tarv::testing::ReadFile(folder + "/mail-2-report.fdf"), "%FDF-1.2 attached");
    auto r = tarv::testing::Shell(
        "/usr/bin/python3 -c 'import json, sys\n"
        "for n in (1, 2):\n"
        "    m = json.load(open(sys.argv[1] + \"/mail-%d.json\" % n))\n"
        "    print(m[\"to\"], m[\"subject\"], repr(m[\"message\"]), m[\"silent\"], m[\"attachment\"])' '" +
        folder + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    // A real JSON reader gets the quotes and the line break back, so they were escaped. True shows
    // that silent is a JSON boolean, and the first line ends in a space because its attachment is
    // empty.
    EXPECT_EQ(r.out, "ann@example.org Your \"contact\" data 'Line one\\nline two' True \n"
                     "ann@example.org Your \"contact\" data 'Line one\\nline two' True " +
                         folder + "/mail-2-report.fdf\n");
}

TEST_F(SendMail, ARunsMailErrorGoesIntoTheCabinetAndTheEntryRaises) {
    net::SetMailError("the mail server is away");
    EXPECT_EQ(RaisedBy([&] { Send(); }), kTarvSendMailErrFailed);
    cab::Entry* e = cab::Find(*mail, "error");
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->value.type, kTarvCabText);
    EXPECT_EQ(text::ToUTF8(text::Units(e->value.text)), "the mail server is away");
    EXPECT_TRUE(net::MailsSent().empty());
    net::SetMailError("");
    // The failing entry raises the very code given to it, not the mail's own error code.
    Host::Get().FailEntry("SendMail", 5, 0x40000001);
    EXPECT_EQ(RaisedBy([&] { Send(); }), 0x40000001u);
}

TEST_F(SendMail, AnAttachmentThatCannotBeCopiedFailsTheMail) {
    net::SetMailFolder(dir);
    // The folder exists but the source file does not, so the copy is what fails.
    PutText("attachment", dir + "/missing.fdf");
    EXPECT_EQ(RaisedBy([&] { Send(); }), kTarvSendMailErrFailed);
    EXPECT_EQ(RaisedBy([&] { Entry<TarvSendMail::SendMailProc>("SendMail", 5)(nullptr); }),
              kTarvCabErrParameter);
}

} // namespace
