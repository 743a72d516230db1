// The signature layer's exported tables called through the host as a sibling plug-in calls
// them: their sizes and versions, the appearance entries' answers without an appearance file,
// bad requests reported as the parameter error, the signed-bytes entries, the certificate
// cabinet questions, the data object for a recipient with texts that stay data, the private
// table's validation-data entries, and the permission overrides and question alert behind them.
#include "SigTestSupport.h"

#include "RizOre/DSS/CDSS.h"
#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/Callbacks/ExportedTables.h"
#include "RizOre/PermissionOverride.h"
#include "RizOre/Settings/SettingsImport.h"
#include "RizOre/Callbacks/SigLayerCallbacks.h"
#include "ValidationChecks.h"

#include "CHxPathName.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "HostTestCore.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"

#include <TarvFileHFT.h>
#include <TarvRizOreHFT.h>
#include <TarvSigHostHFT.h>
#include <TarvSupportHFT.h>
#include <TarvViewDocHFT.h>
#include <filesystem>
#include <fstream>

extern "C" TarvBool32 PluginExportTables();

namespace {

using namespace sigtest;
namespace ui = tarv::host::ui;
namespace R = TarvRizOreEx;
namespace PR = TarvPrivRizOre;

class ExportedTables : public SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        InstallSigLayerTables();
        ASSERT_EQ(PluginExportTables(), 1u);
        rizore = HostGetTable(HostAtom("RizOreHFT"), 0x10000);
        priv = HostGetTable(HostAtom("PrivRizOreHFT"), 0x10000);
        ASSERT_TRUE(rizore && priv);
        ASSERT_TRUE(CRizOreGlobal::Create());
    }
    void TearDown() override {
        SigTest::TearDown();
        CRizOreGlobal::Destroy();
        SetEmbeddedFileFilterMaker(nullptr);
    }
    template <class F> F R_(unsigned n) { return TarvEntry<F>(rizore, n); }
    template <class F> F P_(unsigned n) { return TarvEntry<F>(priv, n); }
    // Whether the host takes a replacement of entry n: only entries the table has.
    bool HasSlot(TarvHFT t, unsigned n) {
        return WithHostFrame(
            [&] {
                HostEntry<TarvSupport::HFTReplaceEntryProc>(
                    gTarvSupportHFT, TarvSupport::kHFTReplaceEntry)(t, n, nullptr, 0);
                return true;
            },
            [](uint32_t) { return false; });
    }
    size_t AlertsWith(const std::string& text) {
        size_t n = 0;
        for (const auto& a : ui::Alerts())
            n += a.message.find(text) != std::string::npos;
        return n;
    }

    TarvHFT rizore = nullptr, priv = nullptr;
};

TEST_F(ExportedTables, TwentySevenAndThirteenEntriesInVersion0x10000) {
    EXPECT_EQ(HostGetTable(HostAtom("RizOreHFT"), 0x10001), nullptr);
    EXPECT_EQ(HostGetTable(HostAtom("PrivRizOreHFT"), 0x10001), nullptr);
    for (unsigned n = 1; n <= 27; ++n)
        EXPECT_NE(rizore[n], nullptr) << n;
    for (unsigned n = 1; n <= 13; ++n)
        EXPECT_NE(priv[n], nullptr) << n;
    EXPECT_FALSE(HasSlot(rizore, 28));
    EXPECT_FALSE(HasSlot(priv, 14));
}

TEST_F(ExportedTables, AppearanceEntriesWithoutAnAppearanceFile) {
    EXPECT_EQ(R_<R::IndexProc>(R::kIsAppearanceIndex)(-1), 0u);
    EXPECT_EQ(R_<R::IndexProc>(R::kIsAppearanceIndex)(0), 0u);
    CHxText name = CHxText::Adopt(R_<R::AppearanceNameAtProc>(R::kAppearanceNameAt)(-1));
    EXPECT_EQ(Utf8(name), "Text appearance");
    EXPECT_EQ(R_<R::AppearanceNameAtProc>(R::kAppearanceNameAt)(0), nullptr);
    EXPECT_EQ(R_<R::CountAppearancesProc>(R::kCountAppearances)(), 0);
    EXPECT_EQ(R_<R::IndexProc>(R::kDeleteAppearance)(0), 0u);
    EXPECT_EQ(R_<R::OpenAppearanceFileProc>(R::kOpenAppearanceFile)(0, 0), 0u);
    uint32_t first = 7, second = 7;
    R_<R::CountTrackedSignaturesProc>(R::kCountTrackedSignatures)(nullptr, &first, &second);
    EXPECT_EQ(first + second, 0u);
    R_<R::CountTrackedSignaturesProc>(R::kCountTrackedSignatures)(nullptr, nullptr, nullptr);
    EXPECT_EQ(R_<R::ReleaseTrackedSignaturesProc>(R::kReleaseTrackedSignatures)(nullptr), 1u);
    // No tracked signature: nothing refreshed, nothing shown again.
    std::string path = Copy("form.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    CQelObj field = Field(doc, "Sig1");
    uintptr_t request[7] = {
        0, 0, reinterpret_cast<uintptr_t>(doc.Doc()), field.Value().a, field.Value().b, 0, 0};
    EXPECT_EQ(R_<R::RequestProc>(R::kRefreshSigAppearance)(request), 0u);
    EXPECT_EQ(tarv::host::Host::Get().CallCount("TelvorHFT", TarvTelvorAP::kDocumentNotice), 0u);
    // The trusted identities come later: their failure values.
    EXPECT_EQ(R_<R::TrustBitProc>(R::kGetCertificateTrustBit)(nullptr, 0), 0);
    EXPECT_EQ(R_<R::TrustFlagsProc>(R::kGetCertificateTrustFlags)(nullptr, 0, nullptr, nullptr),
              0u);
}

TEST_F(ExportedTables, BadExportAndFDFRequestsAreReportedAsAParameterError) {
    ui::SetScript(ui::Script()
                      .Alert("A parameter is not valid.", true)
                      .Button(1)
                      .Alert("The file does not exist.", true));
    uintptr_t none[7] = {};
    uintptr_t kinds[7] = {0, 0, 0, 7, 1, 0, 0}; // data, but no kind 1 to 3
    EXPECT_EQ(R_<R::RequestProc>(R::kExportCertificate)(none), 0u);
    EXPECT_EQ(R_<R::RequestProc>(R::kExportCertificate)(kinds), 0u);
    EXPECT_EQ(R_<R::RequestProc>(R::kOpenFDF)(nullptr), 0u);
    EXPECT_EQ(AlertsWith("A parameter is not valid."), 3u);
    // An FDF that is not there.
    CHxPathName missing(Path("missing.fdf").c_str(), false);
    uintptr_t fdf[7] = {0,
                        0,
                        0,
                        0,
                        reinterpret_cast<uintptr_t>(missing.Path()),
                        reinterpret_cast<uintptr_t>(missing.FileSys()),
                        0};
    EXPECT_EQ(R_<R::RequestProc>(R::kOpenFDF)(fdf), 0u);
    EXPECT_EQ(AlertsWith("The file does not exist."), 1u);
    EXPECT_TRUE(ui::Failures().empty());
}

TEST_F(ExportedTables, AnFDFHandedInGoesToTheOpenStateByItsKind) {
    ui::SetScript(ui::Script()
                      .Alert("This data cannot be imported on this platform.")
                      .Button(1)
                      .Alert("A parameter is not valid.")
                      .Button(1));
    const std::string path = Path("dirs.fdf");
    WriteFile(path, "%FDF-1.2\n1 0 obj\n<< /FDF << /Qvk << /Type /Qvk /V 196617 /R 131093 "
                    "/DirSettings [ << >> ] >> >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n");
    CHxPathName p(path.c_str(), false);
    uintptr_t request[7] = {
        0, 0, 0, 3, reinterpret_cast<uintptr_t>(p.Path()), reinterpret_cast<uintptr_t>(p.FileSys()),
        0};
    EXPECT_EQ(R_<R::RequestProc>(R::kOpenFDF)(request), 1u) << "directory settings: shown, done";
    request[3] = 9;
    EXPECT_EQ(R_<R::RequestProc>(R::kOpenFDF)(request), 0u) << "a kind of its own";
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    EXPECT_TRUE(ui::Failures().empty());
}

TEST_F(ExportedTables, SignedBytesThroughTheTable) {
    std::string data(300, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    ByteRangeRecord r{};
    r.size = sizeof r;
    r.rangeCount = 2;
    r.buffer = reinterpret_cast<uint8_t*>(data.data());
    r.bufferSize = static_cast<int32_t>(data.size());
    r.ranges[0] = {0, 100, 100};
    r.ranges[1] = {200, 300, 0};
    auto read = R_<R::ReadByteRangeChunkProc>(R::kReadByteRangeChunk);
    uint8_t* chunk = nullptr;
    int32_t n = 0;
    ASSERT_EQ(read(&r, 8096, &chunk, &n), 1u);
    EXPECT_EQ(n, 100);
    ASSERT_EQ(read(&r, 8096, &chunk, &n), 1u);
    EXPECT_EQ(chunk, r.buffer + 200);
    EXPECT_EQ(read(&r, 8096, &chunk, &n), 0u);
    R_<R::RewindByteRangeProc>(R::kRewindByteRange)(&r);
    EXPECT_EQ(r.offset, 0);
    EXPECT_EQ(r.rangeIndex, 0);
    uint8_t digest[64] = {};
    ASSERT_EQ(R_<R::DigestByteRangeProc>(R::kDigestByteRange)(&r, digest, 2), 1u);
    EXPECT_EQ(Hex(digest, 20), Hex(Digest(data.substr(0, 100) + data.substr(200), "SHA1")));
    EXPECT_EQ(R_<R::DigestByteRangeProc>(R::kDigestByteRange)(&r, digest, 7), 0u);
}

TEST_F(ExportedTables, CabinetsHoldingTheBuiltInRootOrThePolicyCertificate) {
    std::string signer = ReadFile(DataDir() / "signer.der");
    HxUtil::CMemBlob root = BuiltInRoot(0);
    CHxCab cab;
    cab.PutBinary("0", HxUtil::CMemBlob(signer.data(), uint32_t(signer.size())));
    EXPECT_EQ(R_<R::CabProc>(R::kCabHasRootCertificate)(cab.Cab()), 0u);
    EXPECT_EQ(R_<R::CabProc>(R::kCabHasPolicyCertificate)(cab.Cab()), 0u);
    cab.PutBinary("1", root);
    EXPECT_EQ(R_<R::CabProc>(R::kCabHasRootCertificate)(cab.Cab()), 1u);
    EXPECT_EQ(R_<R::CabProc>(R::kCabHasRootCertificate)(CHxCab().Cab()), 0u);

    // A certificate under the test policy, made by openssl.
    std::string der = Path("policy.der");
    RunResult made = Shell(
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + Quote(Path("k.pem")) +
        " -subj /CN=Policy -days 30 -addext certificatePolicies=1.2.840.113583.1.2.2 -outform "
        "DER -out " +
        Quote(der) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.out;
    std::string policy = ReadFile(der);
    cab.PutBinary("2", HxUtil::CMemBlob(policy.data(), uint32_t(policy.size())));
    EXPECT_EQ(R_<R::CabProc>(R::kCabHasPolicyCertificate)(cab.Cab()), 1u);
    EXPECT_EQ(P_<PR::CabHasCertExtensionProc>(PR::kCabHasCertExtension)(CHxCab().Cab()), 0u);
    EXPECT_EQ(P_<PR::CabHasCertExtensionProc>(PR::kCabHasCertExtension)(cab.Cab()), 0u);
}

struct FilterCall {
    TarvPDDoc doc;
    std::string certificate;
    int32_t keysRefused, embedRefused;
};
std::vector<FilterCall> gFilterCalls;
bool MakeFilter(TarvPDDoc doc, const HxUtil::IConstMem& cert) {
    CPDDoc d(doc);
    gFilterCalls.push_back({doc,
                            std::string(reinterpret_cast<const char*>(cert.Data()), cert.Size()),
                            d.PermRequest(1, 9, nullptr), d.PermRequest(9, 20, nullptr)});
    return true;
}

TEST_F(ExportedTables, ADataObjectForARecipientTakesItsTextsAsData) {
    tarv::host::script::StartScripting();
    std::string path = Copy("form.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    std::string cert = ReadFile(DataDir() / "signer.der");
    auto der = reinterpret_cast<const uint8_t*>(cert.data());
    auto import = R_<R::ImportDataObjectProc>(R::kImportDataObject);
    // The file to embed, under a name of the script's own syntax.
    const std::string embedded = (std::filesystem::path(path).parent_path() / "it's \"quoted\"").string();
    { std::ofstream(embedded, std::ios::binary) << "embedded bytes"; }
    const char* name = embedded.c_str();
    const char* file = "x\"); app.alert(\"pwned\"); (\"";
    // Without the crypt filter's maker nothing is embedded.
    EXPECT_EQ(import(name, file, der, int32_t(cert.size()), doc.Doc()), 0u);
    EXPECT_TRUE(tarv::host::script::MethodCalls().empty());

    gFilterCalls.clear();
    SetEmbeddedFileFilterMaker(&MakeFilter);
    tarv::host::pdf::RefusePermission(doc.Doc(), 1, 9, 1);
    tarv::host::pdf::RefusePermission(doc.Doc(), 9, 20, 2);
    EXPECT_EQ(import(name, file, der, int32_t(cert.size()), doc.Doc()), 1u);
    ASSERT_EQ(gFilterCalls.size(), 1u);
    EXPECT_EQ(gFilterCalls[0].certificate, cert);
    EXPECT_EQ(gFilterCalls[0].keysRefused, 0) << "lifted while the filter is added";
    EXPECT_EQ(gFilterCalls[0].embedRefused, 0);
    EXPECT_NE(doc.PermRequest(1, 9, nullptr), 0) << "restored afterwards";
    EXPECT_NE(doc.PermRequest(9, 20, nullptr), 0);
    const auto& calls = tarv::host::script::MethodCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].document, doc.Doc());
    EXPECT_EQ(calls[0].method, "importDataObject");
    EXPECT_EQ(calls[0].arguments, (std::vector<std::string>{file, name}));

    // A missing piece or bytes that are no certificate: nothing.
    EXPECT_EQ(import(nullptr, file, der, int32_t(cert.size()), doc.Doc()), 0u);
    EXPECT_EQ(import(name, file, der, int32_t(cert.size()), nullptr), 0u);
    EXPECT_EQ(import(name, file, reinterpret_cast<const uint8_t*>("junk"), 4, doc.Doc()), 0u);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ExportedTables, ThePrivateTableRecordsAndRemovesValidationData) {
    std::string path = Copy("form.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    SignDocumentField(doc, path, *handler, SignOptions{});
    CQelObj field = Field(doc, "Sig1");
    auto record = P_<PR::RecordValidationDataProc>(PR::kRecordValidationData);
    EXPECT_EQ(record(doc.Doc(), field.Value(), field.Value()), 0u) << "no record for the document";

    CDSS& dss = *GetRizOreGlobal()->GetAppearances()->FindDocRecord(doc.Doc(), true)->GetDSS();
    CSigDict sd;
    Bind(sd, doc, field.DictGet(QelAtom("V")));
    sd.Load();
    HxPKI::CSigVerInfo info(&dss.Store());
    std::string crl = ReadFile(DataDir() / "evidence-crl.der");
    info.addCRL(HxUtil::CMemBlob(crl.data(), uint32_t(crl.size())));
    dss.Store().recordInformation(sd.value, info);
    EXPECT_EQ(record(doc.Doc(), field.Value(), field.Value()), 1u);
    EXPECT_EQ(record(doc.Doc(), CQelObj().Value(), field.Value()), 0u) << "not a field";

    CHxCab sigInfo =
        CHxCab::Adopt(P_<PR::GetSigInfoCabProc>(PR::kGetSigInfoCab)(doc.Doc(), field.Value()));
    EXPECT_FALSE(sigInfo.IsEmpty());
    CQelObj text = Field(doc, "Name");
    EXPECT_EQ(P_<PR::GetSigInfoCabProc>(PR::kGetSigInfoCab)(doc.Doc(), text.Value()), nullptr);

    P_<PR::RemoveValidationDataProc>(PR::kRemoveValidationData)(doc.Doc(), field.Value(),
                                                                field.Value(), 0, 0);
    EXPECT_EQ(dss.Store().findInformation(sd.value), nullptr);
    EXPECT_EQ(record(doc.Doc(), field.Value(), field.Value()), 0u);
}

TEST_F(ExportedTables, PermissionOverridesUndoExactlyWhatTheyApplied) {
    std::string path = Copy("form.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    std::vector<uint64_t> base(4, 0);
    auto calls = [&] {
        std::string out;
        unsigned entries[] = {253u, 131u, 254u, 132u};
        for (int i = 0; i < 4; ++i)
            out += std::to_string(tarv::host::Host::Get().CallCount("CoreTool", entries[i]) -
                                  base[i]) +
                   " ";
        return out;
    };
    struct Case {
        int level;
        const char* during; // calls of 253, 131, 254, 132 while the scope lives
        const char* after;
        bool first, second;
    } cases[] = {
        {0, "0 0 0 0 ", "0 0 0 0 ", false, false},
        {1, "1 0 0 0 ", "1 0 1 0 ", true, false},
        {2, "1 1 0 0 ", "1 1 1 1 ", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        int32_t op = 20 + c.level;
        unsigned entries[] = {253u, 131u, 254u, 132u};
        for (int i = 0; i < 4; ++i)
            base[i] = tarv::host::Host::Get().CallCount("CoreTool", entries[i]);
        tarv::host::pdf::RefusePermission(doc.Doc(), 9, op, c.level);
        {
            PermissionOverrideScope scope(doc.Doc(), 9, op);
            EXPECT_EQ(calls(), c.during);
            EXPECT_EQ(scope.FirstApplied(), c.first);
            EXPECT_EQ(scope.SecondApplied(), c.second);
            EXPECT_EQ(doc.PermRequest(9, op, nullptr), 0);
        }
        EXPECT_EQ(calls(), c.after);
        EXPECT_EQ(doc.PermRequest(9, op, nullptr), c.level);
    }
    // A scope over no document asks nothing.
    uint64_t asked = tarv::host::Host::Get().CallCount("PDModel", 361);
    { PermissionOverrideScope none(nullptr, 1, 9); }
    EXPECT_EQ(tarv::host::Host::Get().CallCount("PDModel", 361), asked);
}

TEST_F(ExportedTables, TheQuestionAlertAnswersYesNoAndCancel) {
    struct Case {
        int32_t withCancel;
        int button;
        int answer;
        size_t buttons;
    } cases[] = {{0, 1, 3, 2}, {0, 2, 4, 2}, {1, 1, 3, 3}, {1, 2, 4, 3}, {1, 3, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.withCancel) + " " + std::to_string(c.button));
        ui::SetScript(ui::Script().Alert("Proceed?").Button(c.button));
        CHxText message("Proceed?", TextEncoding::Viewer8Bit);
        EXPECT_EQ(ShowWyAlertQuestion(2, message.Text(), c.withCancel), c.answer);
        const auto& shown = ui::Alerts().back();
        size_t present = 0;
        for (const std::string& b : shown.buttons)
            present += !b.empty();
        EXPECT_EQ(present, c.buttons);
    }
}

struct SettingsStore : ISettingsImport {
    bool Merge(const std::string& xml, uint32_t mask) override {
        merged.push_back(xml + " " + std::to_string(mask));
        return xml.find("<SecuritySettings>") != std::string::npos;
    }
    bool Apply() override {
        ++applied;
        return true;
    }
    std::vector<std::string> merged;
    int applied = 0;
};

TEST_F(ExportedTables, SettingsAttachedToADocumentAreImportedAsTheCertifierOrTheUserAllows) {
    SettingsStore store;
    SetSettingsImport(&store);
    auto import = P_<PR::ImportSettingsProc>(PR::kImportSettings);
    const std::string xml = "<SecuritySettings><x/></SecuritySettings>";
    struct Case {
        const char* name;
        bool attached, trusted;
        uint16_t mayAsk;
        std::vector<int> answers; // buttons for the questions asked, in order
        int32_t result;
        int applied;
    } cases[] = {
        {"no attachment", false, false, 1, {}, 0, 0},
        {"may not ask, not trusted", true, false, 0, {}, 0, 0},
        {"certified by a trusted certifier", true, true, 0, {}, 2, 1},
        {"first question declined", true, false, 1, {2}, 1, 0},
        {"second question declined", true, false, 1, {1, 2}, 1, 0},
        {"both questions agreed", true, false, 1, {1, 1}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Copy("form.pdf", std::string(c.name) + ".pdf");
        CPDDoc doc = Open(path);
        if (c.attached)
            WriteFile(tarv::host::pdf::AttachedFilesFolder(doc.Doc()) + "/SecuritySettings.xml",
                      xml);
        tarv::host::sig::SetCertificationValid(doc.Doc(), c.trusted);
        ui::Script script;
        const char* questions[] = {"The certifier of these settings is not trusted.",
                                   "Do you want to install the settings anyway?"};
        for (size_t i = 0; i < c.answers.size(); ++i)
            script.Alert(questions[i]).Button(c.answers[i]);
        ui::SetScript(script);
        size_t alerts = ui::Alerts().size();
        store.merged.clear();
        store.applied = 0;
        EXPECT_EQ(import(doc.Doc(), c.mayAsk, 0), c.result);
        EXPECT_EQ(ui::Alerts().size() - alerts, c.answers.size()) << "questions asked";
        EXPECT_TRUE(ui::UnusedAnswers().empty());
        EXPECT_TRUE(ui::Failures().empty());
        EXPECT_EQ(store.applied, c.applied);
        EXPECT_EQ(store.merged.size(), c.attached ? 1u : 0u);
        if (c.attached) {
            EXPECT_EQ(store.merged[0], xml + " 255");
        }
    }
    // One category, and no store at all.
    std::string path = Copy("form.pdf", "one.pdf");
    CPDDoc doc = Open(path);
    WriteFile(tarv::host::pdf::AttachedFilesFolder(doc.Doc()) + "/SecuritySettings.xml", xml);
    tarv::host::sig::SetCertificationValid(doc.Doc(), true);
    store.merged.clear();
    EXPECT_EQ(import(doc.Doc(), 0, 1), 2);
    EXPECT_EQ(store.merged, (std::vector<std::string>{xml + " 2"}));
    // The settings file is read through a host stream asked for with the parameter 8194.
    const std::vector<std::string> streams =
        tarv::host::Host::Get().CallsTo("TarvSupport", TarvFiles::kOpenFileStream);
    ASSERT_FALSE(streams.empty());
    EXPECT_EQ(streams.back(), "(ptr, 0x2002)");
    SetSettingsImport(nullptr);
    EXPECT_EQ(import(doc.Doc(), 0, 0), 0);
    EXPECT_EQ(import(nullptr, 1, 0), 0);
}

// A tracker of the appearance code's kind: it tracks one signature per document.
struct OneSignatureTracker : SigDocRecords {
    OneSignatureTracker() : SigDocRecords(nullptr) {}
    void CountSignatures(TarvPDDoc doc, uint32_t* first, uint32_t* second) override {
        if (doc != tracked) return;
        if (first) *first = 1;
        if (second) *second = 2;
    }
    bool ReleaseSignatures(TarvPDDoc doc) override {
        released.push_back(doc);
        return doc == tracked;
    }
    bool RefreshSignature(TarvPDDoc owner, const CQelObj&, const CQelObj&) override {
        return owner == tracked;
    }
    TarvPDDoc tracked = nullptr;
    std::vector<TarvPDDoc> released;
};

TEST_F(ExportedTables, TrackedSignaturesThroughTheTrackerHandedIn) {
    std::string path = Copy("form.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    auto tracker = std::make_unique<OneSignatureTracker>();
    OneSignatureTracker* t = tracker.get();
    t->tracked = doc.Doc();
    GetRizOreGlobal()->SetAppearances(std::move(tracker));
    uint32_t first = 0, second = 0;
    R_<R::CountTrackedSignaturesProc>(R::kCountTrackedSignatures)(doc.Doc(), &first, &second);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    R_<R::CountTrackedSignaturesProc>(R::kCountTrackedSignatures)(nullptr, &first, &second);
    EXPECT_EQ(first + second, 0u) << "zeroed first";
    EXPECT_EQ(R_<R::ReleaseTrackedSignaturesProc>(R::kReleaseTrackedSignatures)(doc.Doc()), 1u);
    EXPECT_EQ(R_<R::ReleaseTrackedSignaturesProc>(R::kReleaseTrackedSignatures)(nullptr), 0u);
    EXPECT_EQ(t->released.size(), 2u);

    CQelObj field = Field(doc, "Sig1");
    uintptr_t request[7] = {
        0, 0, reinterpret_cast<uintptr_t>(doc.Doc()), field.Value().a, field.Value().b, 0, 0};
    uint64_t shown = tarv::host::Host::Get().CallCount("TelvorHFT", TarvTelvorAP::kDocumentNotice);
    EXPECT_EQ(R_<R::RequestProc>(R::kRefreshSigAppearance)(request), 1u);
    EXPECT_EQ(tarv::host::Host::Get().CallCount("TelvorHFT", TarvTelvorAP::kDocumentNotice),
              shown + 1);
    // A field that is not a dictionary is refused before the tracker is asked.
    CQelObj number = CQelDoc(doc.GetQelDoc()).NewInteger(1, false);
    request[3] = number.Value().a;
    request[4] = number.Value().b;
    EXPECT_EQ(R_<R::RequestProc>(R::kRefreshSigAppearance)(request), 0u);
    EXPECT_EQ(R_<R::RequestProc>(R::kRefreshSigAppearance)(nullptr), 0u);
    EXPECT_EQ(tarv::host::Host::Get().CallCount("TelvorHFT", TarvTelvorAP::kDocumentNotice),
              shown + 1);
    GetRizOreGlobal()->SetAppearances(nullptr);
}

extern "C" uint32_t GrantAll(const uint8_t*, int32_t, TarvCab, TarvCab) {
    return 0xFFFF;
}

TEST_F(ExportedTables, ValidationAsksTheTrustedIdentitiesThroughTheTableAndWarnsOfTestPolicies) {
    std::string signer = ReadFile(DataDir() / "signer.der");
    CHxCab certs;
    certs.PutBinary("0", HxUtil::CMemBlob(signer.data(), uint32_t(signer.size())));
    // Not held: asked straight, and the identities grant nothing yet.
    gRizOreHFT.hft = nullptr;
    EXPECT_EQ(ConfirmTrustWithIdentities(8 | 2, certs), 2);
    EXPECT_EQ(ConfirmTrustWithIdentities(2, certs), 2);
    // Held: asked through entry 18 as a sibling plug-in would have it answered.
    gRizOreHFT.hft = rizore;
    HostEntry<TarvSupport::HFTReplaceEntryProc>(gTarvSupportHFT, TarvSupport::kHFTReplaceEntry)(
        rizore, R::kGetCertificateTrustFlags, HostCallback(reinterpret_cast<TarvProc>(&GrantAll)),
        0);
    EXPECT_EQ(ConfirmTrustWithIdentities(8 | 2, certs), 8 | 2);
    EXPECT_EQ(ConfirmTrustWithIdentities(8, CHxCab()), 8) << "no certificate: nothing asked";
    gRizOreHFT.hft = nullptr;

    // The test policy is pointed out once per validation, with an OK button.
    EXPECT_FALSE(WarnOfTestPolicy(certs));
    RunResult made = Shell(
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + Quote(Path("k.pem")) +
        " -subj /CN=Policy -days 30 -addext certificatePolicies=1.2.840.113583.1.2.2 -outform "
        "DER -out " +
        Quote(Path("policy.der")) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.out;
    std::string policy = ReadFile(Path("policy.der"));
    certs.PutBinary("1", HxUtil::CMemBlob(policy.data(), uint32_t(policy.size())));
    ui::SetScript(ui::Script().Alert("This certificate was issued under a test policy."));
    EXPECT_TRUE(WarnOfTestPolicy(certs));
    ASSERT_FALSE(ui::Alerts().empty());
    EXPECT_EQ(ui::Alerts().back().message, "This certificate was issued under a test policy.");
    EXPECT_TRUE(ui::Failures().empty());
    // With the host's pre-release switch on, nothing is pointed out.
    ASSERT_NE(gFeatHFT.hft, nullptr);
    tarv::host::sig::SetFeatureQuery(1);
    size_t shown = ui::Alerts().size();
    EXPECT_FALSE(WarnOfTestPolicy(certs));
    EXPECT_EQ(ui::Alerts().size(), shown);
}

} // namespace

#include "RizOre/State/CGetMDPSettingDlg.h"
#include "RizOre/Export/CertExportRequest.h"

namespace {

using namespace sigtest;

TEST_F(ExportedTables, TheCertificationPermissionDialogAnswersOkOnly) {
    std::string path = Copy("form.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    MDPSettings settings;
    settings.level = 1;
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        ui::SetScript(ui::Script()
                          .Dialog("rtkGetMDPSetting")
                          .Press(ok ? ui::ItemRef::Default() : ui::ItemRef::Cancel()));
        CGetMDPSettingDlg dialog(settings);
        EXPECT_EQ(CGetMDPSettingDlg::DoModal(dialog, doc.Doc()), ok);
        EXPECT_EQ(dialog.Settings().level, 1);
        EXPECT_TRUE(ui::Failures().empty());
        EXPECT_TRUE(ui::UnusedAnswers().empty());
    }
    // A failure while opening it is reported and answers false.
    ui::SetScript(ui::Script().Alert("The viewer reported an error.", true));
    tarv::host::Host::Get().FailEntry("TarvView", TarvViewDoc::kViewerDoc, 0x40000001);
    size_t alerts = ui::Alerts().size();
    CGetMDPSettingDlg failing(settings);
    EXPECT_FALSE(CGetMDPSettingDlg::DoModal(failing, doc.Doc()));
    EXPECT_EQ(ui::Alerts().size(), alerts + 1);
    EXPECT_TRUE(ui::Failures().empty());
}

TEST_F(ExportedTables, AFreshExportRequest) {
    CertExportRequest r;
    uintptr_t words[] = {r.dataKind,         r.destination, r.sign,        r.requestKind,
                         r.requestConfirmed, r.callerWord1, r.callerWord2, r.exportPathChanged};
    for (uintptr_t w : words)
        EXPECT_EQ(w, 0u);
    EXPECT_EQ(r.interactive, 1u);
    EXPECT_TRUE(r.identifier.empty());
    EXPECT_EQ(r.data, nullptr);
    EXPECT_EQ(r.prefs, nullptr);
    EXPECT_EQ(r.handler, nullptr);
    EXPECT_STREQ(r.DefaultFileNameString(), "IDS_ExportDataFileName");
    r.dataKind = 1;
    EXPECT_STREQ(r.DefaultFileNameString(), "IDS_ExportCertFileName");
    r.requestKind = 1;
    EXPECT_STREQ(r.DefaultFileNameString(), "IDS_ExportCertRequestFileName");
    // The caller's contact cabinet outlives the request.
    CHxCab contacts;
    contacts.PutString("cn", "Alice");
    {
        CertExportRequest held;
        held.data = contacts.Cab();
    }
    EXPECT_STREQ(contacts.GetString("cn"), "Alice");
}

} // namespace
