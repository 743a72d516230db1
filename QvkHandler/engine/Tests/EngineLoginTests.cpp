// Logging in through the handler record: digital-ID files named by path and found by the
// discovery run without user interface, the user's IDs matched by certificate criteria, the
// other login codes; the files, their cached certificates and the default and last-used IDs
// kept in the profile for the next run of the host; signing after a login; time-stamps from
// a loopback responder.
#include "EngineTestSupport.h"

#include "CHxCab.h"
#include "CSubPluginPrefs.h"
#include "EngineInternal.h"
#include "Jq_PrefsImpl.h"
#include "SecretForms.h"

#include <HxPKI/CertSource.h>

#include <HxCrypt/Certificates/CertParty.h>

#include <QvkHandler/ProviderImports.h>
#include <RizOre/State/CRizOreGlobal.h>

#include <HostTestNet.h>
#include <TsaTestSupport.h>

#include <algorithm>
#include <functional>
#include <set>

using namespace enginetest;
using namespace sigtest;

namespace {

using Names = std::set<std::string>;

class EngineLogin : public EngineTest {
protected:
    int32_t Login(int32_t code, TarvCab params, int32_t ui = 0) {
        return TarvCallbackProc<TarvHandlerLoginProc>(rec.login)(engine.get(), code, params, ui);
    }
    static void PutText(CHxCab& cab, const char* key, const std::string& value) {
        cab.PutText(key, CHxText(value.c_str(), TextEncoding::PDFText).Text());
    }
    // The common names of the engine's digital IDs.
    Names IDs() {
        Names out;
        for (const HxPKI::Credential& id : engine->DigitalIDs())
            out.insert(ToUtf8(HxCrypt::getPartyCN(id.GetCertificate(), true)));
        return out;
    }
    // The common name of the ID the engine takes for signing without asking ("" for none).
    std::string Signer() {
        auto id = engine->ChooseDigitalIDSilently(QvkHandler::kUseSign);
        return id ? ToUtf8(HxCrypt::getPartyCN(id->GetCertificate(), true)) : "";
    }
    // The ID of that common name.
    HxPKI::Credential ID(const std::string& cn) {
        for (const HxPKI::Credential& id : engine->DigitalIDs())
            if (ToUtf8(HxCrypt::getPartyCN(id.GetCertificate(), true)) == cn) return id;
        throw std::runtime_error("no digital ID " + cn);
    }
    // The paths of the profile's digital-ID file list.
    std::vector<std::string> ListedFiles() {
        std::vector<std::string> out;
        CQvkHandlerPrefs prefs;
        CHxCab list = CHxCab::Adopt(prefs.GetCab(QvkHandler::FileCredProviderImports::kListName));
        for (int32_t i = 0; !list.IsEmpty() && list.HasKey(i); ++i) {
            CHxCab entry = list.GetCab(i);
            out.push_back(QvkHandler::TextEntry(entry, "Path"));
        }
        return out;
    }
    // As the next run of the program on the same profile: the engine, its providers and the
    // host end; a new host reads the profile from disk.
    void NextRun() {
        engine.reset();
        CRizOreGlobal::Destroy();
        QvkHandler::ShutdownProviders();
        Jq_PrefsRelease();
        handler.reset();
        BootWithBundle();
        ResetHandlerRecords();
        handler = std::make_unique<TestHandler>();
        NewEngine(true);
    }
    void ForgetLastUsed() {
        for (int32_t use : {0, 1, 2})
            QvkHandler::RemoveStoredID(QvkHandler::LastUsedKey(use));
    }
    std::string Text(const char* id) { return QvkHandler::ResourceText(id); }
};

const char* const kUser = "Engine Test User";
const char* const kStranger = "Engine Stranger";
const char* const kExpired = "Engine Expired User";

// Login code 1: each case starts without digital-ID files, adds the known ones, logs in with
// the cabinet the case fills and reads the answer, the exception text, the IDs the engine
// lists afterwards and the ID it then takes for signing.
TEST_F(EngineLogin, LogInCases) {
    // A login that asks for the file's signing ID: no criteria, the file's ID that may sign.
    auto SigningIDOf = [&](const char* file, const char* password) {
        return [&, file, password](CHxCab& c) {
            PutText(c, "cDIPath", ids.Path(file));
            PutText(c, "cPassword", password);
            CHxCab any;
            any.EnsureCab();
            c.PutCab("oEndUserSignCert", any.Handover());
        };
    };
    const std::string upper = Path("USER.P12");
    WriteFile(upper, ReadFile(ids.Path("user.p12")));
    const HxUtil::CMemBlob userDer = ids.Der("user.der"), strangerDer = ids.Der("stranger.der");
    const std::string pfxHex =
        Shell("od -An -tx1 -v " + Quote(ids.Path("user.p12")) + " | tr -d ' '").out;
    struct Case {
        const char* name;
        std::vector<std::string> known;
        std::function<void(CHxCab&)> fill;
        int32_t result;
        const char* error; // the identifier of the exception text, or null for none
        Names after;
        std::string signer;
        size_t listed = SIZE_MAX; // files in the profile's list: one per ID unless given
        const char* cause = nullptr; // the identifier of the error's cause, if any
        // The beginning of the exception's own text (with no brackets) or of its cause's, for
        // a text that names a day.
        const char* errorBegins = nullptr;
        const char* causeBegins = nullptr;
        // The ID that signs next, the login's signing ID ("" for none).
        std::string current;
    } cases[] = {
        {"a file and its password",
         {},
         [&](CHxCab& c) {
             PutText(c, "cDIPath", ids.Path("user.p12"));
             PutText(c, "cPassword", "user-pass");
         },
         1, nullptr, {kUser}, kUser},
        {"the extension in capitals",
         {},
         [&](CHxCab& c) {
             PutText(c, "cDIPath", upper);
             PutText(c, "cPassword", "user-pass");
         },
         1, nullptr, {kUser}, kUser},
        {"a second file beside a known one",
         {"stranger"},
         [&](CHxCab& c) {
             PutText(c, "cDIPath", ids.Path("user.p12"));
             PutText(c, "cPassword", "user-pass");
         },
         1, nullptr, {kUser, kStranger}, kUser},
        {"the bytes of a file in hexadecimal digits, lines broken",
         {},
         [&](CHxCab& c) {
             PutText(c, "cPFX", pfxHex);
             PutText(c, "cPassword", "user-pass");
         },
         1, nullptr, {kUser}, kUser, 0},
        {"a wrong password adds nothing",
         {},
         [&](CHxCab& c) {
             PutText(c, "cDIPath", ids.Path("user.p12"));
             PutText(c, "cPassword", "wrong");
         },
         0, "IDS_CredFileWrongPassword", {}, ""},
        {"a wrong password for a known file",
         {"user"},
         [&](CHxCab& c) {
             PutText(c, "cDIPath", ids.Path("user.p12"));
             PutText(c, "cPassword", "wrong");
         },
         0, "IDS_CredFileWrongPassword", {kUser}, kUser},
        {"a file that does not exist",
         {},
         [&](CHxCab& c) {
             PutText(c, "cDIPath", Path("none.p12"));
             PutText(c, "cPassword", "user-pass");
         },
         -2, "IDS_ErrFileDoesNotExist", {}, ""},
        {"only a password: every known ID logs in",
         {"user"},
         [&](CHxCab& c) { PutText(c, "cPassword", "user-pass"); },
         1, nullptr, {kUser}, kUser},
        {"only a password that one ID refuses",
         {"user", "stranger"},
         [&](CHxCab& c) { PutText(c, "cPassword", "user-pass"); },
         0, nullptr, {kUser, kStranger}, kUser},
        {"no password and no user interface",
         {"user"},
         [&](CHxCab& c) { PutText(c, "cMsg", "a note"); },
         -2, "IDS_ErrMissingArg", {kUser}, kUser},
        {"the signing certificate named by its bytes",
         {"stranger", "user"},
         [&](CHxCab& c) {
             PutText(c, "cPassword", "user-pass");
             CHxCab want;
             want.PutBinary("binary", userDer);
             c.PutCab("oEndUserSignCert", want.Handover());
         },
         1, nullptr, {kUser, kStranger}, kUser, SIZE_MAX, nullptr, nullptr, nullptr, kUser},
        {"a signing certificate no ID has",
         {"user"},
         [&](CHxCab& c) {
             PutText(c, "cPassword", "stranger-pass");
             c.PutBinary("oEndUserSignCert", strangerDer);
         },
         -2, "IDS_ErrUnknownCredential", {kUser}, kUser},
        {"a matching ID whose certificate ran out",
         {"expired"},
         [&](CHxCab& c) {
             PutText(c, "cPassword", "expired-pass");
             CHxCab want;
             PutText(want, "subjectCN", kExpired);
             c.PutCab("oEndUserSignCert", want.Handover());
         },
         -2, "IDS_ErrNoSelection", {kExpired}, "", SIZE_MAX, nullptr, nullptr,
         "The certificate expired on "},
        {"the signing ID of a file that ran out",
         {"user"},
         SigningIDOf("expired.p12", "expired-pass"),
         0, nullptr, {kUser, kExpired}, kUser, SIZE_MAX, nullptr, "The certificate expired on "},
        {"the signing ID of a file signs next, another ID at hand",
         {"stranger"},
         SigningIDOf("user.p12", "user-pass"),
         1, nullptr, {kUser, kStranger}, kUser, SIZE_MAX, nullptr, nullptr, nullptr, kUser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QvkHandler::ForgetDigitalIDFiles();
        ForgetLastUsed();
        NewEngine(true);
        for (const std::string& id : c.known)
            ASSERT_TRUE(AddFile(id));
        CHxCab params;
        params.EnsureCab();
        c.fill(params);
        EXPECT_EQ(Login(1, params.Cab()), c.result);
        const std::string error = Exception();
        // The last error as the record keeps every failure; a refused login's reason as it
        // reads.
        const std::string own = !c.error ? std::string()
                                : c.result == 0 ? Text(c.error)
                                                : "[ " + Text(c.error) + " ]";
        if (c.errorBegins)
            EXPECT_EQ(error.rfind(c.errorBegins, 0), 0u) << error;
        else if (c.causeBegins)
            EXPECT_EQ(error.rfind(own + " -> [ " + c.causeBegins, 0), 0u) << error;
        else
            EXPECT_EQ(error, own + (c.cause ? " -> [ " + Text(c.cause) + " ]" : ""));
        const HxPKI::Credential* current = engine->CurrentID();
        EXPECT_EQ(current ? ToUtf8(HxCrypt::getPartyCN(current->GetCertificate(), true))
                          : std::string(),
                  c.current);
        EXPECT_EQ(IDs(), c.after);
        EXPECT_EQ(ListedFiles().size(), c.listed == SIZE_MAX ? c.after.size() : c.listed)
            << "a file found is in the profile's list, a refused one or bytes in memory not";
        EXPECT_EQ(Signer(), c.signer);
        if (c.result == 1 && !c.signer.empty()) {
            EXPECT_TRUE(engine->IsStoredLastUsedCredential(ID(c.signer), QvkHandler::kUseSign))
                << "recorded as last used";
            // Without a time-out the file asks again at once, or, logged in as the ID that
            // signs next, once that signing ends; its password opens it without reading it
            // again.
            HxPKI::Credential id = ID(c.signer);
            const bool signsNext = c.current == c.signer;
            EXPECT_EQ(id.GetLoginState(),
                      signsNext ? HxPKI::kLoggedInAuthorized : HxPKI::kNeedsPassword);
            engine->PerformOperation(1);
            EXPECT_EQ(id.GetLoginState(), HxPKI::kNeedsPassword);
        }
    }
    engine.reset();
}

// A login of every ID with the user to ask shows one sequence of password questions for them
// all: three showings in all, the first ID's right password among them, leave none for the
// second; a cancel ends the sequence at once.
TEST_F(EngineLogin, OnePasswordSequenceForEveryIDOfALogin) {
    struct Case {
        const char* name;
        std::vector<std::string> answers; // "first": the first ID's password
        size_t asked;
    } cases[] = {
        {"the first ID on the third showing", {"w1", "w2", "first", "w4", "w5", "w6"}, 3},
        {"wrong every time", {"w1", "w2", "w3", "w4", "w5", "w6"}, 3},
        {"cancelled at once", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QvkHandler::ForgetDigitalIDFiles();
        ForgetLastUsed();
        NewEngine(true);
        ASSERT_TRUE(AddFile("user"));
        ASSERT_TRUE(AddFile("stranger"));
        const std::vector<HxPKI::Credential> walk = engine->DigitalIDs();
        ASSERT_EQ(walk.size(), 2u);
        const std::string first =
            ToUtf8(HxCrypt::getPartyCN(walk.front().GetCertificate(), true)) == kUser
                ? "user-pass"
                : "stranger-pass";
        ScriptedPrompt prompt;
        for (const std::string& a : c.answers)
            prompt.answers.push_back(a == "first" ? first : a);
        QvkHandler::SetPrompt(&prompt);
        CHxCab params;
        params.EnsureCab();
        PutText(params, "cMsg", "a note");
        EXPECT_EQ(Login(1, params.Cab(), 1), 0);
        QvkHandler::SetPrompt(nullptr);
        EXPECT_EQ(prompt.asked.size(), c.asked);
    }
    engine.reset();
}

// A roaming server's address decides the discovery before the file path is looked at: the
// roaming branch runs (its server is not there), and the file named beside it is not opened.
TEST_F(EngineLogin, ARoamingServerDecidesBeforeTheFile) {
    QvkHandler::ForgetDigitalIDFiles();
    NewEngine(true);
    CHxCab params;
    params.EnsureCab();
    PutText(params, "cDIPath", ids.Path("user.p12"));
    PutText(params, "cPassword", "user-pass");
    PutText(params, "cURI", "http://127.0.0.1:1/");
    EXPECT_NE(Login(1, params.Cab()), 1);
    EXPECT_NE(Exception().find("roaming"), std::string::npos) << Exception();
    EXPECT_EQ(IDs(), Names{});
    EXPECT_TRUE(ListedFiles().empty());
    engine.reset();
}

// The other codes: the answers with and without cabinets, and what they change.
TEST_F(EngineLogin, OtherCodes) {
    ASSERT_TRUE(AddFile("user"));
    ASSERT_EQ(LogIn("user"), 1) << Exception();
    CHxCab missingTimeout;
    PutText(missingTimeout, "cPassword", "user-pass");
    CHxCab wrongTimeout(missingTimeout.Cab());
    PutText(wrongTimeout, "cPassword", "wrong");
    wrongTimeout.PutInt("iTimeout", 60);
    struct Case {
        int32_t code;
        TarvCab params;
        int32_t result;
    } cases[] = {{4, nullptr, -1},          {6, nullptr, -1},           {9, nullptr, -1},
                 {0, nullptr, -1},          {5, missingTimeout.Cab(), -1}, {5, wrongTimeout.Cab(), 0},
                 {3, nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Login(c.code, c.params), c.result);
        EXPECT_EQ(IDs(), Names{kUser}) << "nothing added or removed";
    }
    // Code 8 names every credential provider of the context in provider order.
    CHxCab stores;
    stores.EnsureCab();
    ASSERT_EQ(Login(8, stores.Cab()), 1);
    EXPECT_EQ(QvkHandler::TextEntry(stores, 0), "PKCS12");
    EXPECT_EQ(QvkHandler::TextEntry(stores, 1), "KEYCHAIN");
    EXPECT_EQ(QvkHandler::TextEntry(stores, 2), "PKCS11");
    EXPECT_EQ(QvkHandler::TextEntry(stores, 3), "Orvane_RoamingCredentialProvider");
    EXPECT_FALSE(stores.HasKey(4));

    // Code 2 logs every ID out and forgets the last-used IDs in memory.
    HxPKI::Credential user = ID(kUser);
    engine->SetLastUsedCredential(user, QvkHandler::kUseSign);
    user.Object().PrepareLogin(false);
    ASSERT_LE(user.LoginWithPassword(HxUtil::CText("user-pass")), HxPKI::kLoggedInAuthorized);
    EXPECT_EQ(Login(2, nullptr), 1);
    EXPECT_GT(ID(kUser).GetLoginState(), HxPKI::kLoggedInAuthorized);
    EXPECT_FALSE(engine->IsLastUsedCredential(ID(kUser), QvkHandler::kUseSign));
    EXPECT_TRUE(engine->IsStoredLastUsedCredential(ID(kUser), QvkHandler::kUseSign))
        << "the stored one stays";
}

// Code 3: a new self-signed ID in a new file, made by the discovery run from the cabinet;
// openssl opens the file with the password and finds the name; the ID becomes the last used.
TEST_F(EngineLogin, NewDigitalIDFile) {
    const std::string file = Path("new.p12");
    CHxCab params, rdn;
    PutText(rdn, "cn", "New Person");
    params.PutCab("oRDN", rdn.Handover());
    PutText(params, "cDIPath", file);
    PutText(params, "cPassword", "new-pass");
    EXPECT_EQ(Login(3, params.Cab()), 1) << Exception();
    RunResult info = Shell("openssl pkcs12 -in " + Quote(file) +
                           " -legacy -passin pass:new-pass -nokeys -clcerts 2>&1 | openssl x509 -noout "
                           "-subject 2>&1");
    EXPECT_NE(info.out.find("New Person"), std::string::npos) << info.out;
    EXPECT_NE(Shell("openssl pkcs12 -in " + Quote(file) + " -legacy -passin pass:wrong -nokeys 2>&1").status,
              0);
    EXPECT_EQ(IDs(), Names{"New Person"});
    EXPECT_TRUE(engine->IsStoredLastUsedCredential(ID("New Person"), QvkHandler::kUseSign));
    EXPECT_EQ(ListedFiles().size(), 1u);
}

// The ID a login named for signing (by its file, whatever the default ID) is the signing
// dialog's first entry, ahead of the default ID, as the login left it (no password asked
// again); once the signing ends its file, which has no time-out, asks again.
TEST_F(EngineLogin, TheIDALoginNamedForSigningIsOfferedFirstAndLoggedIn) {
    QvkHandler::ForgetDigitalIDFiles();
    ForgetLastUsed();
    NewEngine(true);
    ASSERT_TRUE(AddFile("stranger"));
    engine->SetDefaultCredential(ID(kStranger), QvkHandler::kUseSign);
    CHxCab params;
    params.EnsureCab();
    PutText(params, "cDIPath", ids.Path("user.p12"));
    PutText(params, "cPassword", "user-pass");
    CHxCab any;
    any.EnsureCab();
    params.PutCab("oEndUserSignCert", any.Handover());
    ASSERT_EQ(Login(1, params.Cab()), 1) << Exception();
    ASSERT_EQ(engine->SelectCredential(nullptr, 1, nullptr, nullptr, 1), 1);
    std::vector<HxPKI::Credential> listed = engine->FillSigningCandidates(false, false);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(ToUtf8(HxCrypt::getPartyCN(listed[0].GetCertificate(), true)), kUser);
    EXPECT_EQ(listed[0].GetLoginState(), HxPKI::kLoggedInAuthorized);
    engine->PerformOperation(1);
    EXPECT_EQ(ID(kUser).GetLoginState(), HxPKI::kNeedsPassword);
    engine.reset();
}

// The signing dialog lists the IDs that may sign now: an ID whose certificate ran out is not
// among the candidates, whether or not a signing operation set a filter.
TEST_F(EngineLogin, TheSigningCandidatesLeaveOutAnExpiredID) {
    QvkHandler::ForgetDigitalIDFiles();
    ForgetLastUsed();
    NewEngine(true);
    ASSERT_TRUE(AddFile("user"));
    ASSERT_TRUE(AddFile("expired"));
    ASSERT_EQ(engine->DigitalIDs().size(), 2u);
    for (bool operation : {false, true}) {
        SCOPED_TRACE(operation ? "after a signing operation began" : "before any operation");
        if (operation) {
            ASSERT_EQ(engine->SelectCredential(nullptr, 1, nullptr, nullptr, 1), 1);
        }
        const std::vector<HxPKI::Credential> listed = engine->FillSigningCandidates(false, true);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(IDName(listed[0]), "user");
    }
    engine.reset();
}

// What a login leaves in the profile is there for the next run of the host: the file with
// its certificates, still locked; the default and last-used IDs; no password anywhere.
TEST_F(EngineLogin, FilesAndChosenIDsOutliveTheRun) {
    ASSERT_TRUE(AddFile("stranger"));
    ASSERT_EQ(LogIn("user"), 1) << Exception();
    engine->SetDefaultCredential(ID(kStranger), QvkHandler::kUseCertify);
    engine->SetLastUsedCredential(ID(kUser), QvkHandler::kUseEncrypt);

    NextRun();
    EXPECT_EQ(IDs(), (Names{kUser, kStranger}));
    for (const HxPKI::Credential& id : engine->DigitalIDs()) {
        HxPKI::Credential held(id);
        EXPECT_EQ(held.GetLoginState(), HxPKI::kLoggedOut) << "locked until its password";
    }
    EXPECT_TRUE(engine->IsStoredLastUsedCredential(ID(kUser), QvkHandler::kUseSign));
    EXPECT_TRUE(engine->IsStoredLastUsedCredential(ID(kUser), QvkHandler::kUseEncrypt));
    EXPECT_TRUE(engine->IsDefaultCredential(ID(kStranger), QvkHandler::kUseCertify));
    EXPECT_FALSE(engine->IsDefaultCredential(ID(kStranger), QvkHandler::kUseSign));
    EXPECT_EQ(Signer(), kUser);
    EXPECT_TRUE(HxPKI::IsSameCredential(engine->FillSigningCandidates(true, true).at(0), ID(kStranger)));
    EXPECT_TRUE(HxPKI::IsSameCredential(engine->FillSigningCandidates(false, true).at(0), ID(kUser)));

    // The stored IDs are the certificates' SHA-1 digests and the provider, as openssl has it.
    CQvkHandlerPrefs prefs;
    CHxCab stored = CHxCab::Adopt(prefs.GetCab("QvkHandler:LastUsedCredSign"));
    const HxUtil::CMemBlob digest = stored.GetBinary("CertSHA1");
    EXPECT_EQ(Hex(digest.Data(), digest.Size()), Hex(Digest(ReadFile(ids.Path("user.der")), "SHA1")));
    EXPECT_STREQ(stored.GetString("CredProvider"), "Orvane_FileCredentialProvider");
    stored.Release();

    // The profile never holds a password, in the clear, in the UTF-16 of PKCS#12 or in hex.
    const char* home = std::getenv("TARVIX_HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(secretforms::FilesHolding(home, "user-pass"), std::vector<std::string>{});
}

// Signing after a login: the chosen ID signs with the options' password; a wrong one ends
// with the ID still locked and no signature; a file told to ask once signs without a second
// password in the same run and needs it again in the next one.
TEST_F(EngineLogin, SigningAfterALogin) {
    ASSERT_EQ(LogIn("user"), 1) << Exception();
    const std::string form = ReadFile(DataDir() / "form.pdf");

    const std::string wrong = Copy("form.pdf", "wrong.pdf");
    SignOptions o;
    o.password = "wrong";
    EXPECT_FALSE(SignWithEngine(wrong, o).begun);
    EXPECT_EQ(ReadFile(wrong), form) << "nothing written";
    EXPECT_EQ(ID(kUser).GetLoginState(), HxPKI::kNeedsPassword);

    const std::string none = Copy("form.pdf", "none.pdf");
    o.password.clear();
    EXPECT_FALSE(SignWithEngine(none, o).begun) << "the file asks every time";
    EXPECT_EQ(ReadFile(none), form);

    const std::string right = Copy("form.pdf", "right.pdf");
    o.password = "user-pass";
    ASSERT_TRUE(SignWithEngine(right, o).begun) << Exception();
    ExpectSignedFile(right, form);

    // Once for the run: code 5 with the right password.
    CHxCab once;
    PutText(once, "cPassword", "user-pass");
    once.PutInt("iTimeout", 0x7FFFFFFF);
    ASSERT_EQ(Login(5, once.Cab()), 1) << Exception();
    const std::string again = Copy("form.pdf", "again.pdf");
    o.password.clear();
    ASSERT_TRUE(SignWithEngine(again, o).begun) << Exception();
    ExpectSignedFile(again, form);

    NextRun();
    const std::string next = Copy("form.pdf", "next.pdf");
    EXPECT_FALSE(SignWithEngine(next, o).begun) << "a new run needs the password again";
    EXPECT_EQ(ReadFile(next), form);
    o.password = "user-pass";
    ASSERT_TRUE(SignWithEngine(next, o).begun) << Exception();
    ExpectSignedFile(next, form);
}

// The providers of an engine's context, kind by kind, in the order the handler made them.
TEST_F(EngineLogin, ProvidersOfTheContextInOrder) {
    HxPKI::Context& c = engine->Context();
    auto ids = [](auto it, auto end) {
        std::vector<std::string> out;
        for (; !(it == end); ++it)
            out.push_back(it->GetID());
        return out;
    };
    using List = std::vector<std::string>;
    EXPECT_EQ(ids(c.RevocationCheckersBegin(), c.RevocationCheckersEnd()),
              (List{"Orvane_OCSPRevChecker", "Orvane_CRLRevChecker"}));
    EXPECT_EQ(ids(c.UnauthPropProvidersBegin(), c.UnauthPropProvidersEnd()),
              List{"Orvane_TSPProvider"});
    EXPECT_EQ(ids(c.AuthPropProvidersBegin(), c.AuthPropProvidersEnd()),
              List{"Orvane_LTVProvider"});
    EXPECT_EQ(ids(c.CredProvidersBegin(), c.CredProvidersEnd()),
              (List{"Orvane_FileCredentialProvider", "Orvane_KeychainCredentialProvider",
                    "Orvane_P11CredentialProvider", "Orvane_RoamingCredentialProvider"}));
    // The address book's directory is made before every provider.
    const List directories{"Nzb_DirectoryProvider", "Orvane_FileCredentialDirectoryProvider",
                           "Orvane_SelfSignedCredDirectoryProvider", "Orvane_P11DirProvider",
                           "Orvane_KeychainDirectory"};
    EXPECT_EQ(ids(c.DirProvidersBegin(), c.DirProvidersEnd()), directories);
    // The registry keeps the order the handler made them in.
    EXPECT_EQ(ids(HxPKI::SPIRegistry::CredProvidersBegin(), HxPKI::SPIRegistry::CredProvidersEnd()),
              (List{"Orvane_FileCredentialProvider", "Orvane_P11CredentialProvider",
                    "Orvane_RoamingCredentialProvider", "Orvane_KeychainCredentialProvider"}));
    EXPECT_EQ(ids(HxPKI::SPIRegistry::DirProvidersBegin(), HxPKI::SPIRegistry::DirProvidersEnd()),
              directories);
    // The SASL mechanisms of roaming logins; Kerberos is made from a registered one, and none is.
    EXPECT_EQ(ids(HxPKI::SPIRegistry::IFacesBegin(), HxPKI::SPIRegistry::IFacesEnd()),
              (List{"PLAIN", "Tqrv-ArcotID", "Tqrv-QnA"}));
}

// The handler's time-stamp provider: signing with the options' "timeStamp" server puts the
// loopback responder's token into the signature, and openssl verifies the token over the
// signature value.
TEST_F(EngineLogin, TimeStampFromTheOptionsServer) {
    tarv::testing::TsaPKI tsa;
    std::unique_ptr<tarv::testing::Peer> responder = tsa.Serve();
    ASSERT_TRUE(responder->Running()) << responder->Log();
    tarv::host::net::SetTrustAnswer(1, false);
    ASSERT_EQ(LogIn("user"), 1) << Exception();
    const std::string path = Copy("form.pdf", "stamped.pdf");
    SignOptions o;
    o.password = "user-pass";
    o.timeStamp = "http://127.0.0.1:" + std::to_string(responder->Port()) + "/tsa";
    ASSERT_TRUE(SignWithEngine(path, o).begun) << Exception();
    Ranges ranges = ExpectSignedFile(path, ReadFile(DataDir() / "form.pdf"));
    ASSERT_EQ(ranges.range.size(), 4u);
    EXPECT_EQ(tsa.Queries(), 1u);
    WriteFile(Path("value.der"), DerElement(ranges.contentsHex));
    // The signer's signature value and its time-stamp token, taken apart by asn1crypto.
    RunResult split = Shell(
        "/usr/bin/python3 -c \"import sys; from asn1crypto import cms; "
        "ci = cms.ContentInfo.load(open(sys.argv[1], 'rb').read()); "
        "si = ci['content']['signer_infos'][0]; "
        "open(sys.argv[2], 'wb').write(si['signature'].native); "
        "attrs = [a for a in si['unsigned_attrs'] if a['type'].dotted == "
        "'1.2.840.113549.1.9.16.2.14']; "
        "open(sys.argv[3], 'wb').write(attrs[0]['values'][0].dump())\" " +
        Quote(Path("value.der")) + " " + Quote(Path("signature.bin")) + " " +
        Quote(Path("token.der")) + " 2>&1");
    ASSERT_EQ(split.status, 0) << split.out;
    RunResult verify = Shell("openssl ts -verify -in " + Quote(Path("token.der")) +
                             " -token_in -data " + Quote(Path("signature.bin")) + " -CAfile " +
                             Quote(tsa.Path("tsa-ca.pem")) + " 2>&1");
    EXPECT_NE(verify.out.find("Verification: OK"), std::string::npos) << verify.out;
}

} // namespace

// A time-stamp asked for through the options' server and not had ends the signing: a
// rejection, a status that grants nothing, a server that is not there.  Nothing is written, and
// the reason names the time-stamp and, innermost, the cause (a status that is not granted is
// 0x2200001A).
TEST_F(EngineLogin, TimeStampNotHadFailsTheSigning) {
    tarv::testing::TsaPKI tsa;
    std::unique_ptr<tarv::testing::Peer> responder = tsa.Serve();
    ASSERT_TRUE(responder->Running()) << responder->Log();
    tarv::host::net::SetTrustAnswer(1, false);
    ASSERT_EQ(LogIn("user"), 1) << Exception();
    const std::string form = ReadFile(DataDir() / "form.pdf");
    const std::string server = "http://127.0.0.1:" + std::to_string(responder->Port()) + "/tsa";
    struct Case {
        const char* name;
        const char* mode; // the responder's
        std::string url;
        const char* cause; // the innermost reason
    } cases[] = {
        {"rejected", "reject", server, "Error code: 570425370 ]"},
        {"status 5", "status 5", server, "Error code: 570425370 ]"},
        {"no server", "", "http://127.0.0.1:" + std::to_string(tarv::testing::FreePort()) + "/",
         "There is no network connection."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tsa.SetMode(c.mode);
        const std::string path = Copy("form.pdf", std::string(c.name) + ".pdf");
        SignOptions o;
        o.password = "user-pass";
        o.timeStamp = c.url;
        // The value is refused: the signing layer's fill throws, and the save is abandoned.
        std::string why = "nothing thrown";
        try {
            SignWithEngine(path, o);
        } catch (const general_error& e) {
            why = sigtest::ErrorText(e);
        } catch (...) {
            why = "not a general_error";
        }
        EXPECT_EQ(ReadFile(path), form) << "nothing written";
        EXPECT_NE(why.find("The time-stamp property could not be created."), std::string::npos)
            << why;
        EXPECT_NE(why.find(c.cause), std::string::npos) << why;
    }
    // The same ID and document without a server sign as before.
    tsa.SetMode("");
    const std::string plain = Copy("form.pdf", "plain.pdf");
    SignOptions o;
    o.password = "user-pass";
    ASSERT_TRUE(SignWithEngine(plain, o).begun) << Exception();
    ExpectSignedFile(plain, form);
}
