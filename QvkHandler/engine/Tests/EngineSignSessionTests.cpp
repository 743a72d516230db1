// The signing session's preparation through the handler record: what the document must become
// by the digest the request names, and the signing ID chosen under the field's seed values
// (IDs from openssl with and without the key usage and the policy the seed values ask for).
#include "EngineTestSupport.h"

#include "EngineInternal.h"

#include "CHxCab.h"
#include "CHxText.h"
#include "CSubPluginPrefs.h"
#include "EmptyCredProvider.h"

#include <HxPKI/PropAttributes.h>
#include <HxPKI/Sessions.h>
#include <HxUtil/Exception.h>
#include <QvkHandler/SigningIDServices.h>

#include "HostTestUser.h"

#include <algorithm>
#include <optional>


using namespace enginetest;
using namespace sigtest;

namespace {

constexpr const char* kPolicy = "1.3.6.1.4.1.55555.1.1";

class EngineSignSession : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AddUserAndPolicy();
        begin = TarvCallbackProc<TarvHandlerBeginOperationProc>(rec.selectCredential);
        auth = TarvCallbackProc<TarvHandlerAuthenticateProc>(rec.authenticateSigner);
    }
    // The DER of the file's certificate as hex.
    std::string CertHex(const std::string& id) { return Hex(ReadFile(ids.Path(id + ".der"))); }
    // Which test ID the engine signs with now: "user", "policy" or "" for none.
    std::string Current() {
        const HxPKI::Credential* id = engine->CurrentID();
        return id ? IDName(*id) : "";
    }
    // A signing request over fresh cabinets, the ID's password in its options.
    using Request = SignerRequest;

    TarvHandlerBeginOperationProc begin = nullptr;
    TarvHandlerAuthenticateProc auth = nullptr;
};

// Seed values: a cabinet of the field's certificate constraints.
CHxCab Texts(const std::vector<std::string>& texts) {
    CHxCab list;
    for (size_t i = 0; i < texts.size(); ++i)
        list.PutText(static_cast<int32_t>(i),
                     CHxText(texts[i].c_str(), TextEncoding::PDFText).Text());
    return list;
}
CHxCab Certs(const std::vector<std::string>& ders) {
    CHxCab list;
    for (size_t i = 0; i < ders.size(); ++i)
        list.PutBinary(static_cast<int32_t>(i),
                       HxUtil::CMemBlob(ders[i].data(), static_cast<uint32_t>(ders[i].size())));
    return list;
}
void Put(CHxCab& into, const char* key, CHxCab child) {
    into.PutCab(key, child.Handover());
}

TEST_F(EngineSignSession, TheDigestTheRequestNamesDecidesTheDocumentsVersion) {
    struct Case {
        int32_t format, digest;
        int32_t minor; // "PDFMinorVersion", 0 absent
        int32_t v;     // "V" of the signature dictionary, 0 absent
    } cases[] = {
        {2, 1, 0, 0}, {2, 2, 0, 0}, {2, 3, 6, 2}, {2, 4, 7, 2}, {2, 5, 7, 2}, {2, 6, 7, 2},
        // Formats 1 and 3 sign with SHA-1, yet the requirement follows the request.
        {1, 5, 7, 2}, {3, 5, 7, 2}, {3, 3, 6, 2}, {1, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + " digest " + std::to_string(c.digest));
        engine->SetDefaultCredential(IDOf("user"), QvkHandler::kUseSign);
        ASSERT_EQ(begin(engine.get(), nullptr, 3, 0, 0, 0), 1) << Exception();
        Request r(c.format, c.digest, "user-pass");
        ASSERT_EQ(auth(engine.get(), &r.rec), 1) << Exception();
        EXPECT_EQ(r.rec.loginState, 1u);
        EXPECT_EQ(r.properties.HasKey("PDFMinorVersion") ? r.properties.GetInt("PDFMinorVersion", -1)
                                                         : 0,
                  c.minor);
        EXPECT_EQ(r.build.HasKey("V") ? r.build.GetInt("V", -1) : 0, c.v);
        ASSERT_TRUE(r.certificates.HasKey(0));
        const HxUtil::CMemBlob first = r.certificates.GetBinary(0);
        EXPECT_EQ(Hex(first.Data(), first.Size()), CertHex("user"));
        EXPECT_EQ(engine->PerformOperation(3), 1);
    }
}

// The signed file as pikepdf reads it: the /V of the signature's build data ("-" when absent).
TEST_F(EngineSignSession, SignedFilesCarryTheBuildDataTheirDigestNeeds) {
    struct Case {
        int32_t digest;
        const char* judged;
    } cases[] = {{2, "-"}, {3, "2"}, {5, "2"}};
    engine->SetDefaultCredential(IDOf("user"), QvkHandler::kUseSign);
    for (const Case& c : cases) {
        SCOPED_TRACE("digest " + std::to_string(c.digest));
        const std::string path = Copy("form.pdf", "digest" + std::to_string(c.digest) + ".pdf");
        SignOptions o;
        o.kind = 2;
        o.digest = c.digest;
        o.password = "user-pass";
        ASSERT_TRUE(SignWithEngine(path, o).begun) << Exception();
        ExpectSignedFile(path, ReadFile(DataDir() / "form.pdf"));
        RunResult judged = Shell(
            "/usr/bin/python3 -c " +
            Quote("import pikepdf,sys; p=pikepdf.open(sys.argv[1]); "
                  "b=p.Root.AcroForm.Fields[0].V.Prop_Build.Filter; "
                  "print(int(b.V) if '/V' in b else '-')") +
            " " + Quote(path) + " 2>&1");
        EXPECT_EQ(judged.out, std::string(c.judged) + "\n");
    }
}

// With "RizOre:EnforceSecureChannel" each new value is checked against the signer's key before
// it is handed out: values of every format still sign, and openssl accepts the detached one.
TEST_F(EngineSignSession, TheSecureChannelCheckPassesGoodValues) {
    CRizOrePrefs().PutBool("RizOre:EnforceSecureChannel", true);
    engine->SetDefaultCredential(IDOf("user"), QvkHandler::kUseSign);
    for (int32_t kind : {1, 2, 3}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const std::string name = "checked" + std::to_string(kind) + ".pdf";
        const std::string path = Copy("form.pdf", name);
        SignOptions o;
        o.kind = kind;
        o.password = "user-pass";
        ASSERT_TRUE(SignWithEngine(path, o).begun) << Exception();
        Ranges ranges = ExpectSignedFile(path, ReadFile(DataDir() / "form.pdf"));
        ASSERT_EQ(ranges.range.size(), 4u);
        if (kind != 2) continue;
        WriteFile(Path("ranges.bin"), ranges.bytes);
        WriteFile(Path("value.der"), DerElement(ranges.contentsHex));
        RunResult v = Shell("openssl cms -verify -binary -inform DER -in " + Quote(Path("value.der")) +
                            " -content " + Quote(Path("ranges.bin")) + " -CAfile " +
                            Quote(ids.Path("root.pem")) + " -purpose any -out /dev/null 2>&1");
        EXPECT_EQ(v.status, 0) << v.out;
    }
}

TEST_F(EngineSignSession, UnacceptableRequestsAreRefusedBeforeAnythingIsPrepared) {
    struct Case {
        int32_t format, digest;
        const char* code; // in the handler's error text: 0x30000180 digest, 0x30000181 format
    } cases[] = {{2, 0, "Error code: 805306752"}, {2, 7, "Error code: 805306752"}, {9, 9, "Error code: 805306752"},
                 {0, 3, "Error code: 805306753"}, {4, 3, "Error code: 805306753"}, {-1, 2, "Error code: 805306753"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + " digest " + std::to_string(c.digest));
        ASSERT_EQ(begin(engine.get(), nullptr, 3, 0, 0, 0), 1) << Exception();
        Request r(c.format, c.digest, "user-pass");
        EXPECT_EQ(auth(engine.get(), &r.rec), -1);
        const std::string error = Exception();
        EXPECT_NE(error.find(c.code), std::string::npos) << error;
        EXPECT_EQ(r.rec.status, 0u) << "nothing reported";
        EXPECT_TRUE(r.certificates.IsEmpty() || !r.certificates.HasKey(0));
        EXPECT_FALSE(r.properties.HasKey("PDFMinorVersion"));
        EXPECT_EQ(engine->PerformOperation(3), 1);
    }
}

// The seed values' certificate constraints choose the signing ID among the user's; an
// optional constraint that no ID meets is dropped, a required one leaves no selection.
TEST_F(EngineSignSession, SeedValuesChooseTheSigningID) {
    struct Case {
        const char* what;
        // Seed values, each empty for none: a key-usage text, the certificate files of
        // "issuer" and "subject", a policy.
        const char *usage, *issuer, *subject, *oid;
        int32_t flags;
        const char* chosen; // "" none qualifies, "*" either
    } cases[] = {
        {"nonRepudiation required", "X1", "", "", "", 0x20, "user"},
        {"nonRepudiation clear", "X0", "", "", "", 0x20, "policy"},
        {"keyEncipherment, optional", "XX1", "", "", "", 0, "user"},
        {"the policy under root", "", "root", "", kPolicy, 0x06, "policy"},
        {"another policy, required", "", "root", "", "1.2.3.4", 0x06, ""},
        {"another issuer, required", "", "other-root", "", "", 0x02, ""},
        {"the user's certificate", "", "", "user", "", 0x01, "user"},
        {"a stranger's certificate, required", "", "", "stranger", "", 0x01, ""},
        {"a stranger's certificate, optional", "", "", "stranger", "", 0, "*"},
        {"a stranger's certificate optional, nonRepudiation clear required", "X0", "", "stranger",
         "", 0x20, "policy"},
    };
    const std::string noSelection = QvkHandler::ResourceText("IDS_ErrNoSelection");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHxCab params, seed;
        if (*c.usage) Put(seed, "keyUsage", Texts({c.usage}));
        if (*c.issuer) Put(seed, "issuer", Certs({ReadFile(ids.Path(c.issuer + std::string(".der")))}));
        if (*c.subject)
            Put(seed, "subject", Certs({ReadFile(ids.Path(c.subject + std::string(".der")))}));
        if (*c.oid) Put(seed, "oid", Texts({c.oid}));
        seed.PutInt("flags", c.flags);
        Put(params, "certspec", std::move(seed));
        const int32_t begun = begin(engine.get(), nullptr, 3, 0, reinterpret_cast<uintptr_t>(params.Cab()), 0);
        if (!*c.chosen) {
            EXPECT_EQ(begun, -1);
            EXPECT_NE(Exception().find(noSelection), std::string::npos);
            EXPECT_EQ(Current(), "");
        } else {
            ASSERT_EQ(begun, 1) << Exception();
            const std::string chosen = Current();
            if (std::string(c.chosen) == "*")
                EXPECT_TRUE(chosen == "user" || chosen == "policy") << chosen;
            else
                EXPECT_EQ(chosen, c.chosen);
            // The chosen ID is the one that signs.
            Request r(2, 3, chosen + "-pass");
            ASSERT_EQ(auth(engine.get(), &r.rec), 1) << Exception();
            const HxUtil::CMemBlob first = r.certificates.GetBinary(0);
            EXPECT_EQ(Hex(first.Data(), first.Size()), CertHex(chosen));
        }
        EXPECT_EQ(engine->PerformOperation(3), 1);
    }
}

// An ID chosen before the operation must meet the seed values; optional ones are dropped for
// the test only.
TEST_F(EngineSignSession, AnIDChosenBeforeMustMeetTheSeedValues) {
    struct Case {
        const char* usage;
        int32_t flags, begun;
    } cases[] = {{"X1", 0x20, 1}, {"X0", 0x20, 0}, {"X0", 0, 1}, {"XX1", 0x20, 1}};
    engine->SetDefaultCredential(IDOf("user"), QvkHandler::kUseSign);
    ASSERT_EQ(begin(engine.get(), nullptr, 3, 0, 0, 0), 1) << Exception();
    ASSERT_EQ(Current(), "user");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.usage) + " flags " + std::to_string(c.flags));
        CHxCab params, seed;
        Put(seed, "keyUsage", Texts({c.usage}));
        seed.PutInt("flags", c.flags);
        Put(params, "certspec", std::move(seed));
        EXPECT_EQ(begin(engine.get(), nullptr, 3, 0, reinterpret_cast<uintptr_t>(params.Cab()), 0), c.begun) << Exception();
        EXPECT_EQ(Current(), "user") << "the ID stays";
    }
}

TEST_F(EngineSignSession, SeedValuesThatCannotBeReadLeaveNoSelection) {
    CHxCab params, seed;
    seed.PutText("flags", CHxText("32", TextEncoding::PDFText).Text()); // an integer is expected
    Put(params, "certspec", std::move(seed));
    EXPECT_EQ(begin(engine.get(), nullptr, 3, 0, reinterpret_cast<uintptr_t>(params.Cab()), 0), -1);
    EXPECT_NE(Exception().find(QvkHandler::ResourceText("IDS_ErrContextSeedValueConstraints")),
              std::string::npos);
    EXPECT_EQ(Current(), "");
    EXPECT_EQ(engine->PerformOperation(3), 1);
    // The next operation without seed values is not held to the failed ones.
    EXPECT_EQ(begin(engine.get(), nullptr, 3, 0, 0, 0), 1) << Exception();
    EXPECT_NE(Current(), "");
}

// A removal notice between the preparation and the value takes the signing ID away: the value
// is refused with the reason and the session goes (also with the secure-channel check on,
// which reads the signer's certificate).
TEST_F(EngineSignSession, AnIDRemovedAfterThePreparationSignsNothing) {
    CRizOrePrefs().PutBool("RizOre:EnforceSecureChannel", true);
    engine->SetDefaultCredential(IDOf("user"), QvkHandler::kUseSign);
    ASSERT_EQ(begin(engine.get(), nullptr, 3, 0, 0, 0), 1) << Exception();
    Request r(2, 3, "user-pass");
    ASSERT_EQ(auth(engine.get(), &r.rec), 1) << Exception();
    auto sign = TarvCallbackProc<TarvHandlerSignProc>(rec.beginSignSession);
    std::string data = "The signed bytes.";
    ByteRangeRecord bytes = WholeRange(data);
    SignatureSizeRequest size{};
    size.size = sizeof size;
    size.subFilterKind = 2;
    size.digestMethod = 3;
    size.source = &bytes;
    ASSERT_EQ(sign(engine.get(), &size), 1) << Exception();

    const HxPKI::Credential removed = *engine->CurrentID();
    engine->CredentialRemoved(removed);
    ASSERT_EQ(engine->CurrentID(), nullptr);
    size.sign = 1;
    EXPECT_EQ(sign(engine.get(), &size), -1);
    EXPECT_NE(Exception().find(QvkHandler::ResourceText("IDS_ErrNoSelection")), std::string::npos)
        << Exception();
    EXPECT_EQ(size.value, nullptr);
    EXPECT_EQ(engine->Context().GetActiveSigSession(), nullptr) << "the session went";
    size.sign = 0;
    EXPECT_EQ(sign(engine.get(), &size), -1) << "nothing left to size";
    EXPECT_EQ(engine->PerformOperation(3), 1);
}

// The signing ID is reported with its login state and prepared whatever that state is (the
// signing dialog asks for a missing password later); it becomes the last used for signing,
// for a certification too.
TEST_F(EngineSignSession, ALockedSignerIsReportedAndStillPrepared) {
    struct Case {
        const char* password;
        uint32_t sigType;
        uint32_t loginState;
    } cases[] = {{"user-pass", 0, 1}, {"", 0, 2}, {"wrong", 0, 2}, {"", 2, 2}, {"user-pass", 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("password \"") + c.password + "\" type " + std::to_string(c.sigType));
        NewEngine(true);
        engine->SetDefaultCredential(IDOf("user"), QvkHandler::kUseSign);
        ASSERT_EQ(begin(engine.get(), nullptr, 3, 0, 0, 0), 1) << Exception();
        ASSERT_EQ(Current(), "user");
        for (int32_t use : {QvkHandler::kUseSign, QvkHandler::kUseCertify})
            engine->SetLastUsedCredential(IDOf("policy"), use);
        Request r(2, 3, c.password);
        r.rec.sigType = c.sigType;
        ASSERT_EQ(auth(engine.get(), &r.rec), 1) << Exception();
        EXPECT_EQ(r.rec.status, 1u);
        EXPECT_EQ(r.rec.loginState, c.loginState);
        EXPECT_NE(engine->Context().GetActiveSigSession(), nullptr) << "the session is prepared";
        ASSERT_TRUE(r.certificates.HasKey(0));
        const HxUtil::CMemBlob first = r.certificates.GetBinary(0);
        EXPECT_EQ(Hex(first.Data(), first.Size()), CertHex("user"));
        EXPECT_EQ(r.properties.GetInt("PDFMinorVersion", 0), 6);
        EXPECT_TRUE(engine->IsStoredLastUsedCredential(IDOf("user"), QvkHandler::kUseSign));
        EXPECT_FALSE(engine->IsStoredLastUsedCredential(IDOf("user"), QvkHandler::kUseCertify));
        EXPECT_EQ(engine->PerformOperation(3), 1);
    }
}

// The signing dialog's login of the chosen ID: typed, prompted (three attempts at most) or
// refused; only a logged-in ID becomes the signer, and the last used for the dialog's use.
TEST_F(EngineSignSession, TheDialogsChosenIDSignsOnceLoggedIn) {
    struct Case {
        const char* typed;
        std::vector<std::string> prompted;
        bool certify;
        int32_t result;
        int asked;
    } cases[] = {
        {"policy-pass", {}, false, 1, 0},
        {"policy-pass", {}, true, 1, 0},
        {"", {"wrong", "policy-pass"}, false, 1, 2},
        {"", {"wrong", "wrong", "wrong", "policy-pass"}, false, 0, 3},
        {"", {}, false, 0, 1},
        {"wrong", {"policy-pass"}, false, 0, 0}, // a typed password is not asked again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\" asked " + std::to_string(c.asked));
        NewEngine(true);
        // The last-used ID (stored by the case before) comes before the default.
        engine->SetDefaultCredential(IDOf("user"), QvkHandler::kUseSign);
        engine->SetLastUsedCredential(IDOf("user"), QvkHandler::kUseSign);
        ASSERT_EQ(begin(engine.get(), nullptr, 3, 0, 0, 0), 1) << Exception();
        ASSERT_EQ(Current(), "user");
        ScriptedPrompt prompt;
        prompt.answers = c.prompted;
        QvkHandler::SetPrompt(&prompt);
        Request r(2, 4, "");
        const HxPKI::Credential chosen = IDOf("policy");
        EXPECT_EQ(engine->LoginAndPrepareSigning(&r.rec, c.certify, chosen,
                                                 osutil::SecretBytes(std::string(c.typed))),
                  c.result);
        QvkHandler::SetPrompt(nullptr);
        EXPECT_EQ(prompt.asked.size(), static_cast<size_t>(c.asked));
        EXPECT_EQ(Current(), c.result ? "policy" : "user");
        const int32_t use = c.certify ? QvkHandler::kUseCertify : QvkHandler::kUseSign;
        EXPECT_EQ(engine->IsLastUsedCredential(chosen, use), c.result == 1);
        if (c.result) {
            const HxUtil::CMemBlob first = r.certificates.GetBinary(0);
            EXPECT_EQ(Hex(first.Data(), first.Size()), CertHex("policy"));
            EXPECT_EQ(r.properties.GetInt("PDFMinorVersion", 0), 7);
        } else {
            EXPECT_FALSE(r.certificates.HasKey(0)) << "nothing prepared";
        }
        EXPECT_EQ(engine->PerformOperation(3), 1);
    }
}

} // namespace

namespace {

extern "C" void DeleteTestSession(void* session) {
    delete static_cast<HxPKI::IDocSigSession*>(session);
}

// A property result whose making failed with each code.
HxPKI::CPropAttributes FailedWith(const std::vector<uint32_t>& codes) {
    HxPKI::CPropAttributes result;
    for (uint32_t code : codes)
        HxPKI::CPropAttributes::AddError(result.GetCab(),
                                         HxUtil::SimpleException(code, "EngineTests", 1));
    return result;
}

} // namespace

// The end of a signing session reports what the signing went on without: the messages of the
// session's property results, the signed attributes' first, in one note; a session whose
// results hold none shows nothing.  The cabinet keeps its session either way.
TEST_F(EngineSignSession, TheEndOfASessionReportsItsPropertyErrors) {
    namespace ui = tarv::host::ui;
    auto end = TarvCallbackProc<TarvHandlerEndSignSessionProc>(rec.endSignSession);
    struct Case {
        const char* name;
        std::vector<std::vector<uint32_t>> signedErrors, unsignedErrors;
        std::vector<uint32_t> shown; // the codes the note names, in order; empty: no note
    } cases[] = {
        {"none", {{}}, {{}, {}}, {}},
        {"a time-stamp that was not had", {{}}, {{0x2200002Au}}, {0x2200002Au}},
        {"signed first, then unsigned",
         {{}, {0x22000018u}},
         {{0x2200001Au, 0x22000029u}},
         {0x22000018u, 0x2200001Au, 0x22000029u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept as the interface, as the engine hands sessions over (a virtual base).
        HxPKI::IDocSigSession* session = new HxPKI::CDocSigSession("Doc", nullptr);
        for (const auto& codes : c.signedErrors)
            session->AddSignedPropResult(FailedWith(codes));
        for (const auto& codes : c.unsignedErrors)
            session->AddUnsignedPropResult(FailedWith(codes));
        CHxCab results;
        QvkHandler::PutPointerEntry(results.Cab(), QvkHandler::kSigSessionKey,
                                    QvkHandler::kSigSessionType, session, &DeleteTestSession);
        const size_t shown = ui::Alerts().size(), failed = ui::Failures().size();
        if (!c.shown.empty()) ui::SetScript(ui::Script().Alert("Error code").Button(1));
        SignSessionReport report{sizeof report, results.Cab()};
        end(engine.get(), &report);
        EXPECT_EQ(ui::Failures().size(), failed);
        ASSERT_EQ(ui::Alerts().size(), shown + (c.shown.empty() ? 0 : 1));
        if (!c.shown.empty()) {
            const std::string& message = ui::Alerts().back().message;
            size_t at = 0;
            for (uint32_t code : c.shown) {
                at = message.find("Error code: " + std::to_string(code), at);
                EXPECT_NE(at, std::string::npos) << code << " in " << message;
            }
        }
        EXPECT_EQ(QvkHandler::GetPointerEntry(results.Cab(), QvkHandler::kSigSessionKey,
                                              QvkHandler::kSigSessionType),
                  session);
    }
}

namespace {

// An ID of a token whose login state can no longer be read once it is listed (the token went
// away).
class GoneTokenID : public HxPKI::ICredential {
public:
    HxUtil::CMemBlob GetCertificate() override {
        return HxUtil::CMemBlob(der.data(), static_cast<uint32_t>(der.size()));
    }
    HxUtil::CText GetName() override { return HxUtil::CText("Gone token"); }
    HxUtil::CText GetDisplayName() override { return HxUtil::CText("Gone token"); }
    const char* GetType() override { return "PKCS11"; }
    HxUtil::CText GetLocation() override { return HxUtil::CText(); }
    HxCrypt::CAlgorithmID GetKeyAlgorithm() override { return HxCrypt::CAlgorithmID(); }
    uint32_t GetLoginState() override {
        if (gone) throw HxUtil::SimpleException(0x10000001u, "EngineTests", __LINE__);
        return HxPKI::kNeedsPassword;
    }
    uint32_t Logout() override { return GetLoginState(); }
    uint32_t PrepareLogin(bool) override { return GetLoginState(); }

    std::string der;
    bool gone = false;
};

class GoneTokenProvider : public tarv::testing::EmptyCredProvider {
public:
    GoneTokenProvider() : EmptyCredProvider("Test_GoneToken") {}
    bool HasSession(HxUtil::MultiSession&) override { return true; }
    HxPKI::CredPosition CredentialsBegin(HxUtil::MultiSession&) override { return At(ids.begin()); }
    HxPKI::CredPosition CredentialsEnd(HxUtil::MultiSession&) override { return At(ids.end()); }

    std::vector<GoneTokenID> ids = std::vector<GoneTokenID>(1);

private:
    using It = std::vector<GoneTokenID>::iterator;
    static HxPKI::CredPosition At(It it) {
        return HxPKI::CredPosition(new HxUtil::CSTLIterator<HxPKI::ICredential, It>(it));
    }
};

// The provider outlives the engines of the case (the registry forgets it when the providers
// shut down).
class SigningListWithAGoneToken : public EngineSignSession {
protected:
    GoneTokenProvider token;
};

// The signing dialog's list leaves out an ID whose entry cannot be made and says so once;
// the other IDs are listed.
TEST_F(SigningListWithAGoneToken, AnIDWhoseEntryCannotBeMadeIsLeftOutWithOneAlert) {
    namespace ui = tarv::host::ui;
    token.ids[0].der = ReadFile(ids.Path("stranger.der"));
    engine->DigitalIDs(); // the providers up
    token.Register();
    NewEngine(true);
    ASSERT_EQ(begin(engine.get(), nullptr, 1, 0, 0, 1), 1) << Exception();
    auto list = [&] {
        SigningWorkflowRequest request;
        request.context = static_cast<CQvkHandlerEngine*>(engine.get());
        std::vector<std::string> names;
        QvkHandler_ListSigningIDs(
            request, [&](const SigningWorkflow::DigitalID& id) { names.push_back(ToUtf8(id.name)); },
            false);
        return names;
    };
    const std::vector<std::string> all = list();
    ASSERT_NE(std::find(all.begin(), all.end(), "Gone token"), all.end());
    const size_t shown = ui::Alerts().size();
    token.ids[0].gone = true;
    ui::SetScript(ui::Script().Alert("The digital ID has problems").Button(1));
    std::vector<std::string> left = all;
    left.erase(std::find(left.begin(), left.end(), "Gone token"));
    EXPECT_EQ(list(), left);
    EXPECT_EQ(ui::Alerts().size(), shown + 1);
    EXPECT_EQ(ui::UnusedAnswers(), std::vector<std::string>{});
    EXPECT_EQ(engine->PerformOperation(1), 1);
}

} // namespace
