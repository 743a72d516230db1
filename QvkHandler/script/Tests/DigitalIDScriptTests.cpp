// Logging in with a digital-ID file, the Certificate objects of the user's IDs, new
// self-signed IDs, and certificate files read and written by scripts; each checked against
// what openssl says of the same files.
#include "ScriptTestSupport.h"

#include "CHxPathName.h"
#include "HostAccess.h"
#include "HostTestRecords.h"

#include "QvkHandler/EngineGlobal.h"
#include "QvkHandlerEngine.h"
#include "CSubPluginPrefs.h"
#include "KsCertificate.h"
#include "KsDate.h"

#include <HxPKI/Context.h>
#include <HxPKI/Providers/FileCredentialProvider.h>
#include <RizOre/Settings/CabSecuritySettings.h>
#include <RizOre/Settings/SettingsText.h>

#include <TarvFileDialogHFT.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using scripting::DataDir;
using scripting::Shell;

// Going through unsigned char matters: std::toupper has no defined result for a negative char. The
// tests use it to bring the lower-case digits of xxd to the upper case that scripts print.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

// "SHA1 Fingerprint=AB:CD:..." -> "ABCD..."
std::string Digits(const std::string& line) {
    std::string out;
    // The label before '=' has to go first, since "SHA1 Fingerprint" itself contains hexadecimal
    // digits. Without an '=' find gives npos, npos + 1 wraps to 0, and the whole line is scanned.
    // Colons and the line end drop out: "serial=0a:1B" gives "0A1B".
    for (char c : line.substr(line.find('=') + 1))
        if (std::isxdigit(static_cast<unsigned char>(c))) out += c;
    return Upper(out);
}

// Reads the file unchanged, with no line-end conversion. A file that cannot be opened reads as an
// empty string, so a comparison with known content also shows that the file exists.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fixture for the tests below: it installs the engine, gives files a test writes their own
// directory, and names one certificate as DER (cer_) and as a password-protected ID file (p12_).
// Both inputs are read from the data directory, and output goes to work_.
class DigitalIDScripts : public scripting::ScriptHost {
protected:
    void SetUp() override {
        QvkHandler::InstallQvkHandlerEngine();
        // The certificates' validity Dates, as the bundle makes them.
        SetKsDateSetter(
            [](TarvKsVal cell, const TarvDateRec& record) { SetKsDateValue(cell, record); });
        ScriptHost::SetUp();
        // Built from the base fixture's profile_, hence after its SetUp.
        work_ = profile_ + "/work";
        fs::create_directories(work_);
        cer_ = DataDir() + "/signer.cer";
        p12_ = DataDir() + "/signer.p12";
    }
    // Gives the script text and runs nothing; the caller passes it to Print. Password and path go
    // between single quotes unescaped, so neither may contain a quote or a backslash.
    std::string Login(const std::string& password) {
        return "security.getHandler('Orvane.Qvkline').login({cPassword: '" + password +
               "', cDIPath: '" + p12_ + "'})";
    }
    // -noout leaves out the encoded certificate, so the answer holds just the fields args ask for.
    // Error output is dropped, and a failed call shows up as an empty text.
    std::string OpenSsl(const std::string& args) {
        return Shell("openssl x509 -inform DER -in '" + cer_ + "' -noout " + args + " 2>/dev/null");
    }
    std::string work_, cer_, p12_;
};

TEST_F(DigitalIDScripts, LoginAnswersAndTheIDsCertificateMatchesOpenssl) {
    // The refused login comes first so that the next line can show it left the handler logged out.
    EXPECT_EQ(Print(Login("wrong")), "false");
    EXPECT_EQ(Print("security.getHandler('Orvane.Qvkline').isLoggedIn"), "false");
    ASSERT_EQ(Print(Login("secret")), "true");
    // h and c are script globals that the later Print calls go on using, so this has to succeed
    // before them.
    auto setup = Js("var h = security.getHandler('Orvane.Qvkline', true);"
                    "var c = h.digitalIDs.certs[0];");
    ASSERT_TRUE(setup.ok) << setup.code << " " << setup.text;
    EXPECT_EQ(Print("c.SHA1Hash"), Digits(OpenSsl("-fingerprint -sha1")));
    EXPECT_EQ(Print("c.MD5Hash"), Digits(OpenSsl("-fingerprint -md5")));
    EXPECT_EQ(Print("c.serialNumber"), Digits(OpenSsl("-serial")));
    EXPECT_EQ(Print("c.subjectDN.cn"), "Script Signer");
    // Joining with '|' tells an empty string from a missing value: an undefined ou would print as
    // "undefined" between the last two bars.
    EXPECT_EQ(Print("c.subjectDN.o + '|' + c.subjectDN.c + '|' + c.subjectDN.ou + '|'"),
              "Test Co|DE||");
    EXPECT_EQ(Print("c.subjectCN"), "Script Signer");
    // "Digital Signature, Non Repudiation, Key Encipherment"
    std::string ku = OpenSsl("-ext keyUsage");
    ASSERT_NE(ku.find("Digital Signature"), std::string::npos) << ku;
    EXPECT_EQ(Print("c.keyUsage.join()"), "kDigitalSignature,kNonRepudiation,kKeyEncipherment");
    // Cuts the nine characters of "notAfter=" and leaves the date for the date command. On an
    // empty answer substr throws, which fails the test here.
    std::string end = OpenSsl("-enddate").substr(std::string("notAfter=").size());
    std::string seconds = Shell("date -u -d '" + end + "' +%s");
    // getTime counts milliseconds while %s counts seconds, hence the division.
    EXPECT_EQ(Print("c.validityEnd.getTime() / 1000"), seconds);
    // -c 100000 keeps the dump on one line; by default xxd -p breaks it after 30 bytes, and the
    // comparison would meet line ends.
    EXPECT_EQ(Print("c.binary"), Upper(Shell("xxd -p -c 100000 '" + cer_ + "'")));
    EXPECT_EQ(Print("String(c).indexOf('[object Certificate = SubjectDN: ') == 0"), "true");
    EXPECT_EQ(Print("c.privateKeyValidityEnd.getTime() == c.validityEnd.getTime()"), "true");
}

TEST_F(DigitalIDScripts, LogoutWithoutLoginAnswersFalse) {
    EXPECT_EQ(Print("security.getHandler('Orvane.Qvkline').logout()"), "false");
}

TEST_F(DigitalIDScripts, NewUserWritesAFileOpensslOpens) {
    std::string p12 = work_ + "/new.p12";
    auto made = Js("console.println(security.getHandler('Orvane.Qvkline').newUser({cPassword: "
                   "'pw1234', cDIPath: '" + p12 + "', oRDN: {cn: 'Test User', o: 'Test Co'}}))");
    ASSERT_TRUE(made.ok) << made.code << " " << made.text;
    EXPECT_EQ(printed_, "true\n");
    ASSERT_TRUE(fs::exists(p12));
    // -legacy lets openssl read files encrypted with the older PKCS #12 algorithms. -nokeys and
    // -clcerts reduce the output to the user's own certificate, which the second openssl reads
    // from the pipe.
    std::string subject = Shell("openssl pkcs12 -in '" + p12 + "' -legacy -passin pass:pw1234 "
                              "-nokeys -clcerts 2>/dev/null | openssl x509 -noout -subject");
    EXPECT_NE(subject.find("Test User"), std::string::npos) << subject;
    EXPECT_NE(subject.find("Test Co"), std::string::npos) << subject;
}

TEST_F(DigitalIDScripts, NewUserRefusalsCreateNothing) {
    std::string existing = work_ + "/old.p12";
    // The temporary stream closes at the end of the statement, so the content is on disk before a
    // script runs.
    std::ofstream(existing) << "keep me";
    // Code 11 is expected for a path not ending in .p12 and for a file that already exists, code 3
    // for a missing oRDN or one without cn. There the message has to name the missing part; a null
    // text leaves the message unchecked.
    struct Case {
        std::string args;
        uint32_t code;
        const char* text;
    } cases[] = {
        {"cPassword: 'pw', cDIPath: '" + work_ + "/a.txt', oRDN: {cn: 'X'}", 11, nullptr},
        {"cPassword: 'pw', cDIPath: '" + existing + "', oRDN: {cn: 'X'}", 11, nullptr},
        {"cPassword: 'pw', cDIPath: '" + work_ + "/b.p12'", 3, "oRDN"},
        {"cPassword: 'pw', cDIPath: '" + work_ + "/c.p12', oRDN: {o: 'X'}", 3, "oRDN: cn"},
    };
    for (const Case& c : cases) {
        auto outcome = Js("security.getHandler('Orvane.Qvkline').newUser({" + c.args + "})");
        EXPECT_FALSE(outcome.ok) << c.args;
        EXPECT_EQ(outcome.code, c.code) << c.args << ": " << outcome.text;
        if (c.text) {EXPECT_NE(outcome.text.find(c.text), std::string::npos) << outcome.text;}
    }
    EXPECT_EQ(Bytes(existing), "keep me");
    std::vector<std::string> left;
    // Listing the directory catches a file left under any name, not just those the cases gave. One
    // entry is expected, so the unspecified order of the iterator does not matter.
    for (auto& e : fs::directory_iterator(work_)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"old.p12"});
}

TEST_F(DigitalIDScripts, ExportAndImportCertificateFiles) {
    std::string out = work_ + "/x.cer";
    auto exported = Js("var c = security.importFromFile('Certificate', '" + cer_ + "');"
                       "console.println(security.exportToFile(c, '" + out + "'));");
    ASSERT_TRUE(exported.ok) << exported.code << " " << exported.text;
    EXPECT_EQ(Shell("openssl x509 -inform DER -in '" + out + "' -noout -subject"),
              OpenSsl("-subject"));
    // The export has to reproduce the DER byte for byte, not merely an equivalent certificate.
    EXPECT_EQ(Bytes(out), Bytes(cer_));
    // An empty type is a certificate too.
    EXPECT_EQ(Print("security.importFromFile('', '" + cer_ + "').subjectCN"), "Script Signer");

    // trailing is the valid certificate with two extra bytes after its end. big is 65537 bytes,
    // one more than 64 KiB, filled with 0x30, the DER tag of a SEQUENCE, so its first byte looks
    // like the start of a certificate.
    std::string trailing = work_ + "/trailing.cer", big = work_ + "/big.cer";
    std::ofstream(trailing, std::ios::binary) << Bytes(cer_) << "xx";
    std::ofstream(big, std::ios::binary) << std::string(65537, '\x30');
    // The second case relies on the export above having created out. {binary: ''} and {} differ in
    // that the first has the property but no data, and each has its own message.
    struct Case {
        std::string script;
        uint32_t code;
        const char* text;
    } cases[] = {
        {"security.exportToFile(c, '" + work_ + "/x.der')", 11, nullptr},
        {"security.exportToFile(c, '" + out + "')", 11, nullptr},
        {"security.exportToFile({binary: ''}, '" + work_ + "/e.cer')", 14,
         "No Cert data for this object"},
        {"security.exportToFile({}, '" + work_ + "/f.cer')", 14,
         "No data for object being exported"},
        {"security.importFromFile('Text', '" + cer_ + "')", 14, "cType not supported"},
        {"security.importFromFile('Certificate', '" + trailing + "')", 14, nullptr},
        {"security.importFromFile('Certificate', '" + big + "')", 14, nullptr},
        {"security.importFromFile('Certificate', '" + work_ + "/none.cer')", 14, nullptr},
    };
    // Asserted apart from the cases, so that a failed import cannot pass for a refused export of
    // c.
    ASSERT_TRUE(Js("var c = security.importFromFile('Certificate', '" + cer_ + "');").ok);
    for (const Case& c : cases) {
        auto outcome = Js(c.script);
        EXPECT_FALSE(outcome.ok) << c.script;
        EXPECT_EQ(outcome.code, c.code) << c.script << ": " << outcome.text;
        if (c.text) {EXPECT_NE(outcome.text.find(c.text), std::string::npos) << outcome.text;}
    }
    EXPECT_FALSE(fs::exists(work_ + "/x.der"));
    EXPECT_FALSE(fs::exists(work_ + "/e.cer"));
}

// The save dialog answering a file inside a document's embedded files.
int32_t SaveIntoEmbeddedFiles(const TarvFileDialogParams*, TarvFileSys* fs, TarvPath* path,
                              int16_t*) {
    // Attached to the embedded file system before the text is parsed, so "/chosen.cer" names a
    // file there and not on disk. Detach gives the path up to the caller, which keeps chosen from
    // releasing it on return.
    CHxPathName chosen;
    chosen.Attach(nullptr, tarv::host::fs::EmbeddedFileSys());
    chosen.SetFromString("/chosen.cer", true);
    *fs = chosen.FileSys();
    *path = chosen.Detach();
    return 1;
}

TEST_F(DigitalIDScripts, ACertificateIsNeverExportedOffTheDisk) {
    // Puts the callback in the save dialog's place in the host's table, so bUI: true gets its
    // answer without a user.
    HostEntry<TarvSupport::HFTReplaceEntryProc>(gTarvSupportHFT, TarvSupport::kHFTReplaceEntry)(
        gTarvViewHFT.hft, TarvViewFileDialog::kSave,
        HostCallback(reinterpret_cast<TarvProc>(&SaveIntoEmbeddedFiles)), 0);
    auto outcome = Js("var c = security.importFromFile('Certificate', '" + cer_ + "');"
                      "security.exportToFile({oObject: c, cDIPath: '" + work_ +
                      "/x.cer', bUI: true});");
    EXPECT_FALSE(outcome.ok) << "nothing was written, so nothing may be answered";
    EXPECT_EQ(outcome.code, 14u) << outcome.text;
    // The cDIPath on disk must not serve as a fallback when the dialog's choice is refused.
    EXPECT_FALSE(fs::exists(work_ + "/x.cer"));
}

} // namespace

namespace {

// The provider refresh the engine installs at start-up: a settings save that installs a
// digital-ID file makes the engine's file provider open its session again, so the running
// engine lists the new file beside the one it had.
TEST_F(DigitalIDScripts, ASettingsSaveRefreshesTheEnginesFileProvider) {
    // Logging in gives the file provider its first file, the 1 that the count below starts from.
    ASSERT_EQ(Print(Login("secret")), "true");
    CQvkHandlerEngine* engine = RegisteredQvkHandlerEngine();
    ASSERT_NE(engine, nullptr);
    auto* context = static_cast<HxPKI::Context*>(engine->GetContext());
    ASSERT_NE(context, nullptr);
    // Looks the session up again on each call, because a refresh may put another in its place. -1
    // means no session, as distinct from 0 for a session without files.
    const auto files = [&] {
        auto* session = context->Find<HxCrypt::FCPSession>(HxCrypt::FileCredentialProvider::kID);
        return session ? static_cast<int>(session->size()) : -1;
    };
    ASSERT_EQ(files(), 1);

    CabSecuritySettings root(0x20);
    auto* file = dynamic_cast<IDigitalIDFile*>(root.getDigitalIDFiles()->appendNew());
    ASSERT_NE(file, nullptr);
    file->getName()->setValue(settings::UTF8Text("carried.p12"));
    const std::string bytes = Bytes(p12_);
    // These are the same bytes as the file already open, under another name; the count still has
    // to rise from 1 to 2.
    file->getCertificate()->setValue(
        HxUtil::CMemBlob(bytes.data(), static_cast<uint32_t>(bytes.size())));
    // Nothing here calls the provider itself, so a changed count can come only from the save.
    root.saveToPreferences();
    EXPECT_EQ(files(), 2) << "the file provider read the profile's list again";
}

} // namespace
