// The hosted protect service's envelope: the envelope choice, the protected copy, the template
// walk, the date by language, and the envelope document judged by qpdf and pdfdetach.
#include "AggTestSupport.h"
#include "HandlerProcs.h"
#include "HostTestUser.h"
#include "HostedEnvelope.h"
#include "HostedServicesPrefs.h"
#include "LockboxEntries.h"
#include "PolicyCabs.h"
#include "SecPolicyGlobals.h"
#include "StartMeeting_miPI.h"
#include "ScopedEnv.h"
#include "TestFiles.h"

#include "SecPolicy/SecPolicyStore.h"
#include "SecPolicy/SecureEnvelope.h"

#include <HxCrypt/Algorithms/SecData.h>

#include <TarvDocWindowHFT.h>
#include <TarvViewDocHFT.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

namespace fs = std::filesystem;
namespace ui = tarv::host::ui;
using tarv::testing::Shell;

// glibc's newlocale keeps the split LOCPATH of a locale it loaded from there for the life of
// the process; the German date below needs a locale of the test's own folder.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this function by its name and reads one suppression per line. A leak is
    // left out of the report when a function in its allocation stack matches the text after
    // "leak:".
    return "leak:__argz_add_sep\n";
}

namespace {

// The open password of the policies made here. The same text goes into the lockbox, is given to
// qpdf and is typed into the password dialog, so the three must stay equal.
const char* kUser = "envelope-open-7";

// An unset variable gives an empty string, since a std::string must not be built from a null
// pointer.
std::string Profile() {
    const char* home = std::getenv("TARVIX_HOME");
    return home ? home : "";
}

// A tm counts years from 1900 and months from 0, so 2026, 12, 19 is filled in as 126, 11, 19. Noon
// keeps the date clear of the day's edges, and -1 lets mktime find out whether summer time
// applies.
std::time_t LocalNoon(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// A server policy handler of the online service with one policy, "kvt_1".
extern "C" int32_t FakeServerPolicies(void*, TarvCab* out) {
    // The answer is a cabinet of policies, here with the single key "0". The inner cabinet is
    // handed over to the list and the list to the caller, so neither is released here.
    CHxCab list, p;
    p.PutString("SP_Id", "kvt_1");
    p.PutAtom("SP_Handler", HostAtom("Orvane.Kvt"));
    p.PutText("SP_Name", CHxText("Server policy", TextEncoding::Viewer8Bit).Text());
    list.PutCab("0", p.Handover());
    *out = list.Handover();
    return 0;
}

// Fixture with two policy handlers, the standard one and a made-up one for the online service, and
// a work folder that also serves as TMPDIR. Files the envelope flow leaves behind can therefore be
// counted, and they vanish with the folder. Documents put into open_ are closed in TearDown.
class HostedEnvelope : public aggtest::AggTest {
protected:
    void SetUp() override {
        AggTest::SetUp();
        tarv::host::script::StartScripting();
        // The globals come first because the handlers are registered on top of them. TearDown goes
        // the other way: handlers out, then the globals.
        secpolicy::EnsureGlobals();
        secpolicy::SecPolicy_RegisterStandardHandler();
        // The other members of kvt_ stay zero. This handler only has a name and a list of
        // policies.
        kvt_.handler = HostAtom("Orvane.Kvt");
        kvt_.GetPolicies = &FakeServerPolicies;
        SecPolicy_RegisterHandler(&kvt_);
        // Placed beside the profile and named after the process id, so that parallel runs do not
        // meet in one folder.
        work_ = Profile() + "/../envelope-work-" + std::to_string(getpid());
        fs::create_directories(work_);
        // Temporary files now land in the case's own folder, where TempFiles counts them and the
        // search for the protected copy finds them.
        tmpdir_.emplace("TMPDIR", work_ + "/tmp");
        fs::create_directories(work_ + "/tmp");
    }
    void TearDown() override {
        // Takes back the fixed clock that one case sets, so the next case does not inherit its
        // date.
        SetEnvelopeClock(nullptr);
        // The documents go first, while the handlers and policy globals they may depend on still
        // stand.
        for (TarvPDDoc d : open_) Close(d);
        SecPolicy_UnregisterHandler(&kvt_);
        secpolicy::SecPolicy_UnregisterStandardHandler();
        secpolicy::DestroyGlobals();
        // TMPDIR gets its earlier value back before the folder it names is removed.
        tmpdir_.reset();
        fs::remove_all(work_);
        tarv::host::script::StopScripting();
        StartMeeting_ReleaseGlobals(0, 0); // the saved address is in this host's memory
        AggTest::TearDown();
    }
    static void Close(TarvPDDoc d) {
        // The macro yields the value of its expression, so a host call made only for its effect is
        // followed by a 0. The same form returns in the other helpers.
        HX_HOST_CALL("test", (HostEntry<TarvPDModel::CloseProc>(gPDModelHFT, TarvPDModel::kClose)(d), 0));
    }
    // Opens a document by its platform path. The path object is released at once, while the
    // document goes into open_, so the cases must not close it themselves.
    TarvPDDoc Open(const std::string& p) {
        TarvPath path = HX_HOST_CALL("test", HostEntry<TarvFiles::MakePathProc>(gTarvSupportHFT, TarvFiles::kMakePath)(
                                                 nullptr, HostAtom("Cstring"), p.c_str(), nullptr));
        TarvPDDoc pd = HX_HOST_CALL("test", HostEntry<TarvPDModel::OpenDocProc>(gPDModelHFT, TarvPDModel::kOpenDoc)(
                                                path, nullptr, nullptr, 0));
        HX_HOST_CALL("test", (HostEntry<TarvFiles::ReleasePathProc>(gTarvSupportHFT, TarvFiles::kReleasePath)(nullptr, path), 0));
        open_.push_back(pd);
        return pd;
    }
    // Writes the document to a path of the case's choosing, so that outside tools can examine an
    // envelope that exists only in a viewer window.
    void Save(TarvPDDoc pd, const std::string& out) {
        TarvPath path = HX_HOST_CALL("test", HostEntry<TarvFiles::MakePathProc>(gTarvSupportHFT, TarvFiles::kMakePath)(
                                                 nullptr, HostAtom("Cstring"), out.c_str(), nullptr));
        HX_HOST_CALL("test", (HostEntry<TarvPDSave::SaveProc>(gCoreToolHFT, TarvPDSave::kSave)(
                                  pd, kTarvPDSaveFull | kTarvPDSaveCopy, path, nullptr, nullptr, nullptr), 0));
        HX_HOST_CALL("test", (HostEntry<TarvFiles::ReleasePathProc>(gTarvSupportHFT, TarvFiles::kReleasePath)(nullptr, path), 0));
    }
    // A password policy whose open password waits in the lockbox.
    std::string PasswordPolicy() {
        // The password is put into the lockbox and only the returned id goes into the policy,
        // under "UserPWId". The policy itself never holds the password.
        const std::string id =
            LockboxAddEntry(CHxText("u", TextEncoding::Viewer8Bit),
                            HxCrypt::CSecData(kUser, uint32_t(std::strlen(kUser))));
        CHxCab p, data;
        p.PutAtom("SP_Handler", HostAtom("Standard"));
        p.PutText("SP_Name", CHxText("Envelope password", TextEncoding::Viewer8Bit).Text());
        data.PutInt("Revision", 4);
        // This is what qpdf later shows as "R = 4" for a protected copy.
        data.PutInt("EncryptionMethod", 3);
        data.PutInt("PDPerms", 0x804);
        data.PutBool("NewUserPW", true);
        data.PutString("UserPWId", id.c_str());
        // The handler's data is handed over into the policy cabinet, so it must be complete before
        // this line.
        p.PutCab("SP_HandlerData", data.Handover());
        std::string policy;
        // The policy's id comes back through the last argument. The cases name the policy by that
        // id alone.
        SecPolicy_CreatePolicy(SecPolicy_GetPolicyStore(), p, &policy);
        return policy;
    }
    // Makes a PDF of one blank page with the given title. Path and title are put between single
    // quotes for the shell, so neither may contain one. As the check is an ASSERT, the function
    // has to return void.
    void MakeSource(const std::string& path, const std::string& title) {
        WriteFile(work_ + "/make.py",
                  "import pikepdf, sys\np = pikepdf.new(); p.add_blank_page()\n"
                  "p.docinfo['/Title'] = sys.argv[2]\np.save(sys.argv[1])\n");
        ASSERT_EQ(Shell("/usr/bin/python3 " + work_ + "/make.py '" + path + "' '" + title + "'").status, 0);
    }
    // The stream is closed at the end of the statement, so a program started next sees the whole
    // file.
    static void WriteFile(const std::string& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
    static std::string Read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Counts the entries directly in the temporary folder whose names begin with "tarvix-". Those
    // inside subfolders are not counted.
    size_t TempFiles() const {
        size_t n = 0;
        for (auto& e : fs::directory_iterator(work_ + "/tmp"))
            if (e.path().filename().string().rfind("tarvix-", 0) == 0) ++n;
        return n;
    }
    // The envelope made; what it threw, or "".
    static std::string Create(const std::string& policy, TarvPDDoc doc) {
        // Turns the two known exception types into text with their place, so a comparison with ""
        // shows where the flow failed. Other exceptions pass through to the test framework.
        try {
            CreateSecureEnvelope(policy, doc);
        } catch (const asraise_error& e) {
            return "host code " + std::to_string(e.Code()) + " at " + e.File() + ":" + std::to_string(e.Line());
        } catch (const HxUtil::CErr& e) {
            return std::string("failure at ") + e.File() + ":" + std::to_string(e.Line());
        }
        return {};
    }
    // Where the envelope step looks for its template. The cases create and fill it themselves, and
    // one removes it to see the flow do nothing.
    std::string TemplateFolder() { return Profile() + "/Application/Services"; }

    // Registered by its address, so it must outlive the registration, which TearDown ends.
    SPHandlerProcs kvt_{};
    std::string work_;
    std::optional<tarv::testing::ScopedEnv> tmpdir_;
    std::vector<TarvPDDoc> open_;
};

TEST_F(HostedEnvelope, DatesByLanguageLeaveTheProcessLocaleAlone) {
    EXPECT_EQ(EnvelopeDate("en-us", LocalNoon(2026, 12, 19)), "DEC 19, 2026");
    // The day has two digits, so the fifth is "05", and the month is in capitals.
    EXPECT_EQ(EnvelopeDate("en-us", LocalNoon(2026, 12, 5)), "DEC 05, 2026");
    // Any other language: "%x" in the process's locale.
    char expected[64];
    const std::time_t when = LocalNoon(2026, 12, 19);
    std::tm local{};
    // The expected text is computed here with the same "%x", so the check holds under whatever
    // locale the test process runs in.
    localtime_r(&when, &local);
    std::strftime(expected, sizeof expected, "%x", &local);
    EXPECT_EQ(EnvelopeDate("en-gb", when), expected);
    EXPECT_EQ(EnvelopeDate("EN-US", when), expected); // codes compare exactly
    // German under a locale made here, in a folder of the test's own.
    const std::string locales = work_ + "/locales";
    fs::create_directories(locales);
    // Compiles the German locale into the case's folder, so the check does not depend on the
    // locales installed on the machine.
    ASSERT_EQ(Shell("localedef -i de_DE -f UTF-8 " + locales + "/de_DE.UTF-8 2>&1").status, 0);
    // Tells glibc where to look for locales. It has to be set before EnvelopeDate asks for the
    // German one.
    setenv("LOCPATH", locales.c_str(), 1);
    // Copied into a string, because the text setlocale returns may be overwritten by a later call.
    const std::string before = std::setlocale(LC_TIME, nullptr);
    EXPECT_EQ(EnvelopeDate("de-de", when), "19.12.2026");
    EXPECT_EQ(std::setlocale(LC_TIME, nullptr), before);
    // The folder is removed in TearDown, so later cases must not go on searching it.
    unsetenv("LOCPATH");
}

TEST_F(HostedEnvelope, TheEnvelopeChoice) {
    const std::string online = "https://policies.orvane.example:443";
    // The online policy qualifies only while this preference names the server that the policies
    // belong to. The last check changes it to show that.
    CPrefsCab("Security")
        .PutText("Rmx:ServerURL", CHxText(online.c_str(), TextEncoding::Viewer8Bit).Text());
    const std::string standard = PasswordPolicy();
    EXPECT_TRUE(UseEnvelopeForProtect("kvt_1")); // "ProtectPDF:UseEnvelope" absent: on
    // A password policy belongs to the standard handler and gets no envelope, and neither does an
    // id that no handler knows.
    EXPECT_FALSE(UseEnvelopeForProtect(standard));
    EXPECT_FALSE(UseEnvelopeForProtect("nobody"));
    GetHostedServicesPrefs().PutBool(kPrefUseEnvelope, false);
    EXPECT_FALSE(UseEnvelopeForProtect("kvt_1"));
    // Switched on again, so that the next refusal can come from the language alone.
    GetHostedServicesPrefs().PutBool(kPrefUseEnvelope, true);
    // The language has a say as well: British English gets no envelope, Japanese does.
    tarv::host::view::SetInterfaceLanguage("en-gb");
    EXPECT_FALSE(UseEnvelopeForProtect("kvt_1"));
    tarv::host::view::SetInterfaceLanguage("ja-jp");
    EXPECT_TRUE(UseEnvelopeForProtect("kvt_1"));
    // A server policy of another server.
    CPrefsCab("Security")
        .PutText("Rmx:ServerURL",
                 CHxText("https://other.example:443", TextEncoding::Viewer8Bit).Text());
    // The language is still "ja-jp" and the preference still on, so the server address is the one
    // thing left to decide.
    EXPECT_FALSE(UseEnvelopeForProtect("kvt_1"));
}

TEST_F(HostedEnvelope, TheFolderWalkCollectsOnlyPDFFiles) {
    const std::string folder = work_ + "/walk";
    // A folder whose name ends in ".pdf" must not be taken for a file.
    fs::create_directories(folder + "/sub.pdf");
    WriteFile(folder + "/a.pdf", "%PDF-1.4\n");
    WriteFile(folder + "/b.txt", "text");
    // The ending is compared exactly, so "C.PDF" is left out.
    WriteFile(folder + "/C.PDF", "%PDF-1.4\n");
    // The walk goes down into subfolders, which is how "d.pdf" gets on the list.
    fs::create_directories(folder + "/inner");
    WriteFile(folder + "/inner/d.pdf", "%PDF-1.4\n");
    CHxPathName path(folder.c_str(), true);
    std::vector<CHxPathName> found;
    // The envelope step's own callback, as it walks the template folder.
    eEnvelope::CollectPDFFiles(path.FileSys(), path.Path(), found, &CollectPDFFile);
    std::vector<std::string> names;
    for (const CHxPathName& f : found) names.push_back(f.GetName());
    // The order in which a file system lists a folder is not fixed, so the names are sorted before
    // they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.pdf", "d.pdf"}));
}

TEST_F(HostedEnvelope, ProtectedCopiesEachInAFolderOfTheirOwn) {
    const std::string source = work_ + "/report.pdf";
    MakeSource(source, "Quarterly");
    const std::string bytes = Read(source);
    const std::string policy = PasswordPolicy();
    TarvPDDoc doc = Open(source);
    std::set<std::string> folders;
    // The same document is protected twice. Both copies get the same file name, so only separate
    // folders keep the second from replacing the first.
    for (int i = 0; i < 2; ++i) {
        TarvPDDoc copy = MakeProtectedCopy(policy, doc);
        ASSERT_NE(copy, nullptr);
        // The copy is an open document of its own, and the case has to see that it gets closed.
        open_.push_back(copy);
        TarvFile file = HX_HOST_CALL("test", HostEntry<TarvPDModel::GetFileProc>(gPDModelHFT, TarvPDModel::kGetFile)(copy));
        CHxPathName p;
        p.Attach(HX_HOST_CALL("test", HostEntry<TarvFiles::FilePathProc>(
                                         gTarvSupportHFT, TarvFiles::kFilePath)(file)));
        // The source's name with " (secured)" put before the ending: "report.pdf" becomes "report
        // (secured).pdf".
        EXPECT_EQ(p.GetName(), "report (secured).pdf");
        char* platform = HX_HOST_CALL("test", HostEntry<TarvFiles::PlatformPathProc>(gTarvSupportHFT, TarvFiles::kPlatformPath)(nullptr, p.Path()));
        // Copied before the host's buffer is freed on the next line.
        const std::string saved = platform;
        HxUtil::HostFree(platform);
        folders.insert(fs::path(saved).parent_path().string());
        // With this option qpdf exits with 0 when the file cannot be opened without a password.
        EXPECT_EQ(Shell("qpdf --requires-password '" + saved + "'").status, 0);
        auto shown = Shell(std::string("qpdf --password=") + kUser + " --show-encryption '" + saved + "'");
        EXPECT_NE(shown.out.find("R = 4"), std::string::npos) << shown.out;
    }
    // A set drops duplicates, so a size of 2 means the two parent folders differ.
    EXPECT_EQ(folders.size(), 2u);
    EXPECT_EQ(Read(source), bytes);
}

TEST_F(HostedEnvelope, TheEnvelopeDocument) {
    fs::create_directories(TemplateFolder());
    ASSERT_EQ(Shell("cp " + (fs::path(__FILE__).parent_path() / "testdata/envelope-template.pdf").string() + " '" +
                    TemplateFolder() + "/cover.pdf'").status, 0);
    // The quotation mark and bracket would end a string literal in a script and start a new
    // statement. The title has to arrive as plain text in the attachment's name and the link's
    // target.
    const std::string title = "Q4 \"); app.alert(\"x";
    const std::string source = work_ + "/report.pdf";
    // Made with a harmless title first. The second script then opens the same file, which pikepdf
    // overwrites only when it is told to.
    MakeSource(source, "Q4 report");
    // The title that holds script is the protected copy's: the source's own.
    WriteFile(work_ + "/retitle.py", "import pikepdf, sys\np = pikepdf.open(sys.argv[1], allow_overwriting_input=True)\n"
                                     "p.docinfo['/Title'] = sys.argv[2]\np.save(sys.argv[1])\n");
    ASSERT_EQ(Shell("/usr/bin/python3 " + work_ + "/retitle.py '" + source + "' '" + title + "'").status, 0);
    // Read after the title was changed, as this is the state the source must still have at the
    // end.
    const std::string bytes = Read(source);
    const std::string policy = PasswordPolicy();
    // Sets the address that the envelope's "email" field must show.
    DupCString("me@example.com");
    // Fixes the day, so that the "date" field is known in advance: DEC 19, 2026.
    SetEnvelopeClock([] { return LocalNoon(2026, 12, 19); });
    TarvPDDoc doc = Open(source);
    // Counted beforehand, so that one more window afterwards can only be the envelope's.
    const size_t windows = tarv::host::view::OpenViewerDocuments();
    // The protected copy's title is read with its password.
    ui::SetScript(ui::Script().Dialog("Password").Type(ui::ItemRef::Code("pswd"), kUser).Press(ui::ItemRef::Id(1)));
    EXPECT_EQ(Create(policy, doc), "");
    EXPECT_TRUE(ui::Failures().empty()) << ui::Transcript();
    // Has to hold before the front document is taken for the envelope.
    ASSERT_EQ(tarv::host::view::OpenViewerDocuments(), windows + 1) << ui::Transcript();
    TarvWyDoc w = tarv::host::view::FrontDocument();
    EXPECT_EQ(tarv::host::view::DocumentWindowTitle(w), "report (shared)");
    TarvPDDoc env = HX_HOST_CALL("test", HostEntry<TarvViewDoc::PDDocProc>(gTarvViewHFT, TarvViewDoc::kPDDoc)(w));
    const std::string out = work_ + "/envelope.pdf";
    Save(env, out);
    EXPECT_EQ(Shell("qpdf --check '" + out + "'").status, 0);
    auto listed = Shell("pdfdetach -list '" + out + "'");
    EXPECT_NE(listed.out.find("1 embedded files"), std::string::npos) << listed.out;
    // The attachment is listed under the title of the document, not under the name of its file.
    EXPECT_NE(listed.out.find(title), std::string::npos) << listed.out;
    // The attachment's bytes are the protected copy's.
    std::string copyPath;
    // The search goes into subfolders because the protected copy lies in a folder of its own below
    // the temporary one.
    for (auto& e : fs::recursive_directory_iterator(work_ + "/tmp"))
        if (e.path().filename() == "report (secured).pdf") copyPath = e.path().string();
    ASSERT_FALSE(copyPath.empty());
    EXPECT_EQ(Shell("pdfdetach -save 1 -o '" + work_ + "/got.pdf' '" + out + "'").status, 0);
    // The attached file is byte for byte the protected copy, so it was embedded as it stood and
    // still needs its password.
    EXPECT_EQ(Read(work_ + "/got.pdf"), Read(copyPath));
    // The link over the later "document" annotation and the fields' values.
    WriteFile(work_ + "/check.py", R"(import pikepdf, sys
p = pikepdf.open(sys.argv[1])
page = p.pages[0]
docs = [a for a in page.Annots if str(a.get('/T', '')) == 'document']
link = [a for a in page.Annots if a.get('/Subtype') == '/Link'][0]
print([float(x) for x in link.Rect] == [float(x) for x in docs[-1].Rect])
a = link.A
print(str(a.S), bool(a.NewWindow), str(a.T.R), str(a.T.N), repr(str(a.D)), int(link.F), list(link.Border), str(link.H))
for f in p.Root.AcroForm.Fields: print(str(f.T), '=', str(f.get('/V', '')))
)");
    auto got = Shell("/usr/bin/python3 " + work_ + "/check.py '" + out + "'");
    // The first line says that the link covers the last annotation named "document". The next
    // holds the link's action and look: a jump into the embedded file named by the title, in a new
    // window, with no visible border. The rest are the form fields, where "document" shows the
    // copy's file name.
    EXPECT_EQ(got.out, "True\n/GoToE True /C " + title + " '' 64 [0, 0, 0] /N\n"
                       "email = me@example.com\ndate = DEC 19, 2026\ndocument = report (secured).pdf\n")
        << got.out;
    EXPECT_EQ(Read(source), bytes);
}

TEST_F(HostedEnvelope, UnsavedChangesAndFailuresLeaveTheSourceAlone) {
    fs::create_directories(TemplateFolder());
    ASSERT_EQ(Shell("cp " + (fs::path(__FILE__).parent_path() / "testdata/envelope-template.pdf").string() + " '" +
                    TemplateFolder() + "/cover.pdf'").status, 0);
    const std::string source = work_ + "/report.pdf";
    MakeSource(source, "Q4 report");
    const std::string bytes = Read(source);
    const std::string policy = PasswordPolicy();
    const size_t windows = tarv::host::view::OpenViewerDocuments();
    TarvPDDoc doc = Open(source);
    // A template that does not open as a PDF: the flow stops and takes its files with it.
    WriteFile(TemplateFolder() + "/broken.pdf", "%PDF-1.7\nnot a document at all\n");
    // Moved out of the way so that the broken file is the only template to be found.
    fs::rename(TemplateFolder() + "/cover.pdf", work_ + "/cover.pdf");
    ui::SetScript(ui::Script()); // it stops before the protected copy asks for anything
    CreateSecureEnvelope(policy, doc);
    EXPECT_TRUE(ui::Failures().empty()) << ui::Transcript();
    // Neither a window nor a temporary file may remain after the failed start.
    EXPECT_EQ(tarv::host::view::OpenViewerDocuments(), windows);
    EXPECT_EQ(TempFiles(), 0u);
    EXPECT_EQ(Read(source), bytes);
    fs::remove(TemplateFolder() + "/broken.pdf");
    // The good template is back, so what stops the next run is the unsaved document and nothing
    // else.
    fs::rename(work_ + "/cover.pdf", TemplateFolder() + "/cover.pdf");
    // Marks the document as changed without changing it, which is enough to have the flow ask for
    // a save.
    HX_HOST_CALL("test", (HostEntry<TarvPDModel::SetFlagsProc>(gPDModelHFT, TarvPDModel::kSetFlags)(doc, kTarvPDDocNeedsSave), 0));
    ui::SetScript(ui::Script().Alert("Save the document").Button(1));
    EXPECT_EQ(Create(policy, doc), "");
    EXPECT_TRUE(ui::Failures().empty()) << ui::Transcript();
    // One question and no more, and after button 1 the flow ends without leaving a file.
    EXPECT_EQ(ui::Alerts().size(), 1u);
    EXPECT_EQ(TempFiles(), 0u);
    // A document without a file of its own gets no protected copy: the envelope goes too.
    TarvPDDoc fresh = HX_HOST_CALL("test", HostEntry<TarvPDModel::NewDocProc>(gPDModelHFT, TarvPDModel::kNewDoc)());
    open_.push_back(fresh);
    CreateSecureEnvelope(policy, fresh);
    // No template folder: nothing at all.
    fs::remove_all(TemplateFolder());
    HX_HOST_CALL("test", (HostEntry<TarvPDModel::SetFlagsProc>(gPDModelHFT, TarvPDModel::kSetFlags)(doc, 0u), 0));
    CreateSecureEnvelope(policy, doc);
    // Taken after the last two attempts, so it covers both the document without a file and the
    // missing template folder.
    EXPECT_EQ(tarv::host::view::OpenViewerDocuments(), windows);
    EXPECT_EQ(TempFiles(), 0u);
    EXPECT_EQ(Read(source), bytes);
}

} // namespace
