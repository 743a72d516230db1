// Envelope decryption with a software digital ID: envelopes of `openssl cms -encrypt` for
// several recipients opened through the credential's provider, envelopes for others, and
// bytes that are not an envelope; the per-operation authorization of a failed decryption.
#include "SigTestSupport.h"

#include <HxPKI/SigOperations.h>

#include <HxCrypt/CMS/CMSEnvelopedData.h>

using namespace pkitest;
using namespace sigtest;

namespace {

// Envelopes are made by openssl and opened by DecryptEnvelope, so both sides have to agree on the
// format. SetUp registers one provider with three software IDs, and a test picks the recipients by
// name and then opens the result with one of those IDs. The provider notes each key operation in
// `ids.events`, which tells a refusal made before the key was touched from one made after. The
// tests about failures compare error codes, where 0 means that nothing was thrown.
class DecryptEnvelopeTest : public PkiTest {
protected:
    void SetUp() override {
        PkiTest::SetUp();
        for (const char* name : {"rsa1024", "signer", "rsa3072"})
            ids.Add(name);
        ids.Register();
        context = std::make_unique<HxPKI::Context>();
        dir = std::make_unique<TempDir>();
        // 5049 bytes in all, which is 315 AES blocks of 16 and 9 bytes more. The content thus
        // spans many blocks and its last one needs padding.
        content = std::make_unique<HxUtil::CMemBlob>(
            Blob(std::string(5000, 'x') + "the document's encryption key and its permissions"));
    }
    // The context is released before the base class tears down. Left to the member destructors it
    // would go afterwards, when what PkiTest set up is already gone.
    void TearDown() override {
        content.reset();
        dir.reset();
        context.reset();
        PkiTest::TearDown();
    }

    // `openssl cms -encrypt` of the content for the fixtures named.
    HxUtil::CMemBlob Envelope(const std::vector<std::string>& recipients, const char* cipher) {
        // `-binary` keeps openssl from rewriting line ends, so the plaintext can be compared byte
        // for byte. Each call writes the same envelope.der, so the result is read back before the
        // next one.
        std::string command = std::string("openssl cms -encrypt -binary -outform DER ") + cipher +
                              " -in " + Quote(Put(*dir, "content", *content)) + " -out " +
                              Quote(dir->File("envelope.der").string());
        for (const std::string& name : recipients)
            command += " " + Quote(PemFile(*dir, name));
        Shell(command);
        return Get(*dir, "envelope.der");
    }

    SoftCredProvider ids{"Test_SoftIDs"};
    std::unique_ptr<HxPKI::Context> context;
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<HxUtil::CMemBlob> content;
};

TEST_F(DecryptEnvelopeTest, TheSecondOfThreeRecipientsOpensIt) {
    for (const char* cipher : {"-aes256", "-aes128", "-des3"}) {
        SCOPED_TRACE(cipher);
        ids.events.clear();
        const HxUtil::CMemBlob envelope = Envelope({"rsa1024", "signer", "rsa3072"}, cipher);
        // The signer is neither the first nor the last recipient, so its entry has to be searched
        // for. The single event below shows that the key was not tried on the entries of the
        // others.
        const HxUtil::CMemBlob plain =
            HxPKI::DecryptEnvelope(envelope, ids.Find(*context, "signer"));
        EXPECT_EQ(Str(plain), Str(*content));
        EXPECT_EQ(ids.events, std::vector<std::string>{"decrypt:signer"})
            << "one key operation, by the credential's provider";
    }
}

TEST_F(DecryptEnvelopeTest, AnEnvelopeForOthersStaysClosed) {
    const HxUtil::CMemBlob envelope = Envelope({"rsa1024", "rsa3072"}, "-aes256");
    EXPECT_EQ(CodeOf([&] { HxPKI::DecryptEnvelope(envelope, ids.Find(*context, "signer")); }),
              0x2200000du);
    EXPECT_TRUE(ids.events.empty()) << "no key was asked";
    // The same envelope opens for an ID it was made for, so the failure above comes from the
    // missing recipient and not from damaged data.
    EXPECT_EQ(Str(HxPKI::DecryptEnvelope(envelope, ids.Find(*context, "rsa3072"))), Str(*content));
}

TEST_F(DecryptEnvelopeTest, BytesThatAreNotAnEnvelopeFailAsTheDecoderSays) {
    HxUtil::CMemBlob notDer = Blob("an envelope, they said");
    HxUtil::CMemBlob certificate = SigLoad("signer.der");
    HxUtil::CMemBlob signedData = Load("token.der");
    for (const HxUtil::CMemBlob* bytes : {&notDer, &certificate, &signedData}) {
        // The expected code is taken from the decoder itself, so DecryptEnvelope must pass the
        // error on unchanged. The assertion that follows matters: if the decoder accepted the
        // bytes, two zeros would compare equal.
        const uint32_t decoder =
            CodeOf([&] { HxCrypt::CMSEnvelopedData::fromContentInfo(*bytes); });
        ASSERT_NE(decoder, 0u);
        EXPECT_EQ(CodeOf([&] { HxPKI::DecryptEnvelope(*bytes, ids.Find(*context, "signer")); }),
                  decoder);
    }
    EXPECT_EQ(CodeOf([&] { HxCrypt::CMSEnvelopedData::fromContentInfo(signedData); }), 0x22000014u)
        << "a ContentInfo of another type";
    EXPECT_TRUE(ids.events.empty());
}

// A decryption that fails gives back the per-operation authorization it was granted; one
// that succeeds leaves that to its caller.
TEST_F(DecryptEnvelopeTest, AFailedDecryptionGivesBackItsAuthorization) {
    pkitest::FakeCredential& signer = *ids.credentials[1];
    // `credentials` and `names` run in parallel, in the order of SetUp. If that order changed, the
    // index 1 would pick another ID, and this stops the test first.
    ASSERT_EQ(ids.names[1], "signer");
    struct Case {
        const char* what;
        HxUtil::CMemBlob bytes;
        bool opens;
    };
    const Case cases[] = {
        {"for others", Envelope({"rsa1024", "rsa3072"}, "-aes256"), false},
        {"not an envelope", Blob("an envelope, they said"), false},
        {"a signed-data", Load("token.der"), false},
        {"for the signer", Envelope({"signer"}, "-aes128"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set for each row, because a failing one leaves the state at kLoggedIn and the count at
        // 1.
        signer.state = HxPKI::kLoggedInAuthorized;
        signer.releases = 0;
        const uint32_t code =
            CodeOf([&] { HxPKI::DecryptEnvelope(c.bytes, ids.Find(*context, "signer")); });
        EXPECT_EQ(code == 0, c.opens) << std::hex << code;
        // A failure takes the ID from kLoggedInAuthorized down to kLoggedIn with one release. That
        // holds as well for bytes that fail in decoding, before any key is used.
        EXPECT_EQ(signer.state, c.opens ? HxPKI::kLoggedInAuthorized : HxPKI::kLoggedIn);
        EXPECT_EQ(signer.releases, c.opens ? 0 : 1);
    }
}

} // namespace
