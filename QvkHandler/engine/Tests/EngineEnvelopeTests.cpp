// Opening envelopes that `openssl cms -encrypt` made for the user's certificates: which digital
// ID opens one, when the user is asked, and when the providers are refreshed.
#include "EngineTestSupport.h"
#include "QvkHandler/WorkflowDrivers.h"

#include "EmptyCredProvider.h"

#include "CHxCab.h"
#include "CHxText.h"
#include "EngineInternal.h"
#include "SecretForms.h"

#include <HxAuth/AuthException.h>
#include <RizOre/CRizOreCrypt.h>
#include <TarvSupportHFT.h>

#include <HostTestCore.h>
#include <Peers.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace enginetest;
using sigtest::ReadFile;
using sigtest::WriteFile;
using tarv::testing::RunShell;
using tarv::testing::ShellQuote;

const char kContent[] = "What the envelope holds.\n";

// A credential provider without credentials that counts the refreshes it is asked for.
class RefreshCounter : public tarv::testing::EmptyCredProvider {
public:
    RefreshCounter() : EmptyCredProvider("Test_RefreshCounter") {}
    bool HasSession(HxUtil::MultiSession&) override { return true; }
    void Refresh(HxUtil::MultiSession&, bool force) override {
        ++refreshes;
        forced = forced && force;
    }

    int refreshes = 0;
    bool forced = true;
};

class EngineEnvelope : public EngineTest {
protected:
    void TearDown() override {
        QvkHandler::SetPrompt(nullptr);
        EngineTest::TearDown();
    }

    // An envelope for the certificates (PEM files of the test IDs), made by openssl.
    std::string Envelope(const std::vector<std::string>& recipients) {
        WriteFile(Path("content.txt"), kContent);
        std::string command = "openssl cms -encrypt -binary -aes-256-cbc -outform DER -in " +
                              ShellQuote(Path("content.txt")) + " -out " +
                              ShellQuote(Path("envelope.der"));
        for (const std::string& r : recipients)
            command += " " + ShellQuote(ids.Path(r + ".pem"));
        RunShell(command);
        return ReadFile(Path("envelope.der"));
    }

    // A copy of an ID's file in the scratch folder, known to the engine.
    std::string AddCopy(const std::string& id) {
        const std::string copy = Path(id + "-copy.p12");
        std::filesystem::copy_file(ids.Path(id + ".p12"), copy,
                                   std::filesystem::copy_options::overwrite_existing);
        EXPECT_TRUE(QvkHandler::AddDigitalIDFile(copy, Password(id)));
        return copy;
    }

    struct Opened {
        int32_t answer = -2;
        std::string content, recipient;
        int recipients = 0;
    };
    // size 0: the whole record.
    Opened Open(const std::string& envelope, uint16_t ui, int32_t reason = 1, uint32_t size = 0) {
        auto open = TarvCallbackProc<TarvHandlerOpenCMSEnvelopeProc>(rec.openCMSEnvelope);
        TarvEnvelopeOpenRequest r{};
        r.size = size ? size : sizeof r;
        r.envelope = reinterpret_cast<const uint8_t*>(envelope.data());
        r.envelopeLength = static_cast<uint32_t>(envelope.size());
        r.mode = static_cast<uint32_t>(reason);
        Opened o;
        o.answer = open(engine.get(), &r, ui);
        if (r.content) {
            o.content.assign(reinterpret_cast<const char*>(r.content), r.contentLength);
            HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(r.content);
        }
        if (r.certificates) {
            CHxCab cab = CHxCab::Adopt(r.certificates);
            o.recipients = cab.NumKeys();
            if (cab.HasKey("0")) {
                const HxUtil::CMemBlob der = cab.GetBinary("0");
                o.recipient.assign(reinterpret_cast<const char*>(der.Data()), der.Size());
            }
            cab.Release();
        }
        return o;
    }

    std::string Der(const std::string& id) { return ReadFile(ids.Path(id + ".der")); }

    // The counter among the providers of the engines made from then on (the registry forgets
    // it when the providers shut down, before the fixture ends).
    void CountRefreshes() {
        engine->DigitalIDs(); // the providers up
        counter.Register();
        NewEngine(true);
    }
    RefreshCounter counter;

    // Logs the ID's file in and keeps it unlocked for an hour (login codes 1 and 5): a file
    // that asks for its password on every use is never usable without a dialog.
    void Unlock(const std::string& id) {
        ASSERT_EQ(LogIn(id), 1) << Exception();
        CHxCab params;
        params.PutText("cPassword", CHxText((id + "-pass").c_str(), TextEncoding::PDFText).Text());
        params.PutInt("iTimeout", 3600);
        auto login = TarvCallbackProc<TarvHandlerLoginProc>(rec.login);
        ASSERT_EQ(login(engine.get(), 5, params.Cab(), 0), 1) << Exception();
    }

    size_t IDCount() { return engine->DigitalIDs().size(); }
};

// The first matching ID that is usable opens the envelope without a word to the user, whether
// or not the caller allows a dialog.
TEST_F(EngineEnvelope, AnUnlockedIDOpensSilently) {
    const std::string envelope = Envelope({"user"});
    ASSERT_TRUE(AddFile("user"));
    NewEngine(true);
    Unlock("user");
    ScriptedPrompt prompt;
    QvkHandler::SetPrompt(&prompt);
    for (uint16_t ui : {0, 1}) {
        SCOPED_TRACE(ui);
        const Opened o = Open(envelope, ui);
        ASSERT_EQ(o.answer, 1) << Exception();
        EXPECT_EQ(o.content, kContent);
        EXPECT_EQ(o.recipients, 1);
        EXPECT_EQ(o.recipient, Der("user"));
    }
    EXPECT_TRUE(prompt.asked.empty());
}

// Of two matching IDs the one already unlocked is taken, though the other, locked, comes first
// (the first is the expired ID, which the silent choice for the unlocking passes over).
TEST_F(EngineEnvelope, TheUnlockedOfTwoMatchingIDsIsTakenWithoutADialog) {
    const std::string envelope = Envelope({"expired", "stranger"});
    ASSERT_TRUE(AddFile("expired"));
    ASSERT_TRUE(AddFile("stranger"));
    NewEngine(true);
    Unlock("stranger");
    const std::vector<HxPKI::Credential> walk = engine->DigitalIDs();
    ASSERT_EQ(walk.size(), 2u);
    const HxUtil::CMemBlob first = walk.front().GetCertificate().getEncoded();
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(first.Data()), first.Size()),
              Der("expired"))
        << "the locked ID comes first";
    ScriptedPrompt prompt;
    QvkHandler::SetPrompt(&prompt);
    const Opened o = Open(envelope, 1);
    ASSERT_EQ(o.answer, 1) << Exception();
    EXPECT_EQ(o.content, kContent);
    EXPECT_EQ(o.recipient, Der("stranger"));
    EXPECT_TRUE(prompt.asked.empty());
}

// Without a usable matching ID: nothing without a dialog; with one, the password of the
// matching locked ID is asked for, and a cancelled dialog ends with nothing written.
TEST_F(EngineEnvelope, ALockedIDIsAskedForOnlyWhenADialogIsAllowed) {
    const std::string envelope = Envelope({"user"});
    ASSERT_TRUE(AddFile("user"));
    NewEngine(true);
    ScriptedPrompt prompt;
    QvkHandler::SetPrompt(&prompt);
    Opened o = Open(envelope, 0);
    EXPECT_EQ(o.answer, 0);
    EXPECT_TRUE(o.content.empty());
    EXPECT_EQ(o.recipients, 0);
    EXPECT_TRUE(prompt.asked.empty());

    o = Open(envelope, 1); // cancelled
    EXPECT_EQ(o.answer, 0);
    EXPECT_TRUE(o.content.empty());
    EXPECT_EQ(o.recipients, 0);
    EXPECT_FALSE(prompt.asked.empty());

    prompt.asked.clear();
    prompt.answers = {"user-pass"};
    o = Open(envelope, 1);
    ASSERT_EQ(o.answer, 1) << Exception();
    EXPECT_EQ(o.content, kContent);
    EXPECT_EQ(o.recipient, Der("user"));
    EXPECT_EQ(prompt.asked.size(), 1u);
}

// An envelope for nobody the user holds: with a dialog allowed the providers are refreshed
// (a file gone from the disk leaves the list), no one is asked and the answer is 0; without
// one nothing is refreshed.  An envelope that a held ID matches refreshes nothing either.
TEST_F(EngineEnvelope, AFileGoneFromTheDiskLeavesTheListOnlyWhenNoIDMatchesWithADialog) {
    const std::string forUser = Envelope({"user"});
    struct Case {
        const char* name;
        bool userHeld; // the user's own ID is held too (locked)
        uint16_t ui;
        bool refreshed;
    };
    const Case cases[] = {
        {"no match, no dialog", false, 0, false},
        {"no match, dialog allowed", false, 1, true},
        {"a locked match, dialog allowed", true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QvkHandler::ForgetDigitalIDFiles();
        if (c.userHeld) {
            ASSERT_TRUE(AddFile("user"));
        }
        const std::string gone = AddCopy("stranger");
        NewEngine(true);
        const size_t before = IDCount();
        ASSERT_EQ(before, c.userHeld ? 2u : 1u);
        std::filesystem::remove(gone);
        ScriptedPrompt prompt; // cancels
        QvkHandler::SetPrompt(&prompt);
        const Opened o = Open(forUser, c.ui);
        EXPECT_EQ(o.answer, 0);
        EXPECT_TRUE(o.content.empty());
        EXPECT_EQ(o.recipients, 0);
        EXPECT_EQ(IDCount(), c.refreshed ? before - 1 : before);
        // Only the user's own locked ID is ever asked for.
        for (const std::string& asked : prompt.asked)
            EXPECT_EQ(asked.find("Stranger"), std::string::npos) << asked;
        QvkHandler::SetPrompt(nullptr);
    }
}

// The password dialog's note tells why the envelope is opened, by the record's reason code;
// a record too small to carry the code, or a code not known, gives an empty note.  After a
// wrong password the note says so.
TEST_F(EngineEnvelope, TheDialogsNoteIsTheReasonOfTheRecord) {
    const std::string envelope = Envelope({"user"});
    ASSERT_TRUE(AddFile("user"));
    NewEngine(true);
    const uint32_t withoutReason = offsetof(TarvEnvelopeOpenRequest, mode);
    struct Case {
        int32_t reason;
        uint32_t size;
        std::string note;
    } const cases[] = {
        {1, 0, QvkHandler::ResourceText("IDS_DecryptingDocument")},
        {2, 0, QvkHandler::ResourceText("IDS_DecryptingAttachment")},
        {3, 0, QvkHandler::ResourceText("IDS_DecryptingBatchCommand")},
        {4, 0, ""},
        {0, 0, ""},
        {1, withoutReason, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reason) + " " + std::to_string(c.size));
        ScriptedPrompt prompt; // cancels
        QvkHandler::SetPrompt(&prompt);
        EXPECT_EQ(Open(envelope, 1, c.reason, c.size).answer, 0);
        ASSERT_EQ(prompt.notes.size(), 1u);
        EXPECT_EQ(prompt.notes[0], c.note);
        QvkHandler::SetPrompt(nullptr);
    }
    EXPECT_FALSE(QvkHandler::ResourceText("IDS_DecryptingDocument").empty());

    ScriptedPrompt prompt;
    prompt.answers = {"not-the-password", "user-pass"};
    QvkHandler::SetPrompt(&prompt);
    const Opened o = Open(envelope, 1, 2);
    ASSERT_EQ(o.answer, 1) << Exception();
    EXPECT_EQ(o.content, kContent);
    ASSERT_EQ(prompt.notes.size(), 2u);
    EXPECT_EQ(prompt.notes[0], QvkHandler::ResourceText("IDS_DecryptingAttachment"));
    EXPECT_EQ(prompt.notes[1], QvkHandler::ResourceText("IDS_CredAuthTrouble"));
}

// With no matching ID and a dialog allowed every provider is refreshed exactly once, forced;
// without a dialog, or when a held ID matches, none is.
TEST_F(EngineEnvelope, EveryProviderIsRefreshedOnceForAnEnvelopeNoIDMatches) {
    const std::string forUser = Envelope({"user"});
    CountRefreshes();
    EXPECT_EQ(Open(forUser, 0).answer, 0);
    EXPECT_EQ(counter.refreshes, 0);
    EXPECT_EQ(Open(forUser, 1).answer, 0);
    EXPECT_EQ(counter.refreshes, 1);
    EXPECT_TRUE(counter.forced);

    ASSERT_TRUE(AddFile("user"));
    NewEngine(true);
    ScriptedPrompt prompt; // cancels
    QvkHandler::SetPrompt(&prompt);
    EXPECT_EQ(Open(forUser, 1).answer, 0);
    EXPECT_EQ(counter.refreshes, 1) << "a locked ID matched";
    EXPECT_EQ(prompt.asked.size(), 1u);
}

} // namespace

namespace {

// A login workflow whose server refuses the exchange while it runs.
struct RefusedWorkflow : QvkHandler::RecordingWorkflowDriver {
    using RecordingWorkflowDriver::RecordingWorkflowDriver;
    int32_t run() override { throw HxAuth::AuthException(0x11000003, "refused", "EngineTests", 1); }
    static std::unique_ptr<HxUtil::IWorkflowDriver> Make(bool, HxUtil::MultiSession* context,
                                                         const std::string& title) {
        return std::make_unique<RefusedWorkflow>("refused", context, title);
    }
};

// The roaming account of the test peer's user, logged in with PLAIN through login code 1 (as a
// script's login does): an envelope openssl made for the user's certificate opens through the
// server's Decrypt, which the peer logged, without a dialog; the host's call log holds neither
// the password nor the assertion, raw or in Base64.
TEST_F(EngineEnvelope, ARoamingIDOpensAnEnvelopeThroughTheServer) {
    const std::string keys = Path("roaming");
    RunShell("sh " ROAMING_SUPPORT "/make_keys.sh " + ShellQuote(keys));
    const int port = tarv::testing::FreePort();
    tarv::testing::Peer peer({"/usr/bin/python3", ROAMING_SUPPORT "/peer.py", "--dir", keys, "--nsmap", ROAMING_NSMAP,
                              "--port", std::to_string(port)},
                             keys, port);
    const std::string users = ReadFile(keys + "/users");
    const std::string password = users.substr(users.find(' ') + 1, users.find('\n') - users.find(' ') - 1);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    CHxCab params;
    params.PutText("cURI", CHxText(url.c_str(), TextEncoding::PDFText).Text());
    params.PutText("cUserId", CHxText("alice", TextEncoding::PDFText).Text());
    params.PutText("cPassword", CHxText(password.c_str(), TextEncoding::PDFText).Text());
    auto login = TarvCallbackProc<TarvHandlerLoginProc>(rec.login);
    // What the plug-in asks of the host from here on (the test made the password's text).
    tarv::host::Host::Get().ClearLogs();
    ASSERT_EQ(login(engine.get(), 1, params.Cab(), 0), 1) << Exception() << peer.Log();
    // Operation 5 takes no ID of a roaming server; operation 1 takes the account's.
    auto begin = TarvCallbackProc<TarvHandlerBeginOperationProc>(rec.selectCredential);
    auto end = TarvCallbackProc<TarvHandlerEndOperationProc>(rec.performOperation);
    EXPECT_EQ(begin(engine.get(), nullptr, 5, 0, 0, 0), -1) << "no selection";
    end(engine.get(), 5);
    EXPECT_EQ(begin(engine.get(), nullptr, 1, 0, 0, 0), 1) << Exception();
    end(engine.get(), 1);

    WriteFile(Path("content.txt"), kContent);
    RunShell("openssl cms -encrypt -binary -aes-256-cbc -outform DER -in " + ShellQuote(Path("content.txt")) +
             " -out " + ShellQuote(Path("roaming.der")) + " " + ShellQuote(keys + "/alice.pem"));
    const Opened o = Open(ReadFile(Path("roaming.der")), 0);
    ASSERT_EQ(o.answer, 1) << Exception() << peer.Log();
    EXPECT_EQ(o.content, kContent);
    EXPECT_EQ(o.recipients, 1);
    RunShell("openssl x509 -in " + ShellQuote(keys + "/alice.pem") + " -outform DER -out " +
             ShellQuote(Path("alice.der")));
    EXPECT_EQ(o.recipient, ReadFile(Path("alice.der")));
    const std::string log = ReadFile(keys + "/requests.jsonl");
    EXPECT_NE(log.find("\"element\": \"DecryptRequest\""), std::string::npos) << log;

    const std::string assertion = ReadFile(keys + "/assertion-1.xml");
    const size_t value = assertion.find("SignatureValue>");
    ASSERT_NE(value, std::string::npos);
    const std::string signatureValue = assertion.substr(value + 15, 40);
    // The password alone and in the PLAIN message, each also in Base64; the assertion; the
    // envelope's encrypted key, as the Decrypt request carries it.
    const std::string cipher = RunShell(
        "/usr/bin/python3 -c 'import base64, sys; from asn1crypto import cms; "
        "e = cms.ContentInfo.load(open(sys.argv[1], \"rb\").read())[\"content\"]; "
        "print(base64.b64encode(e[\"recipient_infos\"][0].chosen[\"encrypted_key\"].native).decode()[:60], end=\"\")' " +
        ShellQuote(Path("roaming.der")));
    ASSERT_EQ(cipher.size(), 60u);
    const std::vector<std::string> secrets = {cipher, password, RunShell("printf %s " + ShellQuote(password) + " | base64 -w0"),
                                              RunShell("printf '\\0alice\\0%s' " + ShellQuote(password) + " | base64 -w0"),
                                              signatureValue, RunShell("base64 -w0 " + ShellQuote(keys + "/assertion-1.xml")).substr(0, 60)};
    size_t calls = 0;
    for (const tarv::host::CallRecord& call : tarv::host::Host::Get().Calls()) {
        ++calls;
        for (const std::string& secret : secrets)
            EXPECT_EQ(secretforms::FormIn(call.args, secret), "") << call.table << " " << call.entry;
    }
    EXPECT_GT(calls, 0u);

    // Logged out, the account's ID needs its own login workflow: with a user it runs titled for
    // opening an encrypted document (the stand-in driver cancels), without one nothing runs.
    TarvCallbackProc<TarvHandlerEndOperationProc>(rec.performOperation)(engine.get(), 14);
    QvkHandler::RecordingWorkflowDriver::ClearRuns();
    EXPECT_EQ(Open(ReadFile(Path("roaming.der")), 0).answer, 0);
    EXPECT_TRUE(QvkHandler::RecordingWorkflowDriver::Runs().empty());
    EXPECT_EQ(Open(ReadFile(Path("roaming.der")), 1).answer, 0);
    const auto& runs = QvkHandler::RecordingWorkflowDriver::Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].title, QvkHandler::ResourceText("IDS_CDW_ACCESS_ENCRYPTED_TITLE"));

    // As the signing ID, the logged-out account logs in through its workflow only when the
    // signature layer's password login may show it, titled for authentication; the cancelled
    // workflow leaves it logged out and the login fails.
    ASSERT_EQ(begin(engine.get(), nullptr, 3, 0, 0, 0), 1) << Exception();
    ASSERT_NE(engine->CurrentID(), nullptr);
    auto loginWithPassword = TarvCallbackProc<TarvHandlerLoginWithPasswordProc>(rec.loginWithPassword);
    QvkHandler::RecordingWorkflowDriver::ClearRuns();
    EXPECT_EQ(loginWithPassword(engine.get(), nullptr, nullptr, 0), 0);
    EXPECT_TRUE(QvkHandler::RecordingWorkflowDriver::Runs().empty());
    EXPECT_EQ(loginWithPassword(engine.get(), nullptr, nullptr, 1), 0);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].title, QvkHandler::ResourceText("IDS_CDW_AUTHENTICATE_TITLE"));
    // The signing dialog's login of the account: a workflow the server refuses answers 0 and
    // leaves the signing ID and the request as they were.
    QvkHandler::SetLoginDriverMaker(&RefusedWorkflow::Make);
    const HxPKI::Credential account = *engine->CurrentID();
    SignerRequest signer(2, 3, "");
    EXPECT_EQ(engine->LoginAndPrepareSigning(&signer.rec, false, account, osutil::SecretBytes()), 0)
        << Exception();
    QvkHandler::SetLoginDriverMaker(nullptr);
    ASSERT_NE(engine->CurrentID(), nullptr);
    EXPECT_TRUE(HxPKI::IsSameCredential(*engine->CurrentID(), account));
    EXPECT_FALSE(signer.certificates.HasKey(0)) << "nothing prepared";
    end(engine.get(), 3);
}

// The signature layer's opener hands the default handler's record the same request the engine
// reads: the content, the certificate of the ID that opened the envelope, and the opener's mode
// as the reason the password dialog gives.
TEST_F(EngineEnvelope, TheSignatureLayersOpenerReadsWhatTheEngineWrote) {
    const std::string envelope = Envelope({"user"});
    ASSERT_TRUE(AddFile("user"));
    NewEngine(true);
    struct Case {
        uint32_t mode;
        const char* note;
    } const cases[] = {{1, "IDS_DecryptingDocument"}, {3, "IDS_DecryptingBatchCommand"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ScriptedPrompt prompt;
        prompt.answers = {"user-pass"};
        QvkHandler::SetPrompt(&prompt);
        RecipientList::CMSOpenerResults results;
        ASSERT_TRUE(PSHandlerCMSOpener(nullptr, &rec, 1, c.mode)(
            HxUtil::CConstMem(reinterpret_cast<const uint8_t*>(envelope.data()),
                              static_cast<uint32_t>(envelope.size())),
            results))
            << Exception();
        QvkHandler::SetPrompt(nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(results.content.Data()),
                              results.content.Size()),
                  kContent);
        ASSERT_FALSE(results.certificates.IsEmpty());
        EXPECT_EQ(results.certificates.NumKeys(), 1);
        const HxUtil::CMemBlob der = results.certificates.GetBinary("0");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(der.Data()), der.Size()), Der("user"));
        ASSERT_EQ(prompt.notes.size(), 1u);
        EXPECT_EQ(prompt.notes[0], QvkHandler::ResourceText(c.note));
    }
}

} // namespace
