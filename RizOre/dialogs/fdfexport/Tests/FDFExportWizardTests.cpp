// The FDF export wizard under the scripted user over an address book of openssl-made
// certificates (the directory tests' scripts): the FDF read back through qpdf, the PKCS#7
// bundle and the certificate file judged by openssl, the mail through the host's mail
// service, the Save page's questions, the page sequences, and signing on the Sign page with
// the handler-choice dialog.
#include "Directory/DirectoryTestSupport.h"

#include "FDFExport/AddressBookExport.h"
#include "FDFExport/ChooseHandlerDialog.h"
#include "FDFExport/FDFExportWizard.h"
#include "FDFExportWizardImpl.h"

#include "AddressBook/BookTestSupport.h"
#include "CFDF.h"
#include "NzbImport.h"
#include "CUtil.h"
#include "HostAccess.h"
#include "HostTestCore.h"
#include "HostTestNet.h"
#include "HostTestUser.h"
#include "SigTestSupport.h"
#include "FdfQvkLines.h"
#include "ToolkitSuites.h"

#include <RizOre/Callbacks/ChooseSecurityHandler.h>
#include <RizOre/Callbacks/CSignCallbacks.h>
#include <RizOre/SigDict/FDFSigning.h>
#include <RizOre/State/SigLayerState.h>

#include "HostTestViewer.h"
#include "SecurityHandler.h"

#include <filesystem>
#include <sstream>
#include <regex>
#include <sys/stat.h>

namespace {

namespace ui = tarv::host::ui;
using sigtest::Quote;
using sigtest::ReadFile;
using sigtest::RunResult;
using sigtest::Shell;

const std::string kTitle = "Export Directory Server Settings";

std::string Hex(const std::string& bytes) {
    return sigtest::Hex(bytes);
}

// The book: a trusted root with a policy, its intermediate, Ann's two certificates (the
// second her encryption certificate), a self-signed certificate alone, a contact without
// certificates, a group of both contacts and an empty group.
constexpr const char* kBook =
    R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1, "policy": ["1.2.3.4"], "policyName": "Root Policy"},
       {"type": 1, "id": 1002, "cert": "int.der", "trust": 0, "usage": 1},
       {"type": 1, "id": 1003, "cert": "ann.der", "trust": 34, "usage": 1, "contact": 2001, "policy": ["1.2.3.4", ""]},
       {"type": 1, "id": 1004, "cert": "bob.der", "trust": 32, "usage": 1, "contact": 2001},
       {"type": 1, "id": 1005, "cert": "self.der", "trust": 32, "usage": 1},
       {"type": 2, "id": 2001, "name": "Ann Able", "email": "ann.able@example.org", "certs": [1003, 1004], "encrypt": 1004},
       {"type": 2, "id": 2002, "name": "No Certs", "email": "nc@example.org"},
       {"type": 3, "id": 3001, "name": "Friends", "members": [2001, 2002]},
       {"type": 3, "id": 3002, "name": "Empty", "members": []})";

// Fixture for scripted runs of the wizard. A test gives Run the address book ids and a script of
// dialog steps, then checks the collected script failures and the files, mails or preferences that
// the run left behind.
class FDFExportTest : public DirectoryTest {
protected:
    void SetUp() override {
        DirectoryTest::SetUp();
        ResetToolkitSuites(); // the suites of this test's host
        // Failures are collected one per line, so a test can require an empty string or look for
        // an expected message. The handler captures this fixture, which is why TearDown clears it.
        ui::FailureHandler() = [this](const std::string& f) { failures += f + "\n"; };
        StartPKI();
        WriteBook(kBook);
        InstallHandlerChoiceDialog();
        // The mail table is saved before it is replaced, because one test sets the handle to null
        // and TearDown must put the earlier state back.
        savedMail = gSendMailHFT;
        if (auto* t = tarv::host::Host::Get().Find("SendMail")) gSendMailHFT.hft = t->Hft();
        // With both name and e-mail filled in, the Identity page stays out of the sequence, so the
        // scripts count their steps without it unless a test changes the identity.
        SetIdentity("Tess Sender", "tess@example.org");
    }
    void TearDown() override {
        gSendMailHFT = savedMail;
        tarv::host::net::SetMailFolder("");
        tarv::host::net::SetMailError("");
        // Dropped before the fixture goes away, since the lambda holds a pointer to it.
        ui::FailureHandler() = nullptr;
        ResetToolkitSuites();
        DirectoryTest::TearDown();
    }
    // Items 1 and 3 are the name and the e-mail, the same two that ExportFDF writes into the file
    // as the sender.
    static void SetIdentity(const char* name, const char* mail) {
        CUtil::SetIdentity(1, CHxText(name, TextEncoding::Viewer8Bit), false);
        CUtil::SetIdentity(3, CHxText(mail, TextEncoding::Viewer8Bit), false);
    }
    void Run(const std::vector<int32_t>& ids, const std::string& script) {
        // Cleared per run, so a test with several runs judges each one by itself.
        failures.clear();
        // The script must be in place before the call, because the wizard runs modally and returns
        // only when it has been closed.
        ui::SetScript(ui::ParseScript(script));
        RunAddressBookFDFExport(CUIContext(), ids);
    }
    // The FDF's Qvk dictionary: one JSON line per Import item, then the rest.
    std::vector<std::string> Qvk(const std::string& path) { return FdfQvkLines(path); }
    // Binary strings appear in the Qvk lines as "hex:" followed by hex digits, so a certificate is
    // compared in that form.
    std::string HexOf(const std::string& name) { return "hex:" + Hex(Der(name)); }
    // Looks among the folder's direct entries for a name that starts with the prefix WriteBeside
    // gives its private folder. The two prefixes have to stay the same, or this check would pass
    // without testing anything.
    bool Leftovers(const std::string& folder) {
        for (auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().filename().string().rfind(".qvkline-export-", 0) == 0) return true;
        return false;
    }

    std::string failures;
    HostTable savedMail;
};

// Next(2) yields two press lines. Next(0) yields an empty string, which the cancel test uses to
// stay on the first page.
std::string Next(int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += "  press 'wzNX'\n";
    return s;
}

TEST_F(FDFExportTest, AnFdfOfAGroupAContactAndACertificate) {
    const std::string out = Path("out.fdf");
    // Options, Sign, Save (its Browse asks at once), Finish.
    Run({3001, 2001, 1005}, "dialog \"" + kTitle + "\"\n  dump 'vers' \"" + Path("vers.txt") + "\"\n" +
                                Next(4) + "file \"save\"\n  choose \"" + out + "\"\n");
    // An empty string means that the script ran without a step being reported as failed.
    EXPECT_EQ(failures, "");
    // A 2048-bit certificate among them: version 6.
    EXPECT_EQ(ReadFile(Path("vers.txt")), "Requires Tarvix 6 or later.");
    // The selection names Ann twice, directly and through the group Friends, so this also tests
    // that duplicates are merged.
    const std::vector<std::string> qvk = Qvk(out);
    // Four lines: Ann, No Certs, the self-signed certificate, and last the dictionary with the
    // sender's data.
    ASSERT_EQ(qvk.size(), 4u) << testing::PrintToString(qvk);
    // The group's members each once, with the group's name; Ann's encryption certificate first
    // and only the first of each chain carrying its trust.
    const std::string& ann = qvk[0];
    EXPECT_NE(ann.find("\"cn\": \"Ann Able\""), std::string::npos) << ann;
    EXPECT_NE(ann.find("\"Contact\": \"Ann Able\""), std::string::npos) << ann;
    EXPECT_NE(ann.find("\"EMail\": \"ann.able@example.org\""), std::string::npos) << ann;
    EXPECT_NE(ann.find("\"Group\": \"Friends\""), std::string::npos) << ann;
    // The book's record 1004 uses bob.der and is Ann's encryption certificate, so bob's bytes come
    // first under her name.
    EXPECT_NE(ann.find("\"Certs\": [\"" + HexOf("bob") + "\""), std::string::npos) << ann;
    // Bob's 32 and Ann's 34 come from the book. The other four entries are 0, although the root
    // has trust 96 in the book, so the sender's trust in issuers is not passed on.
    EXPECT_NE(ann.find("\"Trust\": [32, 34, 0, 0, 0, 0]"), std::string::npos) << ann;
    EXPECT_NE(ann.find("\"PolicyOID\": [\"1.2.3.4\"]"), std::string::npos) << ann;
    // In the book this name stands on the root's record alone, so it has to be fetched from there
    // for Ann's entry.
    EXPECT_NE(ann.find("\"PolicyUFName\": \"Root Policy\""), std::string::npos) << ann;
    EXPECT_NE(qvk[1].find("\"cn\": \"No Certs\""), std::string::npos) << qvk[1];
    EXPECT_NE(qvk[1].find("\"Group\": \"Friends\""), std::string::npos) << qvk[1];
    // A contact without certificates is still exported, with an empty array and no Trust entry.
    EXPECT_NE(qvk[1].find("\"Certs\": []"), std::string::npos) << qvk[1];
    EXPECT_EQ(qvk[1].find("Trust"), std::string::npos) << qvk[1];
    // The certificate 1005 belongs to no contact, so its entry carries no name.
    EXPECT_EQ(qvk[2].find("\"cn\""), std::string::npos) << qvk[2];
    EXPECT_NE(qvk[2].find("\"Certs\": [\"" + HexOf("self") + "\"]"), std::string::npos) << qvk[2];
    EXPECT_NE(qvk[2].find("\"Trust\": [32]"), std::string::npos) << qvk[2];
    EXPECT_NE(qvk[3].find("\"Name\": \"Tess Sender\""), std::string::npos) << qvk[3];
    EXPECT_NE(qvk[3].find("\"EMail\": \"tess@example.org\""), std::string::npos) << qvk[3];
    // The packet ID is checked by its prefix alone, as the remainder is not fixed by the test.
    EXPECT_NE(qvk[3].find("qvkline:certExport:"), std::string::npos) << qvk[3];
    EXPECT_NE(qvk[3].find("\"Sig\": false"), std::string::npos) << qvk[3];
    EXPECT_FALSE(Leftovers(Path("")));

    // The contact import reads the same contacts back.
    {
        CFDF fdf;
        fdf.OpenFDF(CHxPathName(out.c_str(), true));
        ImportContacts read;
        ImportFDFContacts(fdf.GetImports(), true, read);
        // Three contacts, not four, because the sender's dictionary is not an import item.
        ASSERT_EQ(read.size(), 3u);
        EXPECT_EQ(sigtest::Utf8(*read[0]->GetName()), "Ann Able");
        EXPECT_EQ(sigtest::Utf8(*read[0]->GetEmail()), "ann.able@example.org");
        EXPECT_EQ(sigtest::Utf8(*read[0]->GetGroup()), "Friends");
        // Six certificates match the six trust values checked above, one value for each position.
        ASSERT_EQ(read[0]->GetCertificateCount(), 6);
        EXPECT_EQ(booktest::Bytes(read[0]->GetCertificate(0)), Der("bob"));
        EXPECT_EQ(read[0]->GetTrust(0), 32);
        EXPECT_EQ(read[0]->GetTrust(1), 34);
        EXPECT_EQ(sigtest::Utf8(*read[1]->GetName()), "No Certs");
        EXPECT_EQ(read[1]->GetCertificateCount(), 0);
        EXPECT_EQ(read[2]->GetCertificateCount(), 1);
        EXPECT_EQ(booktest::Bytes(read[2]->GetCertificate(0)), Der("self"));
    }

    // Every certificate of the file is a certificate openssl reads.
    std::smatch m;
    // The search runs over Ann's line and shortens the remaining text after each match, so each
    // hex string is visited once.
    std::string rest = ann;
    int read = 0;
    for (std::regex hex("\"hex:([0-9a-f]+)\""); std::regex_search(rest, m, hex); rest = m.suffix()) {
        std::string bytes;
        // Two hex digits make one byte: "30" gives 0x30.
        for (size_t i = 0; i + 1 < m[1].str().size(); i += 2)
            bytes += static_cast<char>(std::stoi(m[1].str().substr(i, 2), nullptr, 16));
        // Shorter binary strings share the "hex:" form, so length is used to tell the certificates
        // from them.
        if (bytes.size() < 200) continue; // not a certificate
        sigtest::WriteFile(Path("c.der"), bytes);
        EXPECT_EQ(Shell("openssl x509 -inform DER -noout -in " + Quote(Path("c.der"))).status, 0);
        ++read;
    }
    // Guards against a loop that matched nothing and so checked nothing; Ann's own two
    // certificates are the least to expect.
    EXPECT_GE(read, 2);
}

// Asks the address book's client directly, without showing the wizard, how many items and
// certificates a selection gives and which modes follow from that.
TEST_F(FDFExportTest, TheClientsAnswersByTheSelection) {
    CRizOreGlobal* global = GetRizOreGlobal();
    auto* book = dynamic_cast<CQvkAddressBook*>(global->GetAddressBook());
    ASSERT_NE(book, nullptr);
    struct Case {
        std::vector<int32_t> ids;
        // The two counts differ by kind: Ann alone is one item with two certificates, while Ann
        // plus her group is two items, because No Certs joins and Ann is not counted again.
        int32_t items, certificates;
        // True in the rows with exactly one certificate. Ann as a contact has two, so a single
        // certificate file is not offered for her.
        bool file;       // a certificate file is offered
        uint32_t version; // bob and self have 1024-bit keys, ann 2048
    } cases[] = {
        {{1005}, 1, 1, true, 5},
        {{1004}, 1, 1, true, 5},
        {{1003}, 1, 1, true, 6},
        {{2001}, 1, 2, false, 6},
        {{2002}, 1, 0, false, 5},
        {{3002}, 0, 0, false, 5},
        {{2001, 3001}, 2, 2, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.ids));
        myFDFExportWizardClient client(*book, c.ids);
        EXPECT_EQ(client.HasData(), c.items > 0);
        EXPECT_EQ(client.Data().NumKeys(), c.items);
        EXPECT_EQ(client.CertificateCount(), c.certificates);
        EXPECT_EQ(client.SupportsMode(kFDFExportCertificate), c.file);
        // The FDF file and the bundle are offered for each row, even for the empty group.
        EXPECT_TRUE(client.SupportsMode(kFDFExportFile) && client.SupportsMode(kFDFExportBundle));
        // Without items the required version is not asked for, so the version in the empty group's
        // row is not compared.
        if (c.items) {
            EXPECT_EQ(client.GetRequiredVersion(), c.version);
        }
        // An address book export carries no request, and asking for its data has to throw instead
        // of returning an empty cabinet.
        EXPECT_THROW(client.GetRequestData(), HxUtil::CErr);
    }
    // An id that is not in the book is rejected by the constructor, before any question can be
    // asked.
    EXPECT_THROW(myFDFExportWizardClient(*book, {4711}), general_error);
    // Pairs with GetAddressBook above; the clients that refer to the book are gone by now.
    global->ReleaseAddressBook();
}

// The bundle and the certificate file leave out the Sign page, so three presses run through
// Options, Save and Finish, where an FDF takes four.
TEST_F(FDFExportTest, ABundleACertificateFileAndNothingWhenCancelled) {
    // The bundle lists the certificate and has no signer.
    Run({1005}, "dialog \"" + kTitle + "\"\n  tick 'fCMS'\n" + Next(3) + "file \"save\"\n  choose \"" +
                    Path("b.p7c") + "\"\n");
    EXPECT_EQ(failures, "");
    RunResult listed = Shell("openssl pkcs7 -inform DER -print_certs -noout -in " + Quote(Path("b.p7c")));
    EXPECT_EQ(listed.status, 0) << listed.out;
    // The text is part of the certificate's printed subject or issuer, which shows that the bundle
    // holds the selected certificate.
    EXPECT_NE(listed.out.find("Self Signed"), std::string::npos) << listed.out;
    RunResult printed = Shell("openssl pkcs7 -inform DER -print -noout -in " + Quote(Path("b.p7c")));
    // openssl prints <EMPTY> for a signer list without entries, so the bundle carries certificates
    // but no signature.
    EXPECT_NE(printed.out.find("signer_info:\n      <EMPTY>"), std::string::npos) << printed.out;

    // The certificate file is openssl's DER; a name given without its extension gets it.
    Run({1005}, "dialog \"" + kTitle + "\"\n  tick 'fCER'\n" + Next(3) + "file \"save\"\n  choose \"" +
                    Path("one") + "\"\n");
    EXPECT_EQ(failures, "");
    // The reference is made by openssl from the PEM form and compared byte for byte. The script
    // chose "one", so finding one.cer also shows that WithExtension added the ending.
    EXPECT_EQ(Shell("openssl x509 -in " + Quote(Pem("self")) + " -outform DER -out " +
                    Quote(Path("ref.cer")) + " && cmp " + Quote(Path("one.cer")) + " " +
                    Quote(Path("ref.cer")))
                  .status,
              0);

    // Two certificates offer no certificate file.
    Run({2001}, "dialog \"" + kTitle + "\"\n  tick 'fCER'\n");
    // Here the failure is the expected outcome: the script cannot tick an item that the Options
    // page hides.
    EXPECT_NE(failures.find("is hidden"), std::string::npos) << failures;

    // Cancel on any page writes nothing.
    for (int pages : {0, 1, 2, 3}) {
        // The counts 0 to 3 stop on Options, Sign, Save and Finish in turn.
        SCOPED_TRACE(pages);
        const std::string out = Path("cancel" + std::to_string(pages) + ".fdf");
        // The file dialog is scripted from two presses on, because the Save page opens it as soon
        // as it is shown.
        Run({2001}, "dialog \"" + kTitle + "\"\n" + Next(pages) + "  press 'wzCN'\n" +
                        (pages >= 2 ? "file \"save\"\n  choose \"" + out + "\"\n" : ""));
        EXPECT_EQ(failures, "");
        // For the last two counts a path had already been chosen, and still no file may appear.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    EXPECT_FALSE(Leftovers(Path("")));
}

TEST_F(FDFExportTest, TheSavePageAsksAboutAMissingFolderAndAnExistingFile) {
    const std::string out = Path("there.fdf");
    // The known content shows later whether the file was touched.
    sigtest::WriteFile(out, "old");
    // A missing folder keeps the page; "No" to replacing keeps it too; then Cancel.
    Run({2002}, "dialog \"" + kTitle + "\"\n" + Next(2) + "  type 'path' \"" + Path("nowhere/x.fdf") +
                    "\"\n  press 'wzNX'\n  type 'path' \"" + out +
                    "\"\n  press 'wzNX'\n  press 'wzCN'\n"
                    "file \"save\"\n  cancel\n"
                    "alert \"does not exist\"\n  press 1\n"
                    "alert \"already exists\"\n  press 2\n");
    EXPECT_EQ(failures, "");
    // The page was left by Cancel after answering "No", so the old content must still be there.
    EXPECT_EQ(ReadFile(out), "old");
    // "Yes" replaces it, through a file beside it.
    Run({2002}, "dialog \"" + kTitle + "\"\n" + Next(2) + "  type 'path' \"" + out + "\"\n" + Next(2) +
                    "file \"save\"\n  cancel\n"
                    "alert \"already exists\"\n  press 1\n");
    EXPECT_EQ(failures, "");
    // The first eight characters are the FDF header, which proves that the old text was replaced.
    EXPECT_EQ(ReadFile(out).compare(0, 8, "%FDF-1.2"), 0);
    EXPECT_FALSE(Leftovers(Path("")));
}

TEST_F(FDFExportTest, MailWithItsRecordTheErrorTextAndWithoutTheService) {
    const std::string folder = Path("mails");
    std::filesystem::create_directory(folder);
    tarv::host::net::SetMailFolder(folder);
    // The slash, colon and space in the name test how the attachment's file name is cleaned.
    SetIdentity("A/B: C", "abc@example.org");
    // Two presses lead from Options over Sign to the Email page, and two more pass Finish. The
    // later runs reuse this script.
    const std::string mail = "dialog \"" + kTitle + "\"\n  tick 'mail'\n" + Next(2) +
                             "  type 'eTo_' \"bob@example.org\"\n" + Next(2);
    Run({2001}, mail);
    EXPECT_EQ(failures, "");
    // The list grows over the whole test, so the later counts are running totals.
    const auto& sent = tarv::host::net::MailsSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, "bob@example.org");
    // The subject keeps the name as typed; cleaning applies to the file name alone.
    EXPECT_NE(sent[0].subject.find("A/B: C"), std::string::npos) << sent[0].subject;
    // A 2048-bit certificate: version 6 in the message.
    EXPECT_NE(sent[0].message.find("Tarvix 6 or later"), std::string::npos) << sent[0].message;
    EXPECT_TRUE(sent[0].silent);
    const std::filesystem::path attachment(sent[0].attachment);
    // "Data" is the client's base name. The slash becomes one underscore, and the colon with its
    // space becomes another.
    EXPECT_EQ(attachment.filename().string(), "DataA_B_C.fdf");
    struct stat dir {};
    ASSERT_EQ(stat(attachment.parent_path().c_str(), &dir), 0);
    // Masking with 0777 drops the file type bits. The folder must be open to its owner and closed
    // to group and others.
    EXPECT_EQ(dir.st_mode & 0777, 0700u);
    RunResult opened = Shell("/usr/bin/python3 -c 'import pikepdf,sys; pikepdf.open(sys.argv[1])' " +
                             Quote(sent[0].attachment));
    EXPECT_EQ(opened.status, 0) << opened.out;
    // The attachment outlives the wizard because ExportFDF keeps it, so the test removes it with
    // its folder.
    std::filesystem::remove_all(attachment.parent_path());

    // A file chosen before turning to mail is not written.
    const std::string chosen = Path("chosen.fdf");
    // Three presses reach Finish with a path already chosen, and three steps back return to
    // Options, where mail is ticked.
    Run({2001}, "dialog \"" + kTitle + "\"\n" + Next(3) + "  press 'wzBK'\n  press 'wzBK'\n  press 'wzBK'\n" +
                    "  tick 'mail'\n" + Next(2) + "  type 'eTo_' \"bob@example.org\"\n" + Next(2) +
                    "file \"save\"\n  choose \"" + chosen + "\"\n");
    EXPECT_EQ(failures, "");
    // ExportFDF looks at the mode before the path, so mail writes its own attachment and leaves
    // the chosen name alone.
    EXPECT_FALSE(std::filesystem::exists(chosen));
    ASSERT_EQ(tarv::host::net::MailsSent().size(), 2u);
    std::filesystem::remove_all(std::filesystem::path(tarv::host::net::MailsSent()[1].attachment).parent_path());

    // The service's error text in IDS_ErrSendMail.
    tarv::host::net::SetMailError("no route to the mail server");
    Run({2001}, mail + "alert \"no route to the mail server\"\n  press 1\n");
    EXPECT_EQ(failures, "");
    // Still two, because a failed sending is not recorded as a mail.
    EXPECT_EQ(tarv::host::net::MailsSent().size(), 2u);
    tarv::host::net::SetMailError("");

    // Without the service: the notice once per Options page, mail disabled, a file instead.
    gSendMailHFT.hft = nullptr;
    Run({2001}, "dialog \"" + kTitle + "\"\n  tick 'mail'\nalert \"E-mail is not available\"\n  press 1\n");
    // After the notice the mail choice is disabled, so the script's attempt to tick it has to be
    // reported.
    EXPECT_NE(failures.find("is disabled"), std::string::npos) << failures;
    const std::string out = Path("instead.fdf");
    // Back on the Options page: no second notice.
    Run({2001}, "dialog \"" + kTitle + "\"\n" + Next(1) + "  press 'wzBK'\n" + Next(4) + "alert \"E-mail is not available\"\n  press 1\nfile \"save\"\n  choose \"" +
                    out + "\"\n");
    EXPECT_EQ(failures, "");
    // With mail unavailable the ordinary file export must still work from the same page.
    EXPECT_TRUE(std::filesystem::exists(out));
}

// A client whose answers the table sets.
class FixedClient : public IFDFExportWizardClient {
public:
    // Switches the Sign page on or off in the sequence test below.
    bool sign = true;
    bool bundles = true;
    CHxText GetWizardTitle() override { return CHxText("Fixed", TextEncoding::Viewer8Bit); }
    bool CanSign() override { return sign; }
    bool HasRequest() override { return false; }
    void RequestOperation() override {}
    CHxCab GetRequestData() override { return CHxCab(); }
    CHxText GetDataTypeNote() override { return CHxText("note", TextEncoding::Viewer8Bit); }
    CHxText GetContentsText() override { return CHxText("contents", TextEncoding::Viewer8Bit); }
    CHxText GetFileBaseName() override { return CHxText("Base", TextEncoding::Viewer8Bit); }
    CHxText GetSignReason() override { return CHxText("reason", TextEncoding::Viewer8Bit); }
    CHxText GetMessageParagraph() override {
        return CHxText("paragraph", TextEncoding::Viewer8Bit);
    }
    uint32_t GetRequiredVersion() override { return 7; }
    // An empty ID makes ExportFDF create one by itself.
    CHxText GetPacketID() override { return CHxText(); }
    // With bundles false the client accepts just the modes from kFDFExportFile upward, a rule that
    // depends on the numeric order of the mode constants.
    bool SupportsMode(int32_t mode) override { return bundles || mode >= kFDFExportFile; }
    void AddToFDF(CFDFEncoder&) override {}
    void AddCertificates(HxCrypt::CMSSignedData&) override {}
    void GetCertificateData(HxUtil::CMemBlob&) override {}
};

// Builds the wizard without running it and reads its page list as letters: O Options, I Identity,
// S Sign, E Email, V Save, F Finish.
TEST_F(FDFExportTest, ThePageSequenceByDestinationIdentityAndSigning) {
    struct Case {
        const char* name;
        const char* mail;
        bool canSign;
        // The choice is a handler of the Options page, called directly as a click would call it.
        // Null keeps the initial mode, an FDF file.
        void (FDFExport::OptionsPanel::*choose)();
        const char* pages;
    } cases[] = {
        {"Tess", "t@x.org", true, nullptr, "OSVF"},
        {"Tess", "t@x.org", false, nullptr, "OVF"},
        {"", "t@x.org", true, nullptr, "OISVF"},
        {"Tess", "", true, nullptr, "OISVF"},
        {"Tess", "t@x.org", true, &FDFExport::OptionsPanel::OnMail, "OSEF"},
        {"", "t@x.org", true, &FDFExport::OptionsPanel::OnMail, "OISEF"},
        {"", "", true, &FDFExport::OptionsPanel::OnCMS, "OVF"},
        {"", "", true, &FDFExport::OptionsPanel::OnCER, "OVF"},
        {"Tess", "t@x.org", false, &FDFExport::OptionsPanel::OnMail, "OEF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.mail + "|" + c.pages);
        // The identity has to be set before the wizard exists, because its constructor decides
        // once whether the Identity page is shown.
        CUtil::SetIdentity(1, CHxText(c.name, TextEncoding::Viewer8Bit), false);
        CUtil::SetIdentity(3, CHxText(c.mail, TextEncoding::Viewer8Bit), false);
        FixedClient client;
        client.sign = c.canSign;
        // Declared after the client and so destroyed before it; the wizard keeps a plain pointer
        // to the client.
        FDFExport::Wizard w(client);
        if (c.choose) (w.options.get()->*c.choose)();
        std::string pages;
        for (auto it = w.begin(); !(it == w.end()); ++it) {
            IRtkPluginPanel* p = *it;
            // A page that matches none of the first five pointers is counted as Finish.
            pages += p == w.options.get()    ? 'O'
                     : p == w.identity.get() ? 'I'
                     : p == w.sign.get()     ? 'S'
                     : p == w.email.get()    ? 'E'
                     : p == w.save.get()     ? 'V'
                                             : 'F';
        }
        // With an empty identity and signing possible, a file gives OISVF but a bundle gives OVF:
        // the Identity and Sign pages belong to the FDF modes.
        EXPECT_EQ(pages, c.pages);
        // Back to an FDF file: the identity and sign pages as the identity and client say.
        w.options->OnFDF();
        std::string back;
        for (auto it = w.begin(); !(it == w.end()); ++it)
            back += *it == w.identity.get() ? "I" : *it == w.sign.get() ? "S" : "";
        // For an empty name and a client that can sign the expected text is "IS"; for a full
        // identity and no signing it is empty.
        EXPECT_EQ(back, std::string(FDFExport::NeedsIdentity() ? "I" : "") + (c.canSign ? "S" : ""));
    }
}

// Leaving the Identity page with an empty field marks that field before it asks; "No" keeps
// the page with the mark.
TEST_F(FDFExportTest, TheIdentityPageMarksAnEmptyFieldBeforeItAsks) {
    // The empty e-mail brings up the Identity page and is the one field that should be marked.
    SetIdentity("Tess Sender", "");
    // The first press opens the Identity page and the second tries to leave it. Button 2 of the
    // alert answers "No", so the snapshot shows the page still open.
    Run({2002}, "dialog \"" + kTitle + "\"\n" + Next(2) + "  snapshot\n  press 'wzCN'\n" +
                    "alert \"at least your name\"\n  press 2\n");
    EXPECT_EQ(failures, "");
    ASSERT_FALSE(ui::Snapshots().empty());
    const std::string& svg = ui::Snapshots().back().svg;
    // Cuts out the tag that carries the item's id and looks for the mark inside it. "absent" is
    // kept apart from "plain", so a missing item cannot pass for an unmarked one.
    auto marked = [&](const char* id) {
        const size_t at = svg.find(std::string("data-id=\"&apos;") + id + "&apos;\"");
        if (at == std::string::npos) return std::string("absent");
        const std::string tag = svg.substr(at, svg.find('>', at) - at);
        return std::string(tag.find("data-marked=\"1\"") != std::string::npos ? "marked" : "plain");
    };
    EXPECT_EQ(marked("mail"), "marked");
    // The name was filled in, so the mark must not spread to it.
    EXPECT_EQ(marked("name"), "plain");
}

TEST_F(FDFExportTest, AClientWithoutFDFNeverSeesTheWizard) {
    class NoFDF : public FixedClient {
        bool SupportsMode(int32_t) override { return false; }
    } client;
    // With an empty script, a dialog that opened would find no steps for it. The exception has to
    // come from the mode check ahead of the wizard's construction.
    ui::SetScript(ui::Script());
    EXPECT_THROW(RunFDFExportWizard(CUIContext(), client), HxUtil::CErr);
    EXPECT_TRUE(ui::Failures().empty());
}

// Two sibling handlers that sign FDFs, registered as a sibling plug-in registers them.
class SigningExport : public FDFExportTest {
protected:
    // Runs the base set-up first and then resets the handler state, so that the two handlers
    // registered here are the ones the choice dialog offers.
    void SetUp() override {
        FDFExportTest::SetUp();
        ResetSecurityHandlerState();
        InstallCSignCallbacks();
        first_ = std::make_unique<sigtest::TestHandler>();
        second_ = std::make_unique<sigtest::TestHandler>();
        first_->uiName = "First Handler";
        second_->uiName = "Second Handler";
        // Signed in already: no signing dialog.
        for (sigtest::TestHandler* h : {first_.get(), second_.get()}) {
            h->opt.subFilter = "orvq.pkcs7.detached";
            h->opt.loginState = 0;
        }
        // Registration passes the address of each handler's record, so the handlers must live
        // until TearDown has unregistered them.
        ASSERT_TRUE(Entry<TarvRizOre::RegisterSecurityHandlerProc>(TarvRizOre::kRegisterSecurityHandler)(1, &first_->rec));
        ASSERT_TRUE(Entry<TarvRizOre::RegisterSecurityHandlerProc>(TarvRizOre::kRegisterSecurityHandler)(1, &second_->rec));
        tarv::host::sig::LookForHandlers();
    }
    void TearDown() override {
        // Both records are unregistered before the objects that contain them are destroyed.
        UnregisterSecurityHandler(&first_->rec);
        UnregisterSecurityHandler(&second_->rec);
        ResetSecurityHandlerState();
        second_.reset();
        first_.reset();
        FDFExportTest::TearDown();
    }
    std::unique_ptr<sigtest::TestHandler> first_, second_;

};

TEST_F(SigningExport, TheChoiceDialogListsBothFirstSelectedAndTheFdfIsSigned) {
    const std::string out = Path("signed.fdf"), rows = Path("rows.txt");
    // Options, Sign (sign: the choice, first selected, kept), Save, Finish.
    Run({2001}, "dialog \"" + kTitle + "\"\n" + Next(1) + "  press 'sign'\n" + Next(3) +
                    "dialog \"rtkChooseHandler\"\n  dump 'List' \"" + rows +
                    "\"\n  tick 'Chkb'\n  press 1\nfile \"save\"\n  choose \"" + out + "\"\n");
    // This also shows that the choice dialog appeared as scripted and accepted the tick and button
    // 1.
    EXPECT_EQ(failures, "");
    // The rows follow the order of registration, which makes the first handler the one selected
    // when nothing else is picked.
    EXPECT_EQ(ReadFile(rows), "0\tFirst Handler\n0\tSecond Handler\n");
    // Both test handlers go by the one name the test double answers.
    EXPECT_EQ(SigPrefAtom("Handlers:PrivKey", kTarvNullAtom), HostAtom("Test.Tarv"));
    // The preference is read back through the separate program as well, which shows that the
    // choice was stored in the profile and not just held in memory.
    RunResult kept = Shell("TARVIX_HOME=" + Quote(profile.string()) + " " + Quote(TARVIX_PROGRAM) +
                           " prefs get Security Handlers PrivKey 2>&1");
    EXPECT_NE(kept.out.find("Test.Tarv"), std::string::npos) << kept.out;
    // The list was accepted without selecting a row, so the first handler signs and the second is
    // not used.
    EXPECT_FALSE(first_->signs.empty());
    EXPECT_TRUE(second_->signs.empty());

    // openssl verifies the byte range; the FDF's signature validates.
    const std::string bytes = ReadFile(out);
    std::smatch m;
    // The four numbers are two pairs of offset and length: 0 and b for the part before the
    // signature value, c and d for the part after it.
    ASSERT_TRUE(std::regex_search(bytes, m, std::regex(R"(/ByteRange\s*\[\s*0 (\d+) (\d+) (\d+)\s*\])")));
    const size_t b = std::stoul(m[1]), c = std::stoul(m[2]), d = std::stoul(m[3]);
    // Joins the two signed parts and leaves out the gap between b and c, where the signature
    // itself stands.
    sigtest::WriteFile(Path("ranges.bin"), bytes.substr(0, b) + bytes.substr(c, d));
    // The gap holds the value between angle brackets, which are skipped. With b = 100 and c = 300,
    // the 198 characters from 101 to 298 are taken.
    sigtest::WriteFile(Path("value.der"), sigtest::DerElement(bytes.substr(b + 1, c - b - 2)));
    sigtest::WriteFile(Path("root.der"), first_->rootDer);
    // The root is converted because -CAfile reads PEM. -binary keeps openssl from changing line
    // ends in the content, and -purpose any lifts the check for an e-mail signing certificate.
    RunResult v = Shell("openssl x509 -inform DER -in " + Quote(Path("root.der")) + " -out " +
                        Quote(Path("root.pem")) + " && openssl cms -verify -binary -inform DER -in " +
                        Quote(Path("value.der")) + " -content " + Quote(Path("ranges.bin")) +
                        " -CAfile " + Quote(Path("root.pem")) + " -purpose any -out /dev/null 2>&1");
    EXPECT_EQ(v.status, 0) << v.out;
    CFDF fdf;
    fdf.OpenFDF(CHxPathName(out.c_str(), true));
    EXPECT_TRUE(fdf.HasSignature());
    fdf.ValidateFDFSignature(false);
    // The default of -1 makes a missing status fail the comparison.
    EXPECT_EQ(fdf.ValidationResults().GetInt("status", -1), 4);

    // The kept choice: the next export asks nothing (the name finds the newer of the two).
    const size_t signs = first_->auths.size() + second_->auths.size();
    // The script contains no choice dialog, so the run passes just when the stored choice is
    // applied without asking.
    Run({2001}, "dialog \"" + kTitle + "\"\n" + Next(1) + "  press 'sign'\n" + Next(3) +
                    "file \"save\"\n  choose \"" + Path("again.fdf") + "\"\n");
    EXPECT_EQ(failures, "");
    EXPECT_GT(first_->auths.size() + second_->auths.size(), signs);
}

TEST_F(SigningExport, UntickedStoresNothingAndCancelSignsNothing) {
    // Picks the second handler without ticking the box, then cancels the wizard after signing.
    Run({2001}, "dialog \"" + kTitle + "\"\n" + Next(1) + "  press 'sign'\n  press 'wzCN'\n" +
                    "dialog \"rtkChooseHandler\"\n  select 'List' \"Second Handler\"\n  press 1\n");
    EXPECT_EQ(failures, "");
    // Without the tick the choice applies to this one export and the preference stays unset.
    EXPECT_EQ(SigPrefAtom("Handlers:PrivKey", kTarvNullAtom), kTarvNullAtom);
    RunResult kept = Shell("TARVIX_HOME=" + Quote(profile.string()) + " " + Quote(TARVIX_PROGRAM) +
                           " prefs get Security Handlers PrivKey 2>&1");
    EXPECT_EQ(kept.out.find("Test.Tarv"), std::string::npos) << kept.out;
    // The choice signed (the value itself is made when the file is written).
    EXPECT_FALSE(second_->auths.empty());
    EXPECT_TRUE(first_->auths.empty());
    // Emptied so that the check after the next run sees that run alone.
    second_->auths.clear();
    // Button 2 cancels the choice of a handler but not the wizard, which goes on to write the
    // file.
    Run({2001}, "dialog \"" + kTitle + "\"\n" + Next(1) + "  press 'sign'\n" + Next(3) +
                    "dialog \"rtkChooseHandler\"\n  press 2\nfile \"save\"\n  choose \"" +
                    Path("unsigned.fdf") + "\"\n");
    EXPECT_EQ(failures, "");
    EXPECT_TRUE(first_->auths.empty() && second_->auths.empty());
    const std::vector<std::string> qvk = Qvk(Path("unsigned.fdf"));
    ASSERT_FALSE(qvk.empty());
    // The last line is the sender's dictionary, where Sig tells whether the file was signed.
    EXPECT_NE(qvk.back().find("\"Sig\": false"), std::string::npos) << qvk.back();
}

// A signature made under one name must not go out with another, so confirming the changed identity
// has to drop it.
TEST_F(SigningExport, AnIdentityChangedAfterSigningLeavesNoSignature) {
    // The empty name brings up the Identity page, which the script needs to go back to.
    SetIdentity("", "tess@example.org");
    const std::string out = Path("changed.fdf");
    // Options, Identity, Sign (signed), Back, Identity changed (confirmed), Sign, Save, Finish.
    Run({2001}, "dialog \"" + kTitle + "\"\n" + Next(1) + "  type 'name' \"Tess\"\n" + Next(1) +
                    "  press 'sign'\n  press 'wzBK'\n  type 'name' \"Someone Else\"\n" + Next(4) +
                    "dialog \"rtkChooseHandler\"\n  press 1\n"
                    "alert \"identity information has changed\"\n  press 1\n"
                    "file \"save\"\n  choose \"" + out + "\"\n");
    EXPECT_EQ(failures, "");
    const std::vector<std::string> qvk = Qvk(out);
    ASSERT_FALSE(qvk.empty());
    // The file is written unsigned, because the handler was not asked to sign again after the
    // change.
    EXPECT_NE(qvk.back().find("\"Sig\": false"), std::string::npos) << qvk.back();
    // The new name is in the file, since ExportFDF reads the identity when it writes.
    EXPECT_NE(qvk.back().find("\"Name\": \"Someone Else\""), std::string::npos) << qvk.back();
}

} // namespace
