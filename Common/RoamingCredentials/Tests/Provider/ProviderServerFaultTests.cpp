// The roaming credential provider's decryption on the server and its reactions to the
// server's faults: a login forgotten, credentials listed again, withdrawn or dropped.
#include "RCProviderTestSupport.h"

#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/DataSource.h>
#include <RC/SoapErrors.h>

#include <algorithm>

namespace {

using namespace providertest;

// Ciphers a 32-byte key to alice's certificate with openssl, then has the provider decrypt it
// through init, update and final. The provider gathers the pieces, and the request count shows
// that each final sends one request and leaves the gathered bytes in place for another.
TEST_F(ProviderTest, DecryptionOnTheServerAndThePendingOneGoesWithItsCredential) {
    std::vector<HxPKI::Credential> found = Discover(Url(), Password());
    ASSERT_EQ(found.size(), 2u);
    // The stream is a temporary, closed at the end of this statement, so the key is on disk before
    // openssl reads it.
    std::ofstream(Path("key.bin"), std::ios::binary) << "0123456789abcdef0123456789abcdef";
    Sh("openssl pkeyutl -encrypt -certin -inkey " + Path("alice.pem") + " -pkeyopt rsa_padding_mode:pkcs1 -in " +
       Path("key.bin") + " -out " + Path("cipher.bin"));
    const std::string cipher = testtools::ReadFile(dir / "cipher.bin");
    provider->DecryptInit(*context, found[0].GetCredentialObject());
    // Split at byte 100 to show that pieces are joined in order; the cipher text must have at
    // least 100 bytes, or substr(100) throws.
    provider->DecryptUpdate(*context, Blob(cipher.substr(0, 100)));
    provider->DecryptUpdate(*context, Blob(cipher.substr(100)));
    EXPECT_EQ(Str(provider->DecryptFinal(*context)), "0123456789abcdef0123456789abcdef");
    // Sent again, the same cipher text.
    EXPECT_EQ(Str(provider->DecryptFinal(*context)), "0123456789abcdef0123456789abcdef");
    std::vector<std::string> sent = Requests("DecryptRequest");
    ASSERT_EQ(sent.size(), 2u);
    // Both requests carry the full length: the second final neither sends an empty buffer nor one
    // to which the text was added twice.
    EXPECT_EQ(Json(sent[0], "cipher_length"), std::to_string(cipher.size()));
    EXPECT_EQ(Json(sent[1], "cipher_length"), std::to_string(cipher.size()));
    // A new DecryptInit drops what was gathered.
    provider->DecryptInit(*context, found[0].GetCredentialObject());
    // Were these 4 bytes kept, they would stand before the cipher text and the final below could
    // not give the key back.
    provider->DecryptUpdate(*context, Blob("junk"));
    provider->DecryptInit(*context, found[0].GetCredentialObject());
    provider->DecryptUpdate(*context, Blob(cipher));
    EXPECT_EQ(Str(provider->DecryptFinal(*context)), "0123456789abcdef0123456789abcdef");
    // Its credential gone with the session: a retry sends nothing and fails.
    provider->DecryptInit(*context, found[0].GetCredentialObject());
    provider->DecryptUpdate(*context, Blob(cipher));
    // Must come after the DecryptInit that uses found[0]; from here the test holds no credential
    // of the session it closes next.
    found.clear();
    provider->CloseSession(*context);
    const size_t before = Count("DecryptRequest");
    provider->OpenSession(*context);
    auto failure = Failure([&] { provider->DecryptFinal(*context); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(Codes(*failure), (std::vector<uint32_t>{0x22000034u}));
    EXPECT_EQ(Count("DecryptRequest"), before);
}

TEST_F(ProviderTest, AOneUseAssertionLogsTheAccountOutAfterADecryption) {
    // Demanded before the discovery, because that is where the login takes place.
    Demand(R"({"nocache": true})");
    std::vector<HxPKI::Credential> found = Discover(Url(), Password());
    ASSERT_EQ(found.size(), 2u);
    RC::RCPAccount& account = OnlyAccount();
    EXPECT_EQ(account.GetStatus(), HxPKI::kLoggedIn);
    // No padding option this time: openssl pkeyutl uses PKCS#1 v1.5 for RSA by default, the same
    // as the explicit option in the test above.
    std::ofstream(Path("key.bin"), std::ios::binary) << "k";
    Sh("openssl pkeyutl -encrypt -certin -inkey " + Path("alice.pem") + " -in " + Path("key.bin") + " -out " +
       Path("cipher.bin"));
    provider->DecryptInit(*context, found[0].GetCredentialObject());
    provider->DecryptUpdate(*context, Blob(testtools::ReadFile(dir / "cipher.bin")));
    EXPECT_EQ(Str(provider->DecryptFinal(*context)), "k");
    EXPECT_EQ(account.GetStatus(), HxPKI::kLoggedOut);
}

TEST_F(ProviderTest, ServerFaultsReachTheAccount) {
    ASSERT_EQ(Discover(Url(), Password()).size(), 2u);
    RC::RCPAccount& account = OnlyAccount();
    // 15: not enrolled, and the same fault reaches the caller.
    Demand(R"({"faults": {"UserCertRequest": [{"kind": "tqrv", "code": 15}, {"kind": "tqrv", "code": 15}]}})");
    auto failure = Failure([&] { account.Refresh(true); });
    ASSERT_TRUE(failure);
    // Only the first code is compared, as the chain goes on to the server's own exception, which
    // is looked up next.
    EXPECT_EQ(Codes(*failure).front(), 0x21000034u);
    const auto* fault = Find<RC::RCServerException>(*failure);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->GetCode(), 15);
    EXPECT_TRUE(account.NotEnrolled());
    // 9: the login is forgotten.
    Demand(R"({"faults": {"UserCertRequest": [{"kind": "tqrv", "code": 9}]}})");
    EXPECT_TRUE(Failure([&] { account.Refresh(true); }));
    EXPECT_EQ(account.GetStatus(), HxPKI::kLoggedOut);
    // The status alone would not show this: with the server out of reach an account is logged out
    // too, yet keeps its cached login.
    EXPECT_EQ(account.Cached(), nullptr);
}

// "Tqrv:CredentialNotFound" asks the server for the list again, whatever that answer: the
// refresh may drop the very credential that signs or decrypts, fail, or meet the same fault
// (the nested refresh returns at once); the caller gets 0x22000034 alone.
TEST_F(ProviderTest, CredentialNotFoundWhileSigningRefreshesAndEndsIn22000034) {
    ASSERT_EQ(Discover(Url(), Password()).size(), 2u);
    RC::RCPAccount& account = OnlyAccount();
    const std::string id = account.Id()->c_str();
    // Alice's credential is recognised by its encoded certificate, so the test does not depend on
    // the order of the list.
    const HxCrypt::CCert aliceCert(Blob(Sh("openssl x509 -in " + Path("alice.pem") + " -outform DER")));
    std::ofstream(Path("key.bin"), std::ios::binary) << "k";
    Sh("openssl pkeyutl -encrypt -certin -inkey " + Path("alice.pem") + " -in " + Path("key.bin") + " -out " +
       Path("cipher.bin"));
    const std::string cipher = testtools::ReadFile(dir / "cipher.bin");
    struct Case {
        // The request answered with code 16, which also picks the branch below: signing or
        // decryption.
        const char* element;
        const char* listFaults; // of the UserCertRequest that follows
        const char* chains;     // what that list holds
        // Expected afterwards in the session and in the database: 2 when the list fails or still
        // names alice, 1 when it holds alice2 alone.
        size_t credentials;
    } cases[] = {
        {"SignRequest", "[]", R"(["alice", "alice2"])", 2},
        {"SignRequest", R"([{"kind": "status", "status": 500}])", R"(["alice", "alice2"])", 2},
        {"SignRequest", R"([{"kind": "tqrv", "code": 16}])", R"(["alice", "alice2"])", 2},
        {"DecryptRequest", R"([{"kind": "cut"}])", R"(["alice", "alice2"])", 2},
        {"SignRequest", "[]", R"(["alice2"])", 1},
        {"DecryptRequest", "[]", R"(["alice2"])", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.listFaults + " " + c.chains);
        // A row that drops alice leaves one credential. The demand is reset first, so that this
        // refresh lists her again for the next row.
        if (All().size() < 2) {
            Demand("{}");
            account.Refresh(true);
        }
        // alice below is an iterator into this vector, which therefore has to stay unchanged until
        // the end of the round.
        std::vector<HxPKI::Credential> ids = All();
        auto alice = std::find_if(ids.begin(), ids.end(), [&](HxPKI::Credential& credential) {
            return SameBytes(credential.GetCertificate().getEncoded(), aliceCert.getEncoded());
        });
        ASSERT_NE(alice, ids.end());
        // The third row gives {"faults": {"SignRequest": [code 16], "UserCertRequest": [code 16]},
        // "chains": ["alice", "alice2"]}, so the list request meets the same fault as the
        // signature.
        Demand(std::string(R"({"faults": {")") + c.element + R"(": [{"kind": "tqrv", "code": 16}], "UserCertRequest": )" +
               c.listFaults + R"(}, "chains": )" + c.chains + "}");
        // Counted after the refresh that may restore alice, since that one sends a UserCertRequest
        // of its own.
        const size_t lists = Count("UserCertRequest");
        std::unique_ptr<HxUtil::ChainedException> failure;
        if (std::string(c.element) == "SignRequest") {
            // Created outside Failure, so the exception examined below can only come from Sign.
            std::unique_ptr<HxPKI::ISigCreator> creator(
                alice->CreateSigCreator(2, HxCrypt::CAlgorithmID(HxCrypt::COID(HxCrypt::OIDRow::kSha256))));
            HxUtil::CMemBlob ranges = Blob("the signed ranges");
            HxUtil::CDataSource source(ranges);
            failure = Failure([&] { creator->Sign(source); });
        } else {
            provider->DecryptInit(*context, alice->GetCredentialObject());
            provider->DecryptUpdate(*context, Blob(cipher));
            failure = Failure([&] { provider->DecryptFinal(*context); });
        }
        ASSERT_TRUE(failure);
        EXPECT_EQ(Codes(*failure), (std::vector<uint32_t>{0x22000034u}));
        // Unlike code 15 on a refresh, where the caller finds the server's exception in the chain.
        EXPECT_EQ(Find<RC::RCServerException>(*failure), nullptr);
        // One new list asked for; a nested refresh sends nothing.
        EXPECT_EQ(Count("UserCertRequest"), lists + 1);
        EXPECT_EQ(All().size(), c.credentials);
        EXPECT_EQ(db.accounts.at(id).certs.size(), c.credentials);
        // Code 16 does not end the login, unlike code 9; the next row relies on it.
        EXPECT_EQ(account.GetStatus(), HxPKI::kLoggedIn);
    }
}

// A credential the server no longer lists goes from the session and the database with a
// removal event; refreshes an observer starts meanwhile return at once, and the running
// refresh ends normally.
TEST_F(ProviderTest, ACredentialTheServerDropsGoesAndNestedRefreshesReturnAtOnce) {
    ASSERT_EQ(Discover(Url(), Password()).size(), 2u);
    RC::RCPAccount& account = OnlyAccount();
    const std::string id = account.Id()->c_str();
    // Its callback runs within the refresh that removes the credential, and calls Refresh on the
    // same account from there.
    struct Nested : HxPKI::ICredObserver {
        RC::RCPAccount* account;
        std::vector<std::string> removed;
        void CredentialRemoved(const HxPKI::Credential& c) override {
            // The name is copied into a string at once, as the credential is on its way out.
            removed.push_back(S(const_cast<HxPKI::Credential&>(c).Object().GetName()));
            // Had these three gone through, the count below would be at least lists + 4 instead of
            // lists + 1.
            for (int i = 0; i < 3; ++i) account->Refresh(true);
        }
    } observer;
    // The pointer has no initial value, so it is set before the observer is registered.
    observer.account = &account;
    HxPKI::AddCredObserver(*context, &observer);
    Demand(R"({"chains": ["alice2"]})");
    const size_t lists = Count("UserCertRequest");
    EXPECT_NO_THROW(account.Refresh(true));
    EXPECT_EQ(Count("UserCertRequest"), lists + 1);
    // Comparing the whole vector also shows that the event came once.
    EXPECT_EQ(observer.removed, (std::vector<std::string>{"alice"}));
    ASSERT_EQ(All().size(), 1u);
    const HxCrypt::CCert second(Blob(Sh("openssl x509 -in " + Path("alice2.pem") + " -outform DER")));
    // The count alone would not tell which of the two credentials stayed.
    EXPECT_TRUE(SameBytes(All()[0].GetCertificate().getEncoded(), second.getEncoded()));
    ASSERT_EQ(db.accounts.at(id).certs.size(), 1u);
    EXPECT_TRUE(SameBytes(db.accounts.at(id).certs[0].getEncoded(), second.getEncoded()));
    // The guard is down again: the next refresh asks.
    account.Refresh(true);
    // One request from the outer refresh and one from this; the nested ones added none.
    EXPECT_EQ(Count("UserCertRequest"), lists + 2);
    // The observer is a local of this test, while the context lives on until TearDown, so it is
    // taken off before it goes out of scope.
    HxPKI::RemoveCredObserver(*context, &observer);
}

} // namespace
