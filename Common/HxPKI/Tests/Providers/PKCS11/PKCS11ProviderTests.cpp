// The PKCS#11 credential provider on SoftHSM2 tokens: modules added and listed in the
// preferences, tokens found (not the spare uninitialised one), IDs listed from the certificate
// cache before login, logins with wrong and right PINs, CMS signatures openssl verifies and
// envelopes openssl made opened on the token; through the shim: PIN failures, closed sessions,
// tokens taken out or swapped, logins shared by two contexts; deleting IDs; the module list.
#include "PKCS11ProviderSupport.h"

#include <HxPKI/Context.h>
#include <HxPKI/SigCreator.h>
#include <HxPKI/SigOperations.h>

#include <HxUtil/DataSource.h>

using namespace p11test;
using HxPKI::Context;
using pkitest::Quote;
using pkitest::Shell;

namespace {

using Names = std::vector<std::string>;

class P11Provider : public P11ProviderTest {
protected:
    void SetUp() override {
        P11ProviderTest::SetUp();
        InitToken("Test Token");
        id = MakeID("signer", "Token Signer");
    }

    PKCS11::CPToken& Token(HxUtil::MultiSession& store) {
        EXPECT_EQ(Session(store).TokenList().size(), 1u);
        return *Session(store).TokenList().front();
    }
    Names NamesIn(HxUtil::MultiSession& store) {
        Names out;
        const HxPKI::CredPosition end = provider->CredentialsEnd(store);
        for (HxPKI::CredPosition it = provider->CredentialsBegin(store); !(it == end); ++it)
            out.push_back(Text(it->GetName()));
        return out;
    }
    uint32_t Login(PKCS11::CPToken& token, const char* pin) {
        token.PrepareLogin(false);
        return token.LoginWithPassword(HxUtil::CText(pin));
    }
    // A context that sees the module at path (listed before the context opens).
    void Listed(const std::string& path) { ListModules({path}); }

    MadeID id;
};

const std::string kData = "Signed on a SoftHSM2 token.\n";

TEST_F(P11Provider, TokensAppearIDsComeFromTheCacheBeforeLoginAndSignAndDecrypt) {
    WriteID(id, "Token Signer", "01");
    {
        Context first;
        TokenRecorder tokens;
        provider->AddTokenObserver(first, &tokens);
        provider->AddTokenObserver(first, &tokens);
        EXPECT_EQ(Session(first).Observers().size(), 1u);
        std::unique_ptr<PKCS11::IModule> module =
            provider->AddModule(first, HxUtil::CText(kSoftHsm));
        EXPECT_EQ(ListedModules(), Names{std::string("0=") + kSoftHsm});
        EXPECT_EQ(tokens.heard, Names{"added Test Token"}) << "the spare token is not shown";
        EXPECT_EQ(Text(module->GetPath()), kSoftHsm);
        EXPECT_EQ(Text(module->GetManufacturerID()), "SoftHSM");
        EXPECT_EQ(module->GetCryptokiVersion().first, 2);
        EXPECT_EQ(HxUtil::Distance(module->TokensBegin(), module->TokensEnd()), 1u);
        // Adding it again changes nothing.
        provider->AddModule(first, HxUtil::CText(kSoftHsm));
        EXPECT_EQ(ListedModules(), Names{std::string("0=") + kSoftHsm});
        EXPECT_EQ(tokens.heard.size(), 1u);

        PKCS11::CPToken& token = Token(first);
        EXPECT_EQ(Text(token.GetLabel()), "Test Token");
        EXPECT_EQ(Text(token.GetModel()), "SoftHSM v2");
        // The key is a private object: nothing before login, with nothing cached yet.
        EXPECT_TRUE(NamesIn(first).empty());
        EXPECT_EQ(token.GetLoginState(), HxPKI::kLoggedOut);
        EXPECT_EQ(Login(token, "9999"), HxPKI::kNeedsPassword) << "a wrong PIN, no error";
        EXPECT_EQ(token.LoginWithPassword(HxUtil::CText(kPin)), HxPKI::kLoggedIn);
        EXPECT_EQ(NamesIn(first), Names{"Token Signer"});
        EXPECT_TRUE(token.CheckPassword(HxUtil::CText(kPin)));
        EXPECT_FALSE(token.CheckPassword(HxUtil::CText("9999")));
        EXPECT_EQ(cache.certs[MemoryCache::Key(token)].size(), 1u);
        EXPECT_EQ(token.Logout(), HxPKI::kLoggedOut);
        EXPECT_EQ(NamesIn(first), Names{"Token Signer"}) << "kept until the next full sync";
        provider->RemoveTokenObserver(first, &tokens);
    }

    // The next run: the listed module loads, the ID is listed from the cache before login.
    Context context;
    CredRecorder heard(context);
    EXPECT_EQ(NamesIn(context), Names{"Token Signer"});
    PKCS11::CPToken& token = Token(context);
    const HxPKI::CredPosition cred = provider->CredentialsBegin(context);
    EXPECT_EQ(cred->GetLoginState(), HxPKI::kLoggedOut);
    EXPECT_STREQ(cred->GetType(), "PKCS11");
    EXPECT_EQ(Text(cred->GetLocation()), kSoftHsm);
    EXPECT_EQ(provider->GetCredentialToken(context, cred), &token);
    EXPECT_EQ(cred->PrepareLogin(false), HxPKI::kNeedsPassword);
    EXPECT_EQ(provider->GetSessionLoginState(context, cred), HxPKI::kNeedsPassword)
        << "the token's state";
    EXPECT_EQ(cred->LoginWithPassword(HxUtil::CText(kPin)), HxPKI::kLoggedIn);
    EXPECT_EQ(provider->GetSessionLoginState(context, cred), HxPKI::kLoggedIn);
    EXPECT_TRUE(heard.heard.empty()) << "the cached ID was the ID on the token";

    std::unique_ptr<HxPKI::ISigCreator> cms(
        provider->CreateSigCreator(context, cred, HxPKI::kSigKindCMSDetached, pkitest::Sha256()));
    HxUtil::CDataSource data(pkitest::Blob(kData));
    cms->Sign(data);
    EXPECT_TRUE(OpensslVerifiesCms(cms->GetSignatureValue(), kData, id));
    EXPECT_FALSE(OpensslVerifiesCms(cms->GetSignatureValue(), kData + "!", id));

    const HxUtil::CMemBlob envelope = OpensslEnvelope("For the token's key only.", id);
    const HxPKI::Credential handle(&context, provider.get(), cred);
    EXPECT_EQ(pkitest::Str(HxPKI::DecryptEnvelope(envelope, handle)), "For the token's key only.");
}

// Login failures and sessions through the shim, one row each, on one token.
TEST_F(P11Provider, PinFailuresKeepTheStateAndClosedSessionsAreReopened) {
    WriteID(id, "Token Signer", "01");
    const std::string shim = ShimCopy("shim");
    Listed(shim);
    Context context;
    PKCS11::CPToken& token = Token(context);
    struct Row {
        const char* what;
        const char* config;
        uint32_t state;
        uint32_t thrown;
    } rows[] = {
        {"incorrect PIN", "rv C_Login 0xa0 1\n", HxPKI::kNeedsPassword, 0},
        {"invalid PIN", "rv C_Login 0xa1 1\n", HxPKI::kNeedsPassword, 0},
        {"a device error propagates", "rv C_Login 0x30 1\n", HxPKI::kNeedsPassword, 0x30},
        {"the right PIN", "", HxPKI::kLoggedIn, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ShimConfig(r.config);
        uint32_t thrown = 0;
        try {
            EXPECT_EQ(Login(token, kPin), r.state);
        } catch (const PKCS11::Exception& e) {
            thrown = e.Code();
        }
        EXPECT_EQ(thrown, r.thrown);
        EXPECT_EQ(token.GetLoginState(), r.state);
    }
    EXPECT_EQ(NamesIn(context), Names{"Token Signer"});

    // A session the library closed is opened again at the refresh, and still signs.
    ShimConfig("rv C_GetSessionInfo 0xb0 1\n");
    ClearShimLog();
    provider->Refresh(context, false);
    EXPECT_EQ(ShimCalls("C_OpenSession"), 1u);
    ShimConfig("");
    EXPECT_EQ(NamesIn(context), Names{"Token Signer"});
    std::unique_ptr<HxPKI::ISigCreator> cms(
        provider->CreateSigCreator(context, provider->CredentialsBegin(context),
                                   HxPKI::kSigKindCMSDetached, pkitest::Sha256()));
    HxUtil::CDataSource data(pkitest::Blob(kData));
    cms->Sign(data);
    EXPECT_TRUE(OpensslVerifiesCms(cms->GetSignatureValue(), kData, id));
}

TEST_F(P11Provider, TokensTakenOutOrSwappedAreRemovedAtTheNextRefresh) {
    WriteID(id, "Token Signer", "01");
    const std::string shim = ShimCopy("shim");
    Listed(shim);
    Context context;
    TokenRecorder tokens;
    CredRecorder creds(context);
    provider->AddTokenObserver(context, &tokens);
    ASSERT_EQ(Login(Token(context), kPin), HxPKI::kLoggedIn);
    creds.heard.clear();

    // Taken out while logged in: removal notices, no C_Logout, the record's count let go.
    ClearShimLog();
    ShimConfig("remove\n");
    provider->Refresh(context, false);
    EXPECT_EQ(tokens.heard, Names{"removed Test Token"});
    EXPECT_EQ(creds.heard, Names{"removed Token Signer"});
    EXPECT_EQ(ShimCalls("C_Logout"), 0u);
    EXPECT_TRUE(Session(context).TokenList().empty());
    EXPECT_TRUE(PKCS11::tokenRecords().empty());
    EXPECT_FALSE(provider->CanFindLocations(context));

    // Back in its slot, then swapped for another token between two refreshes.
    ShimConfig("");
    tokens.heard.clear();
    provider->Refresh(context, false);
    EXPECT_EQ(tokens.heard, Names{"added Test Token"});
    EXPECT_TRUE(provider->CanFindLocations(context));
    ShimConfig("swap\n");
    provider->Refresh(context, false);
    EXPECT_EQ(tokens.heard,
              (Names{"added Test Token", "removed Test Token", "added Swapped Token"}));
    provider->RemoveTokenObserver(context, &tokens);
}

// Mend: the second context's C_Login answers CKR_USER_ALREADY_LOGGED_IN, which with the
// remembered PIN counts as success; only the last Logout sends C_Logout.
TEST_F(P11Provider, TwoContextsShareTheLoginOfOneToken) {
    WriteID(id, "Token Signer", "01");
    const std::string shim = ShimCopy("shim");
    Listed(shim);
    Context a, b;
    EXPECT_EQ(ShimCalls("C_Initialize"), 1u) << "one load for both contexts";
    PKCS11::CPToken& ta = Token(a);
    PKCS11::CPToken& tb = Token(b);
    EXPECT_EQ(&ta.record(), &tb.record());
    EXPECT_EQ(Login(ta, kPin), HxPKI::kLoggedIn);
    EXPECT_EQ(Login(tb, "9999"), HxPKI::kNeedsPassword) << "a wrong PIN is still wrong";
    EXPECT_EQ(tb.LoginWithPassword(HxUtil::CText(kPin)), HxPKI::kLoggedIn);
    EXPECT_EQ(ta.record().loginCount, 2u);
    ClearShimLog();
    EXPECT_EQ(ta.Logout(), HxPKI::kLoggedOut);
    EXPECT_EQ(ShimCalls("C_Logout"), 0u);
    EXPECT_EQ(tb.Logout(), HxPKI::kLoggedOut);
    EXPECT_EQ(ShimCalls("C_Logout"), 1u);
}

TEST_F(P11Provider, DeletingAnIDAsksLoginProtectionAndObserversFirst) {
    WriteID(id, "Token Signer", "01", true);
    const std::string shim = ShimCopy("shim");
    Listed(shim);
    Context context;
    CredRecorder creds(context);
    PKCS11::CPToken& token = Token(context);
    ASSERT_EQ(Login(token, kPin), HxPKI::kLoggedIn);
    const HxPKI::CredPosition cred = provider->CredentialsBegin(context);
    ASSERT_NE(static_cast<PKCS11::CPCredential&>(*cred).Info()->publicKey, 0u);

    ShimConfig("flags 0x2\n");
    EXPECT_EQ(provider->CanDeleteCredential(context, cred), 3u) << "write-protected";
    token.Logout();
    EXPECT_EQ(provider->CanDeleteCredential(context, cred), 1u) << "not logged in comes first";
    ShimConfig("");
    ASSERT_EQ(Login(token, kPin), HxPKI::kLoggedIn);
    creds.keep = "Token Signer";
    EXPECT_EQ(provider->CanDeleteCredential(context, cred), 2u);
    provider->DeleteCredential(context, cred);
    EXPECT_EQ(NamesIn(context), Names{"Token Signer"}) << "an observer keeps it";
    creds.keep.clear();
    EXPECT_EQ(provider->CanDeleteCredential(context, cred), 4u);
    creds.heard.clear();
    provider->DeleteCredential(context, cred);
    EXPECT_EQ(creds.heard, Names{"removed Token Signer"});
    EXPECT_TRUE(NamesIn(context).empty());
    EXPECT_TRUE(cache.certs[MemoryCache::Key(token)].empty());
    const std::string objects = ListObjects();
    EXPECT_EQ(objects.find("Object;"), std::string::npos) << objects;
}

// The module list: dense from "0", read up to the first missing index, rewritten by
// AddModule and RemoveModule.
TEST_F(P11Provider, TheModuleListInThePreferences) {
    const std::string a = ShimCopy("a"), b = ShimCopy("b"), c = ShimCopy("c"), d = ShimCopy("d");
    {
        HxUtil::CCab list;
        list.PutString("0", a.c_str());
        list.PutString("1", b.c_str());
        list.PutString("3", d.c_str());
        Jq_PrefsPutCab(PKCS11::kCredentialProviderID, PKCS11::kModulesKey, list);
    }
    Context context;
    auto paths = [&] {
        Names out;
        for (auto it = provider->ModulesBegin(context), end = provider->ModulesEnd(context);
             !(it == end); ++it)
            out.push_back(Text(it->GetPath()));
        return out;
    };
    EXPECT_EQ(paths(), (Names{b, a})) << "loaded up to the first missing index, newest first";
    ListModules({a, b});
    provider->AddModule(context, HxUtil::CText(c.c_str()));
    EXPECT_EQ(ListedModules(), (Names{"0=" + a, "1=" + b, "2=" + c}));

    auto find = [&](const std::string& path) {
        for (auto it = provider->ModulesBegin(context), end = provider->ModulesEnd(context);
             !(it == end); ++it)
            if (Text(it->GetPath()) == path) return it;
        ADD_FAILURE() << path;
        return provider->ModulesEnd(context);
    };
    provider->RemoveModule(context, *find(b));
    EXPECT_EQ(ListedModules(), (Names{"0=" + a, "1=" + c}));
    EXPECT_EQ(paths(), (Names{c, a}));
    // A module that is loaded but not listed: the list stays as it is.
    provider->AddModule(context, HxUtil::CText(d.c_str()));
    ListModules({a, c});
    provider->RemoveModule(context, *find(d));
    EXPECT_EQ(ListedModules(), (Names{"0=" + a, "1=" + c}));
    // Removed and added again in the same session: shown and listed again.
    provider->AddModule(context, HxUtil::CText(b.c_str()));
    EXPECT_EQ(ListedModules(), (Names{"0=" + a, "1=" + c, "2=" + b}));
    EXPECT_EQ(paths(), (Names{c, b, a}));
    // A library that is no module: the failure passes and the list is unchanged.
    uint32_t code = 0;
    try {
        provider->AddModule(context, HxUtil::CText(HXPKI_P11NOENTRY));
    } catch (const HxUtil::SimpleException& e) {
        code = e.Code();
    }
    EXPECT_EQ(code, PKCS11::kErrLoad);
    EXPECT_EQ(ListedModules().size(), 3u);
}

// A token that cannot be opened does not end the context's session: it is logged, passed over
// and found at a later refresh.  A logged-in token destroyed while C_Logout fails: no throw,
// and its session is closed.
TEST_F(P11Provider, UnopenableTokensArePassedOverAndDestructionNeverThrows) {
    WriteID(id, "Token Signer", "01");
    Listed(ShimCopy("shim"));
    ShimConfig("rv C_OpenSession 0x30 1\n");
    {
        Context context;
        EXPECT_TRUE(Session(context).TokenList().empty());
        provider->Refresh(context, false);
        ASSERT_EQ(Session(context).TokenList().size(), 1u);
        ASSERT_EQ(Login(Token(context), kPin), HxPKI::kLoggedIn);
        ShimConfig("rv C_Logout 0x30\nrv C_CloseSession 0x30\n");
        ClearShimLog();
    }
    EXPECT_EQ(ShimCalls("C_Logout"), 1u);
    EXPECT_EQ(ShimCalls("C_CloseSession"), 1u);
    EXPECT_EQ(ShimCalls("C_GetSessionInfo"), 0u) << "no synchronisation while destroyed";
    EXPECT_TRUE(PKCS11::tokenRecords().empty());
}

// A token with a protected authentication path logs in without a PIN (the device asks for
// it); a changed PIN is the one the token and pkcs11-tool then take.
TEST_F(P11Provider, ProtectedPathLoginsAndChangingThePin) {
    WriteID(id, "Token Signer", "01");
    Listed(ShimCopy("shim"));
    Context context;
    PKCS11::CPToken& token = Token(context);
    ShimConfig("flags 0x100\nrv C_Login 0x0 1\n");
    EXPECT_TRUE(token.HasProtectedAuthPath());
    EXPECT_EQ(token.LoginWithoutPassword(), HxPKI::kLoggedOut) << "not prepared";
    EXPECT_EQ(token.PrepareLogin(false), HxPKI::kNeedsNoPassword);
    EXPECT_EQ(token.LoginWithPassword(HxUtil::CText(kPin)), HxPKI::kNeedsNoPassword);
    ClearShimLog();
    EXPECT_EQ(token.LoginWithoutPassword(), HxPKI::kLoggedIn);
    EXPECT_EQ(ShimCalls("C_Login nopin"), 1u);
    EXPECT_EQ(token.Logout(), HxPKI::kLoggedOut);

    ShimConfig("");
    EXPECT_EQ(Login(token, kPin), HxPKI::kLoggedIn);
    token.ChangePassword(HxUtil::CText("5678"));
    EXPECT_TRUE(token.CheckPassword(HxUtil::CText("5678")));
    EXPECT_FALSE(token.CheckPassword(HxUtil::CText(kPin)));
    EXPECT_NE(Shell("pkcs11-tool --module " + std::string(kSoftHsm) +
                    " --token-label 'Test Token' --login --pin 5678 --list-objects 2>&1")
                  .find("Token Signer"),
              std::string::npos);
    token.Logout();
    // Logged out, CheckPassword logs in with the PIN it is given; a wrong one leaves state 2.
    EXPECT_FALSE(token.CheckPassword(HxUtil::CText(kPin)));
    EXPECT_EQ(token.GetLoginState(), HxPKI::kLoggedOut);
    EXPECT_TRUE(token.CheckPassword(HxUtil::CText("5678")));
    EXPECT_EQ(token.GetLoginState(), HxPKI::kLoggedIn);
}

// The cache before login: a certificate that does not decode is passed over, the others are
// reported added once.  An ID whose certificate object goes stays while logged out; the next
// full synchronisation (here the login) reports it removed and the cache forgets it.
TEST_F(P11Provider, CachedIDsBeforeLoginAndIDsGoneFromTheToken) {
    WriteID(id, "Token Signer", "01");
    const MadeID other = MakeID("other", "Other Signer");
    WriteID(other, "Other Signer", "02");
    Listed(ShimCopy("shim"));
    {
        Context first;
        ASSERT_EQ(Login(Token(first), kPin), HxPKI::kLoggedIn);
        EXPECT_EQ(NamesIn(first).size(), 2u);
    }
    for (auto& [token, certs] : cache.certs)
        certs.insert(certs.begin(), Bytes{0x30, 0x03, 0x02, 0x01, 0x05});
    Context context;
    CredRecorder heard(context);
    provider->Refresh(context, false);
    EXPECT_EQ(NamesIn(context).size(), 2u) << "the undecodable one passed over";
    EXPECT_TRUE(heard.heard.empty()) << "reported when the list was filled, not again";

    Shell("pkcs11-tool --module " + std::string(kSoftHsm) +
          " --token-label 'Test Token' --login --pin " + kPin +
          " --delete-object --type cert --id 02 >/dev/null 2>&1");
    provider->Refresh(context, false);
    EXPECT_EQ(NamesIn(context).size(), 2u) << "logged out, it stays";
    PKCS11::CPToken& token = Token(context);
    ASSERT_EQ(Login(token, kPin), HxPKI::kLoggedIn);
    EXPECT_EQ(heard.heard, Names{"removed Other Signer"});
    EXPECT_EQ(NamesIn(context), Names{"Token Signer"});
    size_t cached = 0;
    for (const auto& [key, certs] : cache.certs)
        cached += certs.size();
    EXPECT_EQ(cached, 2u) << "the undecodable entry and Token Signer";
}

} // namespace
