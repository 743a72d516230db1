// The keychain access layer on the host's keychains: identities found signing first and each
// once, what cannot be obtained left out with every reference released, CSSM initialisations
// counted per identity list, lock states without a prompt and the prompt to unlock, the digest
// map refused before any keychain call, and the CSP's refusals turned into their codes.
#include "KeychainTestSupport.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Algorithms/OIDRows.h>

using namespace kctest;
namespace KU = KeychainUtils;
namespace Row = HxCrypt::OIDRow;
using tarv::host::Host;

namespace {

using Certs = std::vector<std::string>;

Certs CertsOf(const KU::CIdentityList& list) {
    Certs out;
    for (const auto& r : list.records())
        out.push_back(pkitest::Str(r->certificateBytes()));
    return out;
}

std::string Der(const char* name) {
    return pkitest::Str(KeychainFixtureBytes(name));
}

class KeychainAccess : public KeychainPkiTest {
protected:
    // The first identity found whose certificate is the fixture.
    KU::IdentityRecordPtr Record(KU::CIdentityList& list, const char* cert) {
        for (const auto& r : list.records())
            if (pkitest::Str(r->certificateBytes()) == Der(cert)) return r;
        ADD_FAILURE() << "no identity of " << cert;
        return nullptr;
    }
    void Fail(unsigned entry, uint32_t code) { Host::Get().FailEntry("TarvKeychain", entry, code); }
    void Heal(unsigned entry) { Host::Get().Find("TarvKeychain")->State(entry).failCode.reset(); }
};

TEST_F(KeychainAccess, IdentitiesSigningFirstEachOnce) {
    AddKeychain("open.keychain");
    {
        KU::CIdentityList list;
        EXPECT_TRUE(KU::findIdentities(list));
        // The dual-use identity in the signing search's place; the orphan (no key) not at all.
        EXPECT_EQ(CertsOf(list), (Certs{Der("dual.der"), Der("signer.der"), Der("decrypter.der")}));
        EXPECT_EQ(KU::cssmInitCount(), 1u);
        EXPECT_EQ(hostkc::CSSMInitCount(), 1u);
        // A search runs once.
        list.searches().front()->collect(list);
        EXPECT_EQ(list.records().size(), 3u);
    }
    EXPECT_EQ(KU::cssmInitCount(), 0u);
    EXPECT_EQ(hostkc::CSSMInitCount(), 0u);
    EXPECT_EQ(hostkc::LiveReferences(), 0u);

    // Certificates kept encrypted show once the keychain is unlocked.
    hostkc::RemoveKeychain("open.keychain");
    AddKeychain("ids.keychain");
    {
        KU::CIdentityList list;
        KU::findIdentities(list);
        EXPECT_EQ(list.records().size(), 0u);
    }
    Unlock("ids.keychain");
    KU::CIdentityList list;
    KU::findIdentities(list);
    EXPECT_EQ(CertsOf(list), (Certs{Der("dual.der"), Der("signer.der"), Der("decrypter.der")}));
}

// Each list holds one initialisation; a second answered "already initialised" counts, and an
// initialisation that failed ends nobody else's.
TEST_F(KeychainAccess, EachListHoldsOneCountedInitialisation) {
    AddKeychain("open.keychain");
    auto first = std::make_unique<KU::CIdentityList>();
    auto second = std::make_unique<KU::CIdentityList>();
    EXPECT_EQ(KU::cssmInitCount(), 2u);
    EXPECT_EQ(hostkc::CSSMInitCount(), 2u);
    first.reset();
    EXPECT_EQ(hostkc::CSSMInitCount(), 1u);
    Fail(TarvKeychain::kCSSM_Init, kTarvCSSMErrBadInit);
    auto failed = std::make_unique<KU::CIdentityList>();
    EXPECT_FALSE(failed->cssm()->counted());
    EXPECT_EQ(KU::cssmInitCount(), 1u);
    failed.reset();
    EXPECT_EQ(hostkc::CSSMInitCount(), 1u); // the second list's initialisation stands
    second.reset();
    EXPECT_EQ(KU::cssmInitCount(), 0u);
    EXPECT_EQ(hostkc::CSSMInitCount(), 0u);
    const auto inits = Host::Get().CallsTo("TarvKeychain", TarvKeychain::kCSSM_Init);
    ASSERT_EQ(inits.size(), 3u);
    EXPECT_EQ(inits[0], "(ptr, 0x1, ptr, 0x0, ptr, null)"); // scope 1, key hierarchy 0
}

// An identity whose key, certificate or certificate bytes cannot be obtained is not listed,
// and whatever was obtained of it is released.
TEST_F(KeychainAccess, WhatCannotBeObtainedIsLeftOut) {
    AddKeychain("open.keychain");
    const unsigned entries[] = {
        TarvKeychain::kSecKeychainCopySearchList,  TarvKeychain::kSecIdentitySearchCreate,
        TarvKeychain::kSecIdentitySearchCopyNext,  TarvKeychain::kSecIdentityCopyPrivateKey,
        TarvKeychain::kSecIdentityCopyCertificate, TarvKeychain::kSecCertificateGetData};
    for (unsigned entry : entries) {
        Fail(entry, uint32_t(kTarvKcErrIO));
        {
            KU::CIdentityList list;
            KU::findIdentities(list);
            EXPECT_EQ(list.records().size(), 0u) << entry;
        }
        EXPECT_EQ(hostkc::LiveReferences(), 0u) << entry;
        Heal(entry);
    }
}

TEST_F(KeychainAccess, NoKeychainsWithoutTheHostTable) {
    RestartWithout("TarvKeychain");
    KU::CIdentityList list;
    EXPECT_TRUE(KU::findIdentities(list));
    EXPECT_TRUE(list.records().empty());
    EXPECT_EQ(KU::cssmInitCount(), 0u);
    KU::CSigningContext context(nullptr, kTarvCSSMAlgSHA1WithRSA);
    EXPECT_FALSE(context.init());
}

// A locked keychain answers without a prompt; unlocking shows the prompt and answers whether
// the user unlocked it; a status that cannot be read makes the reference invalid for good.
TEST_F(KeychainAccess, LockStateAndThePrompt) {
    AddKeychain("open.keychain");
    KU::CIdentityList list;
    KU::findIdentities(list);
    KU::CKeychainRef keychain(Record(list, "signer.der"));
    ASSERT_TRUE(keychain.valid());
    EXPECT_FALSE(KU::isKeychainUnlocked(keychain));
    EXPECT_TRUE(ui::Events().empty());
    ui::SetScript(CancelsPrompt());
    EXPECT_FALSE(KU::unlockKeychain(keychain));
    ui::SetScript(TypesPassword("not it"));
    EXPECT_FALSE(KU::unlockKeychain(keychain));
    ui::SetScript(TypesPassword(kPassword));
    EXPECT_TRUE(KU::unlockKeychain(keychain));
    EXPECT_TRUE(KU::isKeychainUnlocked(keychain));

    Fail(TarvKeychain::kSecKeychainGetStatus, uint32_t(kTarvKcErrIO));
    EXPECT_FALSE(KU::isKeychainUnlocked(keychain));
    Heal(TarvKeychain::kSecKeychainGetStatus);
    EXPECT_FALSE(keychain.valid());
    EXPECT_FALSE(KU::isKeychainUnlocked(keychain));
    EXPECT_FALSE(KU::unlockKeychain(keychain));
    EXPECT_TRUE(ui::Failures().empty());
}

TEST_F(KeychainAccess, DigestMapRefusesOthersBeforeAnyKeychainCall) {
    const std::pair<uint32_t, uint32_t> map[] = {
        {Row::kMd5, 44},
        {Row::kSha1, 51},
        {Row::kSha256, 0x80000014},
        {Row::kSha384, 0x80000015},
        {Row::kSha512, 0x80000016},
    };
    for (auto [row, algorithm] : map)
        EXPECT_EQ(KU::signatureAlgorithmFor(Digest(row)), algorithm) << row;
    Host::Get().ClearLogs();
    for (uint32_t row : {Row::kRipemd160, Row::kRsaEncryption, Row::kSha256WithRSAEncryption})
        EXPECT_EQ(pkitest::CodeOf([&] { KU::signatureAlgorithmFor(Digest(row)); }),
                  KU::kErrDigestNotSupported)
            << row;
    for (const auto& call : Host::Get().Calls())
        EXPECT_NE(call.table, "TarvKeychain") << call.entry << call.args;
}

// The CSP's refusal of the algorithm when signing starts is 0x30000180; its failure of the
// private-key operation at the end 0x30000200; other failures are false answers.
TEST_F(KeychainAccess, SigningContextAnswers) {
    AddKeychain("open.keychain");
    Unlock("open.keychain");
    KU::CIdentityList list;
    KU::findIdentities(list);
    const KU::IdentityRecordPtr signer = Record(list, "signer.der");
    ASSERT_EQ(hostkc::RefuseAlgorithm("open.keychain", kTarvCSSMAlgSHA256WithRSA), 0);
    {
        KU::CSigningContext context(signer, kTarvCSSMAlgSHA256WithRSA);
        ASSERT_TRUE(context.valid());
        EXPECT_EQ(pkitest::CodeOf([&] { context.init(); }), KU::kErrDigestNotSupported);
    }
    const std::string data = "signed bytes";
    for (uint32_t failure : {kTarvCSSMErrInternal, kTarvCSSMErrBadState}) {
        KU::CSigningContext context(signer, kTarvCSSMAlgSHA1WithRSA);
        ASSERT_TRUE(context.init());
        EXPECT_TRUE(context.init()); // once only
        EXPECT_TRUE(context.update(KU::CCSSMData(pkitest::Blob(data))));
        EXPECT_FALSE(context.update(KU::CCSSMData())); // no buffer
        Fail(TarvKeychain::kCSSM_SignDataFinal, failure);
        KU::CCSSMData signature;
        if (failure == kTarvCSSMErrInternal)
            EXPECT_EQ(pkitest::CodeOf([&] { context.final(signature); }), KU::kErrSigningFailed);
        else
            EXPECT_FALSE(context.final(signature));
        EXPECT_FALSE(context.final(signature)); // ended
        Heal(TarvKeychain::kCSSM_SignDataFinal);
    }
    KU::CSigningContext context(signer, kTarvCSSMAlgSHA1WithRSA);
    ASSERT_TRUE(context.init());
    ASSERT_TRUE(context.update(KU::CCSSMData(pkitest::Blob(data))));
    KU::CCSSMData signature;
    ASSERT_TRUE(context.final(signature));
    EXPECT_TRUE(OpensslVerifies("signer.der", "sha1", data, signature.blob()));

    // A context whose key cannot be prepared is invalid, without an error.
    Fail(TarvKeychain::kSecKeyGetCredentials, uint32_t(kTarvKcErrParam));
    KU::CSigningContext unprepared(signer, kTarvCSSMAlgSHA1WithRSA);
    EXPECT_FALSE(unprepared.valid());
    EXPECT_FALSE(unprepared.init());
}

TEST_F(KeychainAccess, DecryptionContextAnswersTheUpdatesPlaintext) {
    AddKeychain("open.keychain");
    Unlock("open.keychain");
    KU::CIdentityList list;
    KU::findIdentities(list);
    const std::string secret = "0123456789abcdef0123456789abcdef";
    const HxUtil::CMemBlob cipher = OpensslEncrypts("decrypter.der", secret);
    KU::CDecryptContext context(Record(list, "decrypter.der"), kTarvCSSMAlgRSA);
    KU::CCSSMData out, rest;
    EXPECT_FALSE(context.update(KU::CCSSMData(cipher), out)); // not initialised
    ASSERT_TRUE(context.init());
    ASSERT_TRUE(context.update(KU::CCSSMData(cipher), out));
    EXPECT_EQ(pkitest::Str(out.blob()), secret);
    EXPECT_TRUE(context.final(rest));
    EXPECT_EQ(rest.size(), 0u);
    EXPECT_FALSE(context.final(rest));
}

TEST_F(KeychainAccess, CertificatesTheQueryAccepts) {
    AddKeychain("open.keychain");
    struct Sink : HxUtil::CBase, HxPKI::CertSink {
        IOutputIterator* Clone() const override { return new Sink(*this); }
        void Put(const std::pair<HxUtil::CMemBlob, HxPKI::CertInfo>& e) override {
            certs.push_back(pkitest::Str(e.first));
            sources.push_back(e.second.sources.GetString("0"));
        }
        Certs certs;
        std::vector<std::string> sources;
    } sink;
    HxPKI::CertQuery query;
    query.subject = KeychainFixtureBytes("signer.der");
    KU::findCertificates(query, sink, HxPKI::CertInfo(0, "Source"));
    EXPECT_EQ(sink.certs, Certs{Der("ca.der")});
    EXPECT_EQ(sink.sources, std::vector<std::string>{"Source"});
    HxPKI::CertQuery none;
    none.subject = KeychainFixtureBytes("ca.der"); // its issuer is itself
    KU::findCertificates(none, sink, HxPKI::CertInfo(0, "Source"));
    EXPECT_EQ(sink.certs, (Certs{Der("ca.der"), Der("ca.der")}));
    EXPECT_EQ(hostkc::LiveReferences(), 0u);
}

} // namespace
