// Data exports through "RizOreHFT" entry 22 as a sibling plug-in starts them (by mail and to the
// web through the export workflow itself, as the entry takes a destination only with a request
// kind), with the export's dialogs answered by their doubles and the host's save dialog by the
// scripted user: the types offered, what each file holds (checked with openssl), names cut to 31
// bytes, the mail and its attachment, a failing mail service, and the web reply's post.
#include "ExportDialogDoubles.h"
#include "ExportTestData.h"
#include "TelvorTestSupport.h"

#include "RizOre/Export/CDataExport.h"
#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/Callbacks/ExportedTables.h"
#include "RizOre/Callbacks/SigLayerCallbacks.h"

#include "CFDF.h"
#include "ErrorReport.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "HostTestCore.h"
#include "HostTestNet.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"

#include <TarvRizOreHFT.h>

#include <filesystem>
#include <sys/stat.h>

extern "C" TarvBool32 PluginExportTables();

namespace {

using namespace sigtest;
namespace ui = tarv::host::ui;
namespace R = TarvRizOreEx;

class DataExport : public RegisteredHandlerTest {
protected:
    void SetUp() override {
        RegisteredHandlerTest::SetUp();
        tarv::host::sig::LookForHandlers(); // the signature plug-in knows the handler by name
        InstallSigLayerTables();
        ASSERT_EQ(PluginExportTables(), 1u);
        rizore = HostGetTable(HostAtom("RizOreHFT"), 0x10000);
        ASSERT_TRUE(rizore);
        ASSERT_TRUE(CRizOreGlobal::Create());
        saved = gSendMailHFT;
        if (auto* t = tarv::host::Host::Get().Find("SendMail")) gSendMailHFT.hft = t->Hft();
        data.EnsureCab();
        a = ReadFile(DataDir() / "signer.der");
        b = ReadFile(DataDir() / "root.der");
    }
    void TearDown() override {
        gSendMailHFT = saved;
        SetDataExportWebPost(nullptr);
        RegisteredHandlerTest::TearDown();
        CRizOreGlobal::Destroy();
    }
    void AddContact(const std::vector<std::string>& certs) { AddExportContact(data, certs); }
    // Without a destination, through entry 22 as a sibling plug-in starts it (its words 1 and
    // 2 are the caller's own); a destination and a recipient, which the entry takes only for a
    // request (the destination) or not at all (the recipient), go to the export workflow itself,
    // its failures reported as the entry reports them.
    uint32_t Export(uint32_t destination, uint32_t kind, uint32_t requestKind = 0,
                    TarvText recipient = nullptr) {
        if (destination != 0 || recipient) {
            CertExportRequest r;
            r.destination = destination;
            if (recipient) r.recipient = CHxText(recipient);
            r.dataKind = kind;
            r.data = data.Cab();
            r.requestKind = requestKind;
            try {
                return GetOwnContactInfo(r) ? 1 : 0;
            } catch (...) {
                CQvkError::Report(__LINE__, "DataExportTests");
                return 0;
            }
        }
        uintptr_t request[7] = {0, 0, 0, kind, reinterpret_cast<uintptr_t>(data.Cab()), requestKind,
                                0};
        return TarvEntry<R::RequestProc>(rizore, R::kExportCertificate)(request);
    }
    // The extensions of the last save dialog's filters.
    std::vector<std::string> Offered() {
        std::vector<std::string> out;
        if (ui::FileDialogs().empty()) return out;
        for (auto& [label, extensions] : ui::FileDialogs().back().filters)
            for (auto& e : extensions)
                out.push_back(e);
        return out;
    }
    std::string Der(const char* pem) {
        RunResult r =
            Shell("openssl x509 -in " + Quote((DataDir() / pem).string()) + " -outform DER");
        return r.out;
    }

    TarvHFT rizore = nullptr;
    HostTable saved{};
    RecordingExportDialogs dialogs;
    CHxCab data = CHxCab::Adopt(nullptr);
    std::string a, b;
};

TEST_F(DataExport, TheTypesOfferedFollowTheData) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> contacts;
        uint32_t kind, requestKind;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"own contact, two certificates", {{"a", "b"}}, 1, 0, {"fdf", "p7c"}},
        {"two contacts, one certificate", {{"a"}, {}}, 2, 0, {"fdf", "cer"}},
        {"a request", {{"a"}}, 1, 1, {"fdf"}},
    };
    dialogs.onRequestInfo = [](RequestInfoFields& f) { f.saveToFile = true; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data = CHxCab();
        data.EnsureCab();
        for (auto& contact : c.contacts) {
            std::vector<std::string> certs;
            for (auto& n : contact)
                certs.push_back(n == "a" ? a : b);
            AddContact(certs);
        }
        ui::SetScript(ui::Script().File("save").CancelFile());
        EXPECT_EQ(Export(0, c.kind, c.requestKind), 0u);
        EXPECT_EQ(Offered(), c.want);
        EXPECT_TRUE(ui::Failures().empty());
    }
}

TEST_F(DataExport, ABundleACertificateAndAnFdfByTheNameTyped) {
    AddContact({a, b});
    // "report.p7c": a bundle of both certificates and no signer.
    std::string p7c = Path("report.p7c");
    ui::SetScript(ui::Script().File("save").Choose(p7c).Alert("was saved").Button(1));
    EXPECT_EQ(Export(0, 1), 1u);
    RunResult certs = Shell("openssl pkcs7 -inform DER -in " + Quote(p7c) + " -print_certs");
    EXPECT_EQ(certs.status, 0) << certs.out;
    EXPECT_NE(certs.out.find("CN = Alice Signer"), std::string::npos) << certs.out;
    size_t subjects = 0;
    for (size_t at = certs.out.find("subject="); at != std::string::npos;
         at = certs.out.find("subject=", at + 1))
        ++subjects;
    EXPECT_EQ(subjects, 2u);
    RunResult printed = Shell("openssl pkcs7 -inform DER -in " + Quote(p7c) + " -print");
    EXPECT_NE(printed.out.find("signer_info:\n      <EMPTY>"), std::string::npos) << printed.out;

    // "report.txt" with the FDF type: report.fdf, after asking to replace the one there.
    WriteFile(Path("report.fdf"), "old");
    ui::SetScript(ui::Script()
                      .File("save")
                      .Choose(Path("report.txt"))
                      .Alert("report.fdf already exists")
                      .Button(1)
                      .Alert("was saved")
                      .Button(1));
    EXPECT_EQ(Export(0, 1), 1u);
    EXPECT_EQ(ReadFile(Path("report.fdf")).compare(0, 5, "%FDF-"), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("report.txt")));
    EXPECT_TRUE(ui::Failures().empty());

    // One certificate in all: ".cer" holds its DER bytes as openssl writes them.
    data = CHxCab();
    data.EnsureCab();
    AddContact({a});
    AddContact({});
    ui::SetScript(ui::Script().File("save").Choose(Path("alice.cer")).Alert("was saved").Button(1));
    EXPECT_EQ(Export(0, 2), 1u);
    EXPECT_EQ(ReadFile(Path("alice.cer")), Der("signer.pem"));
    EXPECT_TRUE(ui::Failures().empty());
}

TEST_F(DataExport, LongNamesAreCutTo31BytesWithoutSplittingACharacter) {
    AddContact({a});
    struct Case {
        std::string typed, want;
    };
    std::string e2(20, 'x');
    std::string twoByte;
    for (int i = 0; i < 20; ++i)
        twoByte += "\xC3\xA9"; // 40 bytes
    const Case cases[] = {
        {std::string(40, 'n') + ".cer", std::string(27, 'n') + ".cer"},
        {twoByte + ".cer", twoByte.substr(0, 26) + ".cer"}, // 27 would split a character
        {"short.cer", "short.cer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        ui::SetScript(ui::Script().File("save").Choose(Path(c.typed)).Alert("was saved").Button(1));
        EXPECT_EQ(Export(0, 1), 1u);
        EXPECT_EQ(ReadFile(Path(c.want)), a);
        EXPECT_TRUE(ui::Failures().empty());
    }
}

// The digital-ID list's request: its words 1 and 2 are the handler's record and engine, which
// the entry passes through untouched (neither is a destination nor a text).
TEST_F(DataExport, TheCallersOwnWordsArePassedThrough) {
    AddContact({a});
    int record = 0, engine = 0;
    uintptr_t request[7] = {28,
                            reinterpret_cast<uintptr_t>(&record),
                            reinterpret_cast<uintptr_t>(&engine),
                            1,
                            reinterpret_cast<uintptr_t>(data.Cab()),
                            0,
                            0};
    const std::string fdf = Path("own.fdf");
    ui::SetScript(ui::Script().File("save").Choose(fdf).Alert("was saved").Button(1));
    EXPECT_EQ(TarvEntry<R::RequestProc>(rizore, R::kExportCertificate)(request), 1u);
    EXPECT_TRUE(ui::Failures().empty()) << ui::Failures().front();
    CFDF saved;
    saved.OpenFDF(CHxPathName(fdf.c_str(), true));
    EXPECT_EQ(saved.CountImports(), 1);
}

// A request kind comes with its destination in word 6: the request dialog opens on that choice.
// The word is a number, never read as a text.
TEST_F(DataExport, ARequestThroughTheEntryOpensOnItsDestination) {
    struct Case {
        uintptr_t destination;
        bool save;
    } cases[] = {{5, false}, {4, true}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        dialogs.confirm = false; // cancelled once shown
        uintptr_t request[7] = {
            28, 0, 0, 0, reinterpret_cast<uintptr_t>(data.Cab()), 1, c.destination};
        EXPECT_EQ(TarvEntry<R::RequestProc>(rizore, R::kExportCertificate)(request), 0u);
        ASSERT_FALSE(dialogs.requestInfos.empty());
        EXPECT_EQ(dialogs.requestInfos.back().saveToFile, c.save);
        EXPECT_TRUE(ui::Failures().empty());
    }
}

TEST_F(DataExport, WithoutTheMailServiceAnEmailExportIsSaved) {
    AddContact({a});
    gSendMailHFT.hft = nullptr;
    ui::SetScript(ui::Script().File("save").Choose(Path("saved.fdf")).Alert("was saved").Button(1));
    EXPECT_EQ(Export(5, 1), 1u);
    EXPECT_TRUE(std::filesystem::exists(Path("saved.fdf")));
    EXPECT_TRUE(ui::Failures().empty());
}

TEST_F(DataExport, TheMailCarriesAnFdfMadeInAFolderOfItsOwn) {
    AddContact({a});
    std::string folder = Path("mails");
    std::filesystem::create_directory(folder);
    tarv::host::net::SetMailFolder(folder);
    dialogs.onMail = [](MailFields& f) {
        f.to = CHxText("bob@example.org", TextEncoding::Viewer8Bit);
    };
    ui::SetScript(ui::Script());
    EXPECT_EQ(Export(5, 1), 1u);
    EXPECT_TRUE(ui::Failures().empty());
    ASSERT_EQ(dialogs.mails.size(), 1u);
    EXPECT_FALSE(Utf8(dialogs.mails[0].subject).empty());
    const auto& sent = tarv::host::net::MailsSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, "bob@example.org");
    EXPECT_FALSE(sent[0].subject.empty());
    EXPECT_FALSE(sent[0].message.empty());
    EXPECT_FALSE(sent[0].silent);
    struct stat file {
    }, dir{};
    ASSERT_EQ(stat(sent[0].attachment.c_str(), &file), 0);
    ASSERT_EQ(stat(std::filesystem::path(sent[0].attachment).parent_path().c_str(), &dir), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(dir.st_mode & 0777, 0700u);
    EXPECT_EQ(std::filesystem::path(sent[0].attachment).extension(), ".fdf");
    RunResult opened =
        Shell("/usr/bin/python3 -c 'import pikepdf,sys; pikepdf.open(sys.argv[1])' " +
              Quote(sent[0].kept.empty() ? sent[0].attachment : sent[0].kept));
    EXPECT_EQ(opened.status, 0) << opened.out;
    std::filesystem::remove_all(std::filesystem::path(sent[0].attachment).parent_path());
}

TEST_F(DataExport, AFailingMailServiceGivesItsReason) {
    AddContact({a});
    tarv::host::net::SetMailError("no route to the mail server");
    ui::SetScript(ui::Script().Alert("could not be sent").Button(1));
    EXPECT_EQ(Export(5, 1), 0u);
    ASSERT_FALSE(ui::Alerts().empty());
    EXPECT_NE(ui::Alerts().back().message.find("no route to the mail server"), std::string::npos)
        << ui::Alerts().back().message;
    EXPECT_TRUE(ui::Failures().empty());
    tarv::host::net::SetMailError("");
}

TEST_F(DataExport, SigningThatEndsWithoutASignatureAsksWhetherToGoOnUnsigned) {
    AddContact({a});
    AddContact({b});
    dialogs.onOptions = [](ExportOptionsFields& f) { f.sign = true; };
    handler->opt.subFilter = "orvq.pkcs7.detached";
    handler->opt.beginResult = 0; // the handler declines to sign
    // No: cancelled, nothing written.
    ui::SetScript(
        ui::Script().Alert("Signing was cancelled.\rContinue without signing?").Button(2));
    EXPECT_EQ(Export(0, 2), 0u);
    EXPECT_TRUE(ui::FileDialogs().empty());
    // Yes: saved unsigned.
    std::string path = Path("contacts.fdf");
    ui::SetScript(ui::Script()
                      .Alert("Continue without signing?")
                      .Button(1)
                      .File("save")
                      .Choose(path)
                      .Alert("was saved")
                      .Button(1));
    EXPECT_EQ(Export(0, 2), 1u);
    EXPECT_TRUE(ui::Failures().empty());
    CFDF fdf;
    fdf.OpenFDF(CHxPathName(path.c_str(), true));
    EXPECT_FALSE(fdf.HasSignature());
    EXPECT_EQ(fdf.CountImports(), 2);
}

TEST_F(DataExport, TheOwnContactWithoutACertificateAndNoHandlerToFetchItIsNotExported) {
    handler->opt.signFDF = false;
    ui::SetScript(ui::Script().Alert("No certificate is available for export.").Button(1));
    EXPECT_EQ(Export(0, 1), 0u);
    EXPECT_TRUE(ui::Failures().empty());
    EXPECT_TRUE(ui::FileDialogs().empty());
}

struct Posted {
    int calls = 0;
    std::string url, packetID;
    bool hadCertificate = false;
    bool refuse = false; // the post refuses the address
} gPosted;

bool RecordPost(const CHxText& url, const std::string& packetID, TarvCab data) {
    ++gPosted.calls;
    if (gPosted.refuse) return false;
    gPosted.url = Utf8(url);
    gPosted.packetID = packetID;
    CHxCab d = CHxCab::Borrow(data);
    gPosted.hadCertificate = d.GetType("Contacts") == kTarvCabCab;
    return true;
}

TEST_F(DataExport, AWebReplyIsHandedToThePost) {
    if (!gWebLinkHFT.hft) {
        if (auto* t = tarv::host::Host::Get().Find("WebLink")) gWebLinkHFT.hft = t->Hft();
    }
    if (!gWebLinkHFT.hft) GTEST_SKIP() << "the host has no web link table";
    AddContact({a});
    CHxText url("https://example.org/reply", TextEncoding::Viewer8Bit);
    // Until a post is connected, the reply is not available.
    ui::SetScript(ui::Script().Alert("not supported").Button(1));
    dialogs.onOptions = nullptr;
    EXPECT_EQ(Export(6, 1, 0, url.Text()), 0u);
    EXPECT_TRUE(ui::Failures().empty());
    gPosted = Posted{};
    SetDataExportWebPost(&RecordPost);
    ui::SetScript(ui::Script());
    EXPECT_EQ(Export(6, 1, 0, url.Text()), 1u);
    EXPECT_EQ(gPosted.calls, 1);
    EXPECT_EQ(gPosted.url, "https://example.org/reply");
    EXPECT_EQ(gPosted.packetID.rfind("qvkline:certExport:", 0), 0u);
    EXPECT_TRUE(gPosted.hadCertificate);
    // An address the post refuses leaves the data undelivered.
    gPosted = Posted{};
    gPosted.refuse = true;
    EXPECT_EQ(Export(6, 1, 0, CHxText("file:///etc/passwd", TextEncoding::Viewer8Bit).Text()), 0u);
    EXPECT_EQ(gPosted.calls, 1);
    EXPECT_TRUE(ui::Failures().empty());
}

} // namespace
