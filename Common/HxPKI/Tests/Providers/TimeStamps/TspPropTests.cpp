// The time-stamp property provider over a test transport for "http"/"TSP" that hands each
// query to the responder script (tests/support/tsp/tsa_peer.py, `openssl ts -reply`): tokens
// fetched and accepted by `openssl ts -verify`, the imprint's digest and what it covers, the
// failures of a fetch as one table, and the checks of tokens in a verification session as one
// table (tokens with chosen faults from tst_token.py).
#include "SigTestSupport.h"

#include "ChainBuilder.h"

#include <HxPKI/AttrWrappers.h>
#include <HxPKI/CMSSig.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Context.h>
#include <HxPKI/Library.h>
#include <HxPKI/MultiSession.h>
#include <HxPKI/PKCS1Sig.h>
#include <HxPKI/Providers/TSPSigProp.h>
#include <HxPKI/SigOperations.h>
#include <HxPKI/URL.h>

#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/TSP/TSP.h>
#include <HxUtil/DataSource.h>

#include <TsaTestSupport.h>

#include <TarvDateHFT.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>

using namespace pkitest;
using Bytes = std::vector<uint8_t>;

namespace {

using tarv::testing::RunShell;
using tarv::testing::ScratchDir;
using tarv::testing::ShellQuote;

// The fields of a host date record, year to second and the zone: "2026 12 30 12 0 0 +0".
std::string RecordFields(const HxUtil::CMemBlob& bytes) {
    // A wrong size is returned as text instead of being copied into the record, so the comparison
    // in the test fails with a readable message.
    if (bytes.Size() != sizeof(TarvDateRec))
        return "a record of " + std::to_string(bytes.Size()) + " bytes";
    TarvDateRec r;
    // Copied rather than cast, as the bytes of a blob need not be aligned for the record.
    std::memcpy(&r, bytes.Data(), sizeof r);
    char out[64];
    // The sign is forced for the zone, so that UTC gives "+0", the same text GenTimeFields ends
    // with.
    std::snprintf(out, sizeof out, "%d %d %d %d %d %d %+d", r.year, r.month, r.day, r.hour,
                  r.minute, r.second, r.gmtOffset);
    return out;
}

// The same fields of a token's genTime as python3-asn1crypto reads it (in UTC).
std::string GenTimeFields(const HxUtil::CMemBlob& token) {
    // The token goes through a file because binary data with zero bytes cannot be a shell
    // argument.
    ScratchDir dir;
    const std::string file = (dir.Path() / "token.der").string();
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // script opens the file.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(token.Data()), token.Size());
    // The content of the SignedData is an OCTET STRING whose contents are the TSTInfo. The output
    // ends without a newline, so it can be compared directly with the text of RecordFields.
    std::string out = RunShell(
        "/usr/bin/python3 -c 'import sys; from asn1crypto import cms, tsp\n"
        "t = cms.ContentInfo.load(open(sys.argv[1], \"rb\").read())\n"
        "c = t[\"content\"][\"encap_content_info\"][\"content\"].contents\n"
        "g = tsp.TSTInfo.load(c)[\"gen_time\"].native\n"
        "print(g.year, g.month, g.day, g.hour, g.minute, g.second, \"+0\", end=\"\")' " +
        ShellQuote(file));
    return out;
}

} // namespace

namespace {

// Made at the first call and kept for the whole test binary. Its mode and signer are state that
// outlives a test, so SetUp puts both back.
tarv::testing::TsaPKI& Tsa() {
    static tarv::testing::TsaPKI tsa;
    return tsa;
}

// The responder's helpers work with vectors, the library with blobs; B and V convert between them.
HxUtil::CMemBlob B(const Bytes& b) {
    return HxUtil::CMemBlob(b.data(), static_cast<uint32_t>(b.size()));
}
Bytes V(const HxUtil::IConstMem& m) {
    return Bytes(m.Data(), m.Data() + m.Size());
}
std::string LowerHex(const HxUtil::IConstMem& m) {
    std::string h = Hex(m);
    for (char& c : h)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return h;
}

// A genTime for tst_token.py, that many days before now.
std::string DaysAgo(int days) {
    // Computed in UTC, as the Z at the end of a genTime says. The text has 14 digits, the Z and
    // the closing zero, which fill the 16 characters exactly; a longer format would not fit.
    const std::time_t t = std::time(nullptr) - std::time_t(days) * 86400;
    std::tm u{};
    gmtime_r(&t, &u);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%SZ", &u);
    return text;
}

// How the test transport answers: the responder's reply, that reply twice, or the user's
// refusal of the network access.
enum class Answer { kOnce, kTwice, kRefused };
// These are globals because the library makes the transport through a plain function that gets two
// strings, so a test has no instance to configure. SetUp resets the answer and the counter, but
// not the credentials, which keep the values of the last Send.
Answer gAnswer = Answer::kOnce;
int gSent = 0;
// The credentials of the last address sent to: user, password, lockbox id.
std::string gUser, gPassword, gLockbox;

// Holds no state of its own, so a clone is simply a new object. Send records the address, then
// answers from the shared responder under its current mode and signer.
class ResponderTransport : public HxUtil::CBase, public HxPKI::ITransport {
public:
    ITransport* Clone() const override { return new ResponderTransport(); }
    HxUtil::STLBasicString GetScheme() const override { return "http"; }
    HxUtil::STLBasicString GetKind() const override { return "TSP"; }
    void Send(HxPKI::Context&, const HxPKI::URL& url, const HxUtil::IConstMem& request,
              Output& output, uint32_t) override {
        // Counted before the refusal below, so gSent is the number of attempts, not of replies.
        ++gSent;
        gUser = url.GetUser();
        gPassword = url.GetPassword();
        gLockbox = url.GetLockboxID();
        // The provider takes this code as the user's decision and not as an error: the fetch then
        // yields an empty token and does not throw.
        if (gAnswer == Answer::kRefused)
            throw HxUtil::SimpleException(0x10000014u, "test", __LINE__);
        const Bytes reply = Tsa().Reply(V(request));
        output.Put(B(reply));
        // A second Put makes two answers to one query, which the provider rejects with
        // kTSPNoServerResponse, although each of them alone would do.
        if (gAnswer == Answer::kTwice) output.Put(B(reply));
    }
};
HxPKI::ITransport* MakeResponder(const char*, const char*) {
    return new ResponderTransport();
}
// Registered for "https", so that the lookup finds a factory but gets no object. This is a
// different failure from a scheme without a factory, such as ldap in the failure table.
HxPKI::ITransport* MakeNothing(const char*, const char*) {
    return nullptr;
}

// The bytes a PKCS#1 signature value holds, and the value itself (an OCTET STRING).
const Bytes kSignature = {'s', 'i', 'g', 'n', 'a', 't', 'u', 'r', 'e', 0x00, 0xff};
// Encodes as 04 0B and the eleven bytes of kSignature. A time stamp has to cover the eleven, not
// all thirteen; the 00 and FF among them would show up any handling as text.
HxUtil::CMemBlob Pkcs1Value() {
    return BER::encodeToBlob(BER::newOctetStringEncoder(B(kSignature)));
}

// The provider is called directly, with chain building and the signature factories registered
// because a token's own signature and certificate chain are checked too. The context holds raw
// pointers to the active sessions, so the tests mind who owns them.
class TspProp : public PkiTest {
protected:
    void SetUp() override {
        PkiTest::SetUp();
        HxPKI::RegisterPKCS1SigFactories();
        HxPKI::RegisterCMSSigFactories();
        HxPKI::RegisterTransport("http", "TSP", &MakeResponder);
        HxPKI::RegisterTransport("https", "TSP", &MakeNothing);
        builder_ = std::make_unique<HxCrypt::ChainBuilder>();
        builder_->Register();
        provider_ = std::make_unique<HxCrypt::TSPSigProp>();
        Section(HxCrypt::TSPSigProp::kID).PutString("URL", "http://127.0.0.1/tsa");
        Section(HxCrypt::TSPSigProp::kID).PutInt("ReqRevCheck", 0);
        // The responder is shared by all tests of the binary; a mode or signer left by an earlier
        // test would change this one's replies.
        Tsa().SetMode("");
        Tsa().SetSigner("");
        gAnswer = Answer::kOnce;
        gSent = 0;
        context_ = std::make_unique<HxPKI::Context>();
        prefs_.reset(HxPKI::PrefContext::Create());
        // The CA of the responder's usual certificates, handed to CheckAttribute by Check. The
        // signer tsa-other does not chain to it, which gives the untrusted rows.
        anchor_ = std::make_unique<HxPKI::CertSourceFromSingleCert>(B(Tsa().Read("tsa-ca.der")), 1,
                                                                    "Tests");
    }
    void TearDown() override {
        anchor_.reset();
        prefs_.reset();
        context_.reset();
        provider_.reset();
        builder_.reset();
        PkiTest::TearDown();
    }
    // A fresh host, registry and provider, as a new test would have.
    void Restart() {
        // The settings section, the responder's mode and signer, gAnswer and gSent all return to
        // their defaults. Settings for a case have to be made after this call, and a session from
        // Verifying must not be used beyond it.
        TearDown();
        SetUp();
    }
    // Returns the bare token. Check takes an attribute value, so a token has to go through
    // WrapAttribute first.
    HxUtil::CMemBlob Fetch(const HxUtil::IConstMem& data) {
        HxUtil::CDataSource source(data);
        return HxCrypt::TSPSigProp::FetchTimeStamp(*context_, *prefs_, source);
    }
    // A verification session of a PKCS#1 value over kSignature, active in the context.
    HxPKI::IDocVerSession& Verifying() {
        // The context gets the session twice: in Owned, which deletes it, and as the active
        // session, which is a plain pointer. The caller must not delete the reference it gets.
        auto* session = new HxPKI::CDocVerSession("Doc", nullptr);
        session->SetSigKind(HxPKI::kSigKindPKCS1);
        session->SetSignatureValue(Pkcs1Value());
        context_->AddSession("Test.VerSession", new Owned(session));
        context_->PushActiveVerSession(session);
        return *session;
    }
    // The check of an attribute value; the failure codes.
    sigtest::Failure Check(const HxUtil::IConstMem& value, HxPKI::CPropAttributes& result) {
        // A code of 0 means nothing was thrown. The verdict on a token is then the status in the
        // result, so both have to be looked at.
        return sigtest::FailureOf([&] {
            provider_->CheckAttribute(*context_, *prefs_, nullptr, anchor_.get(), value, result);
        });
    }
    struct Owned : HxUtil::ISession {
        explicit Owned(HxPKI::IDocVerSession* s) : session(s) {}
        ~Owned() override { delete session; }
        HxPKI::IDocVerSession* session;
    };

    std::unique_ptr<HxCrypt::ChainBuilder> builder_;
    std::unique_ptr<HxCrypt::TSPSigProp> provider_;
    std::unique_ptr<HxPKI::Context> context_;
    std::unique_ptr<HxPKI::PrefContextComposition> prefs_;
    std::unique_ptr<HxPKI::CertSourceFromSingleCert> anchor_;
};

} // namespace

TEST_F(TspProp, FetchedTokensPassOpensslVerify) {
    struct Case {
        const char* name;
        const char* hashAlgo; // text; null: the number below
        int32_t number;       // -1: not set
        uint32_t row;
    } cases[] = {
        {"default SHA-1", nullptr, -1, HxCrypt::OIDRow::kSha1},
        {"2 is SHA-256", nullptr, 2, HxCrypt::OIDRow::kSha256},
        {"a dotted identifier wins", "2.16.840.1.101.3.4.2.3", 2, HxCrypt::OIDRow::kSha512},
        {"a signature algorithm counts as its digest", "1.2.840.113549.1.1.12", -1,
         HxCrypt::OIDRow::kSha384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HxUtil::CCab section = Section(HxCrypt::TSPSigProp::kID);
        // The rows run on one host; without this the first row after a set one would not see the
        // default.
        section.Remove("HashAlgo");
        if (c.number >= 0) section.PutInt("HashAlgo", c.number);
        if (c.hashAlgo) section.PutString("HashAlgo", c.hashAlgo);
        // The data is hashed with the chosen algorithm and the hash goes into the query; the
        // responder does not see the data itself.
        const HxUtil::CMemBlob token = Fetch(Blob("the signature value"));
        HxCrypt::CTimeStampToken t(token);
        EXPECT_TRUE(t.getMessageImprint().hashAlgorithm.is(c.row));
        // The query is read back right after its own fetch, before the next one takes its place.
        // OpenSSL then checks the token against it, independently of the library's own parser.
        const std::string verified = Tsa().OpensslVerify(V(token), Tsa().Read("last.tsq"));
        EXPECT_NE(verified.find("Verification: OK"), std::string::npos) << verified;
    }
}

TEST_F(TspProp, TheImprintCoversTheSignatureValueProper) {
    // A PKCS#1 value: the contents of its OCTET STRING.
    EXPECT_EQ(V(HxCrypt::TSPSigProp::GetSignatureValue(0, Pkcs1Value())), kSignature);
    // A CMS value (here a token, itself a SignedData): its first signer's signature value.
    const HxUtil::CMemBlob cms = Fetch(Blob("x"));
    // Parsed here apart from GetSignatureValue, to have something to compare its result with.
    const HxCrypt::CMSSignedData signedData = HxCrypt::CMSSignedData::fromContentInfo(cms);
    const HxUtil::CMemBlob signature = signedData.getSignerInfosBegin()->getSignature();
    // Kinds 1 to 3 are all read as CMS and give the same bytes; 4 is refused below rather than
    // read as one of them.
    for (int32_t format : {1, 2, 3})
        EXPECT_EQ(Hex(HxCrypt::TSPSigProp::GetSignatureValue(format, cms)), Hex(signature));
    EXPECT_EQ(sigtest::FailureOf([&] { HxCrypt::TSPSigProp::GetSignatureValue(4, cms); }).code,
              HxCrypt::kTSPFormatNotSupported);

    // The attribute made in a signing session: a SET around a token over those bytes.
    for (int32_t format : {0, 1}) {
        SCOPED_TRACE(format);
        auto* session = new HxPKI::CDocSigSession("Doc", nullptr);
        // Owns the session; the context keeps a plain pointer to it from the push on. Each push
        // therefore needs its pop before the end of this round.
        const std::unique_ptr<HxPKI::CDocSigSession> owned(session);
        session->SetSigKind(format);
        session->SetSignatureValue(format == 0 ? Pkcs1Value() : cms);
        context_->PushActiveSigSession(session);
        // The signature value comes from the active signing session, not from an argument, so the
        // push above has to come first.
        const HxUtil::CMemBlob attribute = provider_->CreateAttribute(*context_, *prefs_, nullptr);
        context_->PopActiveSigSession();
        HxCrypt::CTimeStampToken token(HxPKI::SPIUtils::UnwrapAttribute(attribute));
        // The expected digest is SHA-1, as HashAlgo is not set in this test. For format 0 it is
        // taken over the eleven bytes without their OCTET STRING header.
        HxUtil::CDataSource covered(format == 0 ? B(kSignature) : signature);
        EXPECT_EQ(Hex(token.getMessageImprint().hashedMessage),
                  Hex(HxCrypt::digest(HxCrypt::SHA1AlgorithmID(), covered)));
        session->SetSigKind(4);
        context_->PushActiveSigSession(session);
        // The exception is caught inside FailureOf, so the pop below still runs. The code arrives
        // as it is, not wrapped in kTSPFetchFailed as the failures of a fetch are.
        const sigtest::Failure refused =
            sigtest::FailureOf([&] { provider_->CreateAttribute(*context_, *prefs_, nullptr); });
        context_->PopActiveSigSession();
        EXPECT_EQ(refused.code, HxCrypt::kTSPFormatNotSupported);
    }
}

TEST_F(TspProp, FetchFailuresAsOneTable) {
    struct Case {
        const char* name;
        // Runs after Restart, which would otherwise undo it.
        std::function<void()> arrange;
        // Both odd statuses end in zero bits: 256 cut to 8 bits, or 2^40 cut to 32, would read as
        // 0, which means granted. They have to be rejected at full width.
        uint32_t cause; // under 0x2100002a; 0: none, an empty token
    } cases[] = {
        {"rejection", [] { Tsa().SetMode("reject"); }, HxCrypt::kTSPNotGranted},
        {"status 256", [] { Tsa().SetMode("status 256"); }, TSP::kBadPKIStatus},
        {"status 2^40", [] { Tsa().SetMode("status 1099511627776"); }, TSP::kBadPKIStatus},
        {"no URL", [] { Section(HxCrypt::TSPSigProp::kID).PutString("URL", ""); },
         HxCrypt::kTSPNoServerURL},
        {"an ldap URL",
         [] { Section(HxCrypt::TSPSigProp::kID).PutString("URL", "ldap://127.0.0.1/o=tsa"); },
         0x30000182u},
        {"a factory that yields no transport",
         [] { Section(HxCrypt::TSPSigProp::kID).PutString("URL", "https://127.0.0.1/tsa"); },
         HxCrypt::kTSPNoTransport},
        {"two answers", [] { gAnswer = Answer::kTwice; }, HxCrypt::kTSPNoServerResponse},
        {"a changed nonce", [] { Tsa().SetMode("nonce"); }, TSP::kNonceMismatch},
        {"RIPEMD-160",
         [] { Section(HxCrypt::TSPSigProp::kID).PutString("HashAlgo", "1.3.36.3.2.1"); },
         0x30000180u},
        {"HashAlgo 3", [] { Section(HxCrypt::TSPSigProp::kID).PutInt("HashAlgo", 3); },
         0x30000180u},
        {"the user refuses the server", [] { gAnswer = Answer::kRefused; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) Restart();
        c.arrange();
        // Starts out filled, so an empty token at the end shows that Fetch returned one, and not
        // that nothing was assigned.
        HxUtil::CMemBlob token(Blob("not set"));
        const sigtest::Failure f = sigtest::FailureOf([&] { token = Fetch(Blob("data")); });
        if (c.cause) {
            EXPECT_EQ(f.code, HxCrypt::kTSPFetchFailed);
            EXPECT_EQ(f.cause, c.cause) << std::hex << f.cause;
        } else {
            EXPECT_EQ(f.code, 0u);
            EXPECT_EQ(token.Size(), 0u);
        }
    }
    // Granted with modifications: the token counts.
    Restart();
    // This status is a success like plain granted, so a token must come back.
    Tsa().SetMode("mods");
    EXPECT_NE(Fetch(Blob("data")).Size(), 0u);
    Tsa().SetMode("");

    // A refused server in a signing session: no attribute value at all.
    Restart();
    gAnswer = Answer::kRefused;
    // Same session setup as for a normal signature; the refusal is the one difference, and
    // CreateAttribute answers it with an empty value instead of an exception.
    auto* session = new HxPKI::CDocSigSession("Doc", nullptr);
    const std::unique_ptr<HxPKI::CDocSigSession> owned(session);
    session->SetSigKind(0);
    session->SetSignatureValue(Pkcs1Value());
    context_->PushActiveSigSession(session);
    EXPECT_EQ(provider_->CreateAttribute(*context_, *prefs_, nullptr).Size(), 0u);
    context_->PopActiveSigSession();
    // Without a URL the provider is off.
    EXPECT_TRUE(provider_->IsEnabled(*context_, *prefs_, nullptr));
    Section(HxCrypt::TSPSigProp::kID).PutString("URL", "");
    EXPECT_FALSE(provider_->IsEnabled(*context_, *prefs_, nullptr));
    // The room asked for does not depend on the URL: it is 4096 bytes even with the provider off.
    EXPECT_EQ(provider_->GetMaxSize(*context_, *prefs_, nullptr), 4096u);
}

TEST_F(TspProp, CredentialsGoOnlyInPairsTheLockboxAlways) {
    struct Case {
        const char *user, *password, *lockbox;
        // What the transport saw. A user without a password, or a password without a user, is
        // dropped with its partner, while the lockbox id goes out even then.
        std::string sentUser, sentPassword, sentLockbox;
    } cases[] = {
        {"alice", "secret", "", "alice", "secret", ""},
        {"alice", "", "", "", "", ""},
        {"", "secret", "tsa-login", "", "", "tsa-login"},
        {"alice", "secret", "tsa-login", "alice", "secret", "tsa-login"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password + "/" + c.lockbox);
        HxUtil::CCab section = Section(HxCrypt::TSPSigProp::kID);
        // All three entries are written in every row, empty ones included, so nothing is left over
        // from the row before and no Restart is needed.
        section.PutString("User", c.user);
        section.PutString("Password", c.password);
        section.PutString("LockboxId", c.lockbox);
        // Stops the test on a failed fetch, as the globals below could still hold the credentials
        // of an earlier send.
        ASSERT_NE(Fetch(Blob("data")).Size(), 0u);
        EXPECT_EQ(gUser, c.sentUser);
        EXPECT_EQ(gPassword, c.sentPassword);
        EXPECT_EQ(gLockbox, c.sentLockbox);
    }
    // The section holds what the test wrote (URL, ReqRevCheck, User, Password, LockboxId):
    // nothing is written back or beside it.
    EXPECT_EQ(Section(HxCrypt::TSPSigProp::kID).NumKeys(), 5u);
}

TEST_F(TspProp, ChecksAsOneTable) {
    // The member of a spec that makes the token cover kSignature, without braces; the rows put it
    // in an object with their own faults.
    const std::string signed_ = R"("data_hex": ")" + LowerHex(B(kSignature)) + "\"";
    struct Case {
        const char* name;
        // A reply comes from the responder and is stamped now. A spec is needed where the time,
        // the signers or the extensions are to be chosen.
        std::string token; // a spec for tst_token.py, or "reply:<signer>"
        bool useExpired;
        // 0 is valid. 1 is a token that does not hold: other data, or a time outside its
        // certificate's validity. 2 is one whose authority is not accepted: untrusted, or expired
        // by now with expired ones refused. A malformed token gets no status but an exception.
        int32_t status; // -1: fails under 0x2100002b
        uint32_t cause;
        const char* reason = ""; // "Reason" of a token that is not valid
    } cases[] = {
        {"good", "reply:tsa", true, 0, 0},
        {"over another value", R"({"data_hex": "00"})", true, 1, 0, "it covers other data"},
        {"expired authority, stamped in its validity, accepted",
         "{" + signed_ + R"(, "signers": ["tsa-expired"], "gen_time": ")" + DaysAgo(10) + "\"}",
         true, 0, 0},
        {"expired authority, stamped in its validity, refused",
         "{" + signed_ + R"(, "signers": ["tsa-expired"], "gen_time": ")" + DaysAgo(10) + "\"}",
         false, 2, 0, "its authority's certificate is not valid"},
        {"authority expired at its time", "reply:tsa-expired", true, 1, 0,
         "authority expired at its time"},
        {"authority not yet valid at its time",
         "{" + signed_ + R"(, "signers": ["tsa"], "gen_time": "20190101000000Z"})", true, 1, 0,
         "authority not yet valid at its time"},
        {"untrusted authority", "reply:tsa-other", true, 2, 0,
         "its authority chains to no trusted anchor"},
        {"untrusted authority, expired refused", "reply:tsa-other", false, 2, 0,
         "its authority chains to no trusted anchor"},
        {"two signers", "{" + signed_ + R"(, "signers": ["tsa", "tsa-expired"]})", true, -1,
         TSP::kBadSignerCount},
        {"bad extended key usage", "{" + signed_ + R"(, "signers": ["tsa-two"]})", true, -1,
         TSP::kNotForTimeStamping},
        {"name mismatch", "{" + signed_ + R"(, "tsa": {"dir": "tsa-two"}})", true, -1,
         TSP::kNameMismatch},
        {"unknown critical extension",
         "{" + signed_ + R"(, "extensions": [{"oid": "1.2.3.99", "critical": true}]})", true, -1,
         TSP::kCriticalExtension},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) Restart();
        // Matters for an authority that has expired since but was valid at the genTime: status 0
        // with true, 2 with false. A stamp made after the expiry stays at 1 even with true.
        Section(HxCrypt::TSPSigProp::kID).PutBool("UseExpiredTimestamps", c.useExpired);
        HxUtil::CMemBlob token;
        // What follows the six characters of "reply:" names the signer. The fetch covers
        // kSignature itself, the same bytes that the check takes out of the session's OCTET
        // STRING.
        if (c.token.rfind("reply:", 0) == 0) {
            Tsa().SetSigner(c.token.substr(6));
            token = Fetch(B(kSignature));
            Tsa().SetSigner("");
        } else {
            token = B(Tsa().Token(c.token, "check.der"));
        }
        HxPKI::IDocVerSession& session = Verifying();
        HxPKI::CPropAttributes result;
        const sigtest::Failure f = Check(HxPKI::SPIUtils::WrapAttribute(token), result);
        const HxUtil::CCab& cab = result.GetCab();
        if (c.status < 0) {
            EXPECT_EQ(f.code, HxCrypt::kTSPCheckFailed);
            EXPECT_EQ(f.cause, c.cause) << std::hex << f.cause;
        } else {
            EXPECT_EQ(f.code, 0u) << std::hex << f.cause;
            EXPECT_EQ(HxPKI::CPropAttributes::GetStatus(cab), c.status);
            // Time and policy are reported for a valid token alone, so a reader of the result
            // cannot take the time of a rejected one for proven.
            EXPECT_EQ(cab.KnownKey("Time"), c.status == 0);
            EXPECT_EQ(cab.KnownKey("PolicyID"), c.status == 0);
            EXPECT_EQ(session.GetSigVerInfo().hasTimeStamp(), c.status == 0)
                << "the token becomes the signature's time stamp";
            // NoTime marks an empty attribute value; a token that was there but failed has a
            // Reason instead.
            EXPECT_FALSE(cab.KnownKey("NoTime"));
            // A missing entry reads as "", the default of the table, so valid rows also check that
            // no reason is given.
            EXPECT_EQ(cab.KnownKey("Reason") ? std::string(cab.GetString("Reason")) : "", c.reason);
            if (c.status == 0) {
                const HxCrypt::CTimeStampToken t(token);
                // The entry holds the encoded identifier, not its dotted text, hence the
                // comparison of bytes.
                EXPECT_EQ(Hex(cab.GetBinary("PolicyID")), Hex(t.getPolicy().getEncoded()));
                EXPECT_EQ(RecordFields(cab.GetBinary("Time")), GenTimeFields(token))
                    << "\"Time\" is the host's date record of the token's genTime";
                EXPECT_EQ(Hex(session.GetSigVerInfo().getVerificationTimeStamp()), Hex(token));
            }
            EXPECT_FALSE(result.GetVerSessions() == result.GetVerSessionsEnd())
                << "the property session goes with the result";
        }
        // Outside the branches above, so it holds for the throwing rows too: a check leaves the
        // active session as it found it, even when it fails.
        EXPECT_EQ(context_->GetActiveVerSession(), &session);
    }
}

TEST_F(TspProp, EmptyValuesAndSecondChecks) {
    HxPKI::IDocVerSession& session = Verifying();
    HxPKI::CPropAttributes empty;
    // An empty value is what a refused server leaves in a signature. It passes with status 0 and
    // NoTime, so a missing time stamp does not spoil the signature.
    EXPECT_EQ(Check(HxUtil::CMemBlob(), empty).code, 0u);
    EXPECT_EQ(HxPKI::CPropAttributes::GetStatus(empty.GetCab()), 0);
    EXPECT_TRUE(empty.GetCab().GetBool("NoTime"));
    EXPECT_FALSE(empty.GetCab().KnownKey("Time"));
    EXPECT_EQ(gSent, 0) << "nothing is contacted";

    // A first valid check, kept by the session as verification keeps it; a second check of
    // the signature takes it over without looking at its value.
    const HxUtil::CMemBlob token = Fetch(B(kSignature));
    HxPKI::CPropAttributes first;
    // The result is filed under the key of the attribute type, by which a later check can
    // recognise it among the session's unsigned results.
    HxPKI::CPropAttributes::SetID(first.GetCab(), HxCrypt::attributeKey(provider_->GetAttrType()));
    ASSERT_EQ(Check(HxPKI::SPIUtils::WrapAttribute(token), first).code, 0u);
    ASSERT_EQ(HxPKI::CPropAttributes::GetStatus(first.GetCab()), 0);
    session.AddUnsignedPropResult(first);
    // The fetch above has already counted, so the second check is measured against this number and
    // not against 0.
    const int sent = gSent;
    HxPKI::CPropAttributes second;
    // This value would fail if it were parsed, so a code of 0 shows that the kept result was used.
    EXPECT_EQ(Check(Blob("not a token at all"), second).code, 0u);
    EXPECT_EQ(HxPKI::CPropAttributes::GetStatus(second.GetCab()), 0);
    EXPECT_EQ(Hex(second.GetCab().GetBinary("Time")), Hex(first.GetCab().GetBinary("Time")));
    EXPECT_EQ(gSent, sent);
    // The result moved: the session keeps it once, after the caller records it again.
    EXPECT_TRUE(HxPKI::FindTimeStampResult(&session) == session.UnsignedPropResultsEnd());
    // Records the moved result again, as a caller does after each check; without the move the
    // session would now hold two for one signature.
    session.AddUnsignedPropResult(second);
    int kept = 0;
    for (auto it = session.UnsignedPropResultsBegin(); !(it == session.UnsignedPropResultsEnd());
         ++it)
        ++kept;
    EXPECT_EQ(kept, 1);
}
