// The default handler signs an FDF with the user's digital ID (openssl pkcs12 -export -legacy):
// openssl verifies the FDF's byte range, the signature validates through the handler it names
// with the signer as the sender, and one changed byte in the range is invalid.  A signed
// export through "RizOreHFT" entry 22 names the signer as its sender.
#include "EngineTestSupport.h"

#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/Callbacks/CSignCallbacks.h"
#include "RizOre/Export/ExportDialogs.h"
#include "RizOre/Callbacks/ExportedTables.h"
#include "RizOre/SigDict/FDFSigning.h"
#include "RizOre/Callbacks/SigLayerCallbacks.h"
#include "RizOre/SigDict/SigningWorkflow.h"
#include "QvkHandler/SigningIDServices.h"

#include "CFDF.h"
#include "CFDFEncoder.h"
#include "CHxPathName.h"
#include "SecurityHandler.h"

#include <HostAccess.h>
#include <HostTestCore.h>
#include <HostTestUser.h>
#include <HostTestViewer.h>
#include <TarvRizOreHFT.h>

#include <regex>

// Declared by hand for the export test, which calls it before asking the host for the "RizOreHFT"
// table.
extern "C" TarvBool32 PluginExportTables();

using namespace enginetest;
using namespace sigtest;

namespace {

class EngineFDFSigning : public EngineTest {};

// Signs into a file and then works from the bytes on disk, first with openssl and then with the
// handler's own validation, so the two verdicts are independent.
TEST_F(EngineFDFSigning, TheUsersIDSignsAnFdfOpensslVerifies) {
    LogInUser();
    ResetSecurityHandlerState();
    InstallCSignCallbacks();
    ASSERT_TRUE(RegisterSecurityHandler(1, &handler->rec));
    tarv::host::sig::LookForHandlers();

    const std::string path = Path("signed.fdf");
    {
        CFDFEncoder fdf;
        // Deliberately not the certificate's name, so the sender check below shows which of the
        // two is reported. The same text is later the target of the one-byte change.
        fdf.SetName(CHxText("Named In The File", TextEncoding::Viewer8Bit));
        CHxCab params;
        params.PutText("password", CHxText("user-pass", TextEncoding::Viewer8Bit).Text());
        ASSERT_TRUE(SignFDF(fdf, &handler->rec, nullptr, false, params)) << Exception();
        fdf.WriteSignedFDF();
        fdf.WriteFDFFile(CHxPathName(path.c_str(), true));
    }
    const std::string bytes = ReadFile(path);
    std::smatch m;
    // The leading 0 is matched literally, so the first range has to start at the file's first
    // byte. The captures are the first range's length, then the second range's offset and length.
    ASSERT_TRUE(
        std::regex_search(bytes, m, std::regex(R"(/ByteRange\s*\[\s*0 (\d+) (\d+) (\d+)\s*\])")));
    size_t b = std::stoul(m[1]), c = std::stoul(m[2]), d = std::stoul(m[3]);
    // The second range has to reach the end of the file, which leaves the gap between the ranges
    // as the only unsigned bytes.
    ASSERT_EQ(c + d, bytes.size());
    // With b = 100, c = 300 and d = 50, the signed data is bytes 0-99 and 300-349 joined. The gap
    // is bytes 100-299, and the value is read from the 198 characters at 101-298, without the
    // delimiter at each end.
    WriteFile(Path("ranges.bin"), bytes.substr(0, b) + bytes.substr(c, d));
    WriteFile(Path("value.der"), DerElement(bytes.substr(b + 1, c - b - 2)));
    // The -binary option keeps openssl from translating line ends, which would change the digest.
    // With -purpose any the signer's certificate needn't be marked for S/MIME. Errors go to stdout
    // so that a failure can print them.
    RunResult v = Shell("openssl cms -verify -binary -inform DER -in " + Quote(Path("value.der")) +
                        " -content " + Quote(Path("ranges.bin")) + " -CAfile " +
                        Quote(ids.Path("root.pem")) + " -purpose any -out /dev/null 2>&1");
    EXPECT_EQ(v.status, 0) << v.out;

    // Valid with the signer's root trusted, the signer not verified without it.
    for (bool trusted : {true, false}) {
        SCOPED_TRACE(trusted);
        // The trusted list outlives each pass. Going from true to false leaves it empty for the
        // altered file below.
        QvkHandler::SetTrustedCertificates(trusted
                                               ? std::vector<HxUtil::CMemBlob>{ids.Der("root.der")}
                                               : std::vector<HxUtil::CMemBlob>{});
        CFDF fdf;
        fdf.OpenFDF(CHxPathName(path.c_str(), true));
        fdf.ValidateFDFSignature(false);
        // 4 is the result with the root trusted and 3 without it. The fallback -1 equals neither,
        // so a missing status fails too.
        EXPECT_EQ(fdf.ValidationResults().GetInt("status", -1), trusted ? 4 : 3);
        EXPECT_EQ(ToUtf8(fdf.GetSenderName()), "Engine Test User");
    }
    std::string changed = bytes;
    size_t at = changed.find("Named In The File");
    // Also catches a name that wasn't found, since npos is larger than any b. Past this check the
    // changed byte is known to lie in the first signed range.
    ASSERT_LT(at, b);
    // Replacing a character keeps the file's length, so the byte range still fits and only the
    // digest can differ.
    changed[at] = 'X';
    WriteFile(Path("changed.fdf"), changed);
    CFDF bad;
    bad.OpenFDF(CHxPathName(Path("changed.fdf").c_str(), true));
    bad.ValidateFDFSignature(false);
    // No root is trusted here either, so 2 rather than 3 shows that the alteration outranks the
    // unknown signer.
    EXPECT_EQ(bad.ValidationResults().GetInt("status", -1), 2);
    UnregisterSecurityHandler(&handler->rec);
    ResetSecurityHandlerState();
}

// The export's options with signing asked for and the file saved.
struct SignedSaveOptions : IExportDialogs {
    // Installs itself and remembers the dialogs it replaces. The destructor puts them back, so the
    // object has to live until the export has returned.
    SignedSaveOptions() : previous(SetExportDialogs(this)) {}
    ~SignedSaveOptions() override { SetExportDialogs(previous); }
    bool RequestInfo(RequestInfoFields&) override { return false; }
    bool ExportOptions(ExportOptionsFields& f) override {
        f.sign = true;
        f.saveToFile = true;
        return true;
    }
    bool Mail(MailFields&) override { return false; }
    IExportDialogs* previous;
};

// The signing dialog as the user answers it: the user's ID chosen, its password typed.
struct ConfirmedSigning : ISigningDialogs {
    ConfirmedSigning() : previous(SetSigningDialogs(this)) {}
    ~ConfirmedSigning() override { SetSigningDialogs(previous); }
    // The offered IDs are collected first and the login runs after the enumeration has ended. The
    // result is 1 only if the named ID was offered and its login succeeded; otherwise it is 0.
    int32_t RunSigningWorkflow(SigningWorkflow& workflow) override {
        ++runs;
        std::vector<SigningWorkflow::DigitalID> offered;
        workflow.getDigitalIDs([&](const SigningWorkflow::DigitalID& id) { offered.push_back(id); },
                               false);
        for (const auto& id : offered) {
            if (ToUtf8(id.name) != "Engine Test User") continue;
            const osutil::SecretBytes password(std::string_view("user-pass"));
            return QvkHandler_LoginFromContext(workflow.Request(), id, &password) ? 1 : 0;
        }
        return 0;
    }
    int32_t RunMDPSetting(TarvQelObj, int32_t&) override { return 1; }
    ISigningDialogs* previous;
    int runs = 0;
};

// The handler lookup asks a record's properties without an engine, which the plug-in's default
// handler answers with its own engine: here the test's.
void* gLookupEngine = nullptr;
TarvCallback gEngineBoolProperty = nullptr;
// Replaces only a null engine. A caller that passes its own engine gets that engine's answer, and
// both globals must be set before the record points here.
TarvBool32 BoolPropertyOfTheEngine(void* engine, const char* name, TarvBool32 def) {
    return TarvCallbackProc<TarvHandlerBoolPropertyProc>(gEngineBoolProperty)(
        engine ? engine : gLookupEngine, name, def);
}

TEST_F(EngineFDFSigning, ASignedExportNamesTheSignerAsItsSender) {
    namespace ui = tarv::host::ui;
    LogInUser();
    ResetSecurityHandlerState();
    InstallCSignCallbacks();
    gLookupEngine = engine.get();
    // The original callback must be saved before the next line overwrites it; otherwise the
    // wrapper would call itself without end.
    gEngineBoolProperty = handler->rec.getBoolProperty;
    handler->rec.getBoolProperty = reinterpret_cast<TarvCallback>(&BoolPropertyOfTheEngine);
    ASSERT_TRUE(RegisterSecurityHandler(1, &handler->rec));
    tarv::host::sig::LookForHandlers();
    InstallSigLayerTables();
    // The tables have to be exported before the lookup below can find "RizOreHFT".
    ASSERT_EQ(PluginExportTables(), 1u);
    TarvHFT rizore = HostGetTable(HostAtom("RizOreHFT"), 0x10000);
    ASSERT_TRUE(rizore);
    ASSERT_TRUE(CRizOreGlobal::Create());
    GetRizOreGlobal()->PutText("RizOre:ContactInfo",
                               CHxText("Desk 12", TextEncoding::Viewer8Bit).Text());
    SignedSaveOptions options;
    InstallQvkHandlerSigningServices();
    // Kept as a local so that its run count can be checked after the request.
    ConfirmedSigning signing;

    // Two contacts, sent under a name of the caller's.
    CHxCab data, contacts;
    data.EnsureCab();
    contacts.EnsureCab();
    for (const char* id : {"root.der", "policy.der"}) {
        CHxCab contact, certs;
        certs.EnsureCab();
        HxUtil::CMemBlob der = ids.Der(id);
        certs.PutBinary(0, der);
        contact.PutCab("Certs", certs.Handover());
        // The key is the number of contacts so far, so the two get keys 0 and 1.
        contacts.PutCab(contacts.NumKeys(), contact.Handover());
    }
    data.PutCab("Contacts", contacts.Handover());
    // A decoy: the signer's name has to displace it everywhere in the saved file.
    data.PutText("cn", CHxText("Named By The Caller", TextEncoding::Viewer8Bit).Text());

    const std::string path = Path("contacts.fdf");
    ui::SetScript(ui::Script()
                      .File("save")
                      .Choose(path)
                      .Alert("was saved")
                      .Button(1));
    // The cab travels as an integer in the fifth word, so data must stay in scope through the
    // call.
    uintptr_t request[7] = {0, 4, 0, 2, reinterpret_cast<uintptr_t>(data.Cab()), 0, 0};
    EXPECT_EQ(
        TarvEntry<TarvRizOreEx::RequestProc>(rizore, TarvRizOreEx::kExportCertificate)(request),
        1u)
        << Exception();
    EXPECT_TRUE(ui::Failures().empty());
    EXPECT_EQ(signing.runs, 1);

    // The sender is the signer, in the FDF and in its signature; the contact information is
    // the one signed.
    RunResult read = Shell(
        "/usr/bin/python3 -c 'import pikepdf, sys; r = pikepdf.open(sys.argv[1]).Root; "
        "print(str(r.FDF.Qvk.Name)); print(str(r.Sig.Name)); print(str(r.Sig.ContactInfo)); "
        "print(len(r.FDF.Qvk.Import))' " +
        Quote(path) + " 2>&1");
    // An exact match, with stderr merged in, so a Python error fails here with its text. The final
    // 2 counts the contacts put in above.
    EXPECT_EQ(read.out, "Engine Test User\nEngine Test User\nDesk 12\n2\n");
    RunResult json = Shell("qpdf --json=2 " + Quote(path) + " 2>&1");
    // Shows that qpdf really listed the signature, since the absence check that follows would also
    // pass on empty output.
    EXPECT_NE(json.out.find("\"/ByteRange\""), std::string::npos) << json.out;
    EXPECT_EQ(json.out.find("Named By The Caller"), std::string::npos)
        << "the caller's name stands in the FDF";

    CRizOreGlobal::Destroy();
    UnregisterSecurityHandler(&handler->rec);
    ResetSecurityHandlerState();
}

} // namespace
