// The wallet store over the real wallet folders: adding, replacing and keeping wallets and
// their files, the filter and the domain, loading that skips bad files, the current store's
// rules; the ArcotID accounts kept inside wallets.
#include "ArcotTestSupport.h"
#include "ArcotWalletBuilder.h"
#include "WalletHomeTestSupport.h"
#include "PluginUtilsLockbox.h"
#include "SubPluginsQvkHandler.h"
#include "SubPluginsRoaming.h"
#include "WalletFileSys.h"
#include "SecretForms.h"

#include <ArcotCrypto/ArcotCryptoException.h>
#include <HxAuth/ArcotID.h>
#include <HxUtil/Encoding.h>

#include <TestHost.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using arcottest::Attributes;
using arcottest::Card;
using arcottest::CodeOf;
using arcottest::Retag;
using arcottest::Support;
using arcottest::Wallet;
using ArcotCrypto::ArcotGlobalWalletStore;
using ArcotCrypto::ArcotWallet;
using asn1test::Hex;

std::string Str(const HxUtil::IConstText& t) {
    return std::string(HxUtil::ToString(t).c_str());
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string AsString(const HxUtil::IConstMem& m) {
    return std::string(reinterpret_cast<const char*>(m.Data()), m.Size());
}

class WalletStore : public filetest::WalletHomeTest {
protected:
    void SetUp() override {
        WalletHomeTest::SetUp();
        InstallWalletAccessors();
        ResetGlobalWalletStore();
        const auto nd = asn1test::Run("/usr/bin/python3 " + Support("rsa_key.py") + " 1024 " + root + "/pub.pem");
        ASSERT_EQ(nd.size(), 2u);
        n = nd[0];
        d = nd[1];
    }
    void TearDown() override {
        ResetGlobalWalletStore();
        ReleasePasswordLockbox();
        WalletHomeTest::TearDown();
    }
    // A wallet whose first card has a certificate of (cn, o) starting then, and attributes.
    HxUtil::CMemBlob CertWallet(const std::string& cn, const std::string& o, const std::string& from,
                                const std::string& url) {
        const std::string out = root + "/cert-" + cn + from + ".der";
        asn1test::Run("/usr/bin/python3 " + Support("make_cert.py") + " '" + cn + "' '" + o + "' " + from + " " + out);
        return Wallet({Card({arcottest::ProtectedKey(n, d), Retag(asn1test::FileBytes(out), 0xA2),
                             Attributes({{"url_main", url}})})});
    }
    // A wallet without certificate, named by its "userid".
    HxUtil::CMemBlob UserWallet(const std::string& user, const std::string& url,
                                std::initializer_list<std::pair<std::string, std::string>> more = {}) {
        std::vector<std::pair<std::string, std::string>> attrs{{"", "x"}, {"userid", user}, {"url_main", url}};
        attrs.insert(attrs.end(), more.begin(), more.end());
        BER::CSequenceEncoder list;
        BER::newSequenceEncoder(list);
        for (const auto& [name, value] : attrs)
            BER::addToConstructed(list, BER::newFlatSequence({BER::newTextEncoder(HxUtil::CText(name.c_str()), 12),
                                                              BER::newOctetStringEncoder(HxUtil::CMemBlob(value.data(), value.size()))}));
        BER::CEncoderRef flat;
        BER::flattenEncoder(flat, list);
        return Wallet({Card({arcottest::ProtectedKey(n, d), Retag(BER::encodeToBlob(flat), 0xA3)})});
    }
    static std::string ArcotIDs() {
        std::unique_ptr<ArcotCrypto::IWalletFolder> f(CWalletFileSys::Instance()->ArcotIDsFolder(true));
        return f->PathName().Text();
    }
    static std::set<std::string> Files(const std::string& folder) {
        std::set<std::string> names;
        if (fs::exists(folder))
            for (auto& e : fs::directory_iterator(folder))
                names.insert(e.path().filename().string());
        return names;
    }
    static std::vector<ArcotWallet*> All(ArcotGlobalWalletStore& store) {
        return store.Find(ArcotGlobalWalletStore::predCompareAttributes());
    }
    std::string n, d;
};

TEST_F(WalletStore, AddingReplacesOlderCopiesAndKeepsOthers) {
    ArcotGlobalWalletStore* store = GetGlobalWalletStore(false, false);
    ASSERT_TRUE(store);
    const std::string url = "https://s.example.com:8443/path";
    const HxUtil::CMemBlob from2025 = CertWallet("Ann", "Org1", "20250101000000", url);
    const HxUtil::CMemBlob from2026 = CertWallet("Ann", "Org1", "20260101000000", url);
    const std::string file = ArcotIDs() + "/Ann___Org1_s_example_com.aid";

    ArcotWallet* first = store->AddWallet(from2025, "", "", true);
    ASSERT_TRUE(first);
    EXPECT_EQ(Str(first->GetDisplayName()), "Ann  (Org1)");
    EXPECT_EQ(Slurp(file), AsString(from2025)); // unchanged: the bytes given
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    struct Case {
        const char* what;
        HxUtil::CMemBlob der;
        uint32_t code;
        unsigned count;
        const HxUtil::CMemBlob* onDisk;
    };
    const HxUtil::CMemBlob otherURL = CertWallet("Ann", "Org1", "20250101000000", "https://t.example.com/");
    const Case cases[] = {
        {"the same ArcotID replaces the stored one, whose file it rewrote", from2025, 0, 1, &from2025},
        {"a later one replaces the older stored copy", from2026, 0, 1, &from2026},
        {"an older one than the stored copy is refused", from2025, 0x1500000F, 1, &from2026},
        {"another main URL stays beside", otherURL, 0, 2, &from2026},
        {"no DER at all", asn1test::Bytes("04 00"), 0x21000003, 2, &from2026},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArcotWallet* added = nullptr;
        EXPECT_EQ(CodeOf([&] { added = store->AddWallet(c.der, "", "", true); }), c.code);
        EXPECT_EQ(c.code == 0, added != nullptr);
        EXPECT_EQ(store->GetWalletCount(), c.count);
        EXPECT_EQ(Slurp(file), AsString(*c.onDisk));
    }
    EXPECT_EQ(Str(first->GetDisplayName()), "Ann  (Org1)"); // gone from the store, still valid
    EXPECT_EQ(Files(ArcotIDs()).size(), 2u);

    // Another ArcotID of the same name and host gets a file beside, not over, the first's.
    const HxUtil::CMemBlob otherPath = CertWallet("Ann", "Org1", "20250101000000", "https://s.example.com/other");
    ArcotWallet* beside = store->AddWallet(otherPath, "", "", true);
    ASSERT_TRUE(beside);
    EXPECT_EQ(Slurp(file), AsString(from2026));
    EXPECT_EQ(Slurp(ArcotIDs() + "/Ann___Org1_s_example_com_2.aid"), AsString(otherPath));
    EXPECT_TRUE(store->RemoveWallet(beside));
    EXPECT_EQ(Files(ArcotIDs()).size(), 2u);

    // Without cards: null, nothing changed.
    EXPECT_EQ(store->AddWallet(Wallet({}), "", "", true), nullptr);
    EXPECT_EQ(store->GetWalletCount(), 2u);

    // A user id and a domain change the card: the file holds the wallet as written, named
    // with the domain.
    ArcotWallet* dave = store->AddWallet(UserWallet("carl", url), "dave", "Sign.Example.COM", true);
    ASSERT_TRUE(dave);
    EXPECT_EQ(Str(dave->GetDisplayName()), "dave");
    const std::string daveFile = ArcotIDs() + "/daveSign_Example_COM.aid";
    ASSERT_TRUE(fs::exists(daveFile));
    HxUtil::CMemBlob domain;
    ASSERT_TRUE(dave->Impl().Cards()[0]->getAttribute(HxUtil::CText("domain"), domain));
    EXPECT_EQ(AsString(domain), "example.com");
    EXPECT_EQ(Slurp(daveFile), AsString(dave->Write()));

    // Not saved: no file, and it survives a reload after the wallets read from files.
    const std::set<std::string> before = Files(ArcotIDs());
    ArcotWallet* kept = store->AddWallet(UserWallet("bob", "https://b.example.com/"), "", "", false);
    ASSERT_TRUE(kept);
    EXPECT_EQ(Files(ArcotIDs()), before);
    ArcotGlobalWalletStore* reloaded = GetGlobalWalletStore(true, false);
    EXPECT_NE(reloaded, store);
    const std::vector<ArcotWallet*> all = All(*reloaded);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all.back(), kept);
    // Removal deletes the file; a wallet not in the store still loses its file.
    ArcotWallet* fromFile = all[0];
    const std::string path = Str(fromFile->GetFilePath());
    EXPECT_TRUE(reloaded->RemoveWallet(fromFile));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(reloaded->RemoveWallet(fromFile));
    EXPECT_FALSE(reloaded->RemoveWallet(nullptr));
    EXPECT_EQ(reloaded->GetWalletCount(), 3u);
}

TEST_F(WalletStore, FilterAndDomain) {
    struct Domain {
        const char* name;
        const char* reduced;
    };
    const Domain domains[] = {
        {"www.example.com", "example.com"},     {"a.b.c.example.uk", "c.example.uk"},
        {"host.example.SE", "example.se"},      {"Example.Org", "example.org"},
        {"a.example.zz", "a.example.zz"},       {"10.1.2.3", "10.1.2.3"},
        {"localhost", "localhost"},             {".com", ".com"},
        {"", ""},
    };
    for (const Domain& c : domains) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AsString(ArcotGlobalWalletStore::GetDomain(c.name)), c.reduced);
    }

    ArcotGlobalWalletStore* store = GetGlobalWalletStore(false, false);
    ArcotWallet* lower = store->AddWallet(UserWallet("u1", "https://a/", {{"domain", "example.com"}}), "", "", false);
    ArcotWallet* other = store->AddWallet(UserWallet("u2", "https://b/", {{"domain", "other.org"}}), "", "", false);
    ArcotWallet* none = store->AddWallet(UserWallet("u3", "https://c/"), "", "", false);
    ASSERT_TRUE(lower && other && none);
    ArcotGlobalWalletStore::predCompareAttributes any, byDomain, byPrincipal;
    byDomain.AddAttribute(HxUtil::CText("domain"), HxUtil::CText("Example.COM"));
    byPrincipal.AddAttribute(HxUtil::CText("principal"), HxUtil::CText("U2"));
    EXPECT_EQ(store->Find(any), (std::vector<ArcotWallet*>{lower, other, none}));
    EXPECT_EQ(store->Find(byDomain), (std::vector<ArcotWallet*>{lower, none})); // none lacks it
    EXPECT_EQ(store->Find(byPrincipal), (std::vector<ArcotWallet*>{other}));
    ArcotWallet empty;
    EXPECT_TRUE(any(&empty));
    EXPECT_FALSE(byDomain(&empty)); // no cards
}

// The ArcotID login reaches the same store: what it adds is the store's, its filter is the
// store's, and a reload reads the kept files again.
TEST_F(WalletStore, TheArcotIDLoginUsesTheCurrentStore) {
    HxAuth::IArcotIDWalletStore* login = HxAuth::GetArcotIDWalletStore();
    ASSERT_NE(login, nullptr);
    ArcotWallet* kept = login->AddWallet(UserWallet("u1", "https://a/", {{"domain", "example.com"}}),
                                         "", "", true);
    ArcotWallet* passing = login->AddWallet(UserWallet("u2", "https://b/"), "", "", false);
    ASSERT_TRUE(kept && passing);
    EXPECT_EQ(GetGlobalWalletStore(false, false)->Find({}), (std::vector<ArcotWallet*>{kept, passing}));
    HxAuth::WalletList now = login->Wallets(false);
    EXPECT_EQ(std::vector<ArcotWallet*>(now.begin(), now.end()), (std::vector<ArcotWallet*>{kept, passing}));
    HxAuth::TextList names, values;
    names.push_back(HxUtil::CText("domain"));
    values.push_back(HxUtil::CText("example.com"));
    EXPECT_TRUE(login->Matches(kept, names, values));
    names.push_back(HxUtil::CText("principal"));
    values.push_back(HxUtil::CText("u2"));
    EXPECT_FALSE(login->Matches(kept, names, values));
    EXPECT_EQ(AsString(login->GetDomain("www.example.com")), "example.com");
    // A reload reads the saved one from its file and keeps the unsaved one.
    HxAuth::WalletList reloaded = login->Wallets(true);
    ASSERT_EQ(reloaded.size(), 2u);
    std::set<std::string> files;
    for (ArcotWallet* w : reloaded)
        files.insert(Str(w->GetFilePath()));
    EXPECT_TRUE(files.count(Str(kept->GetFilePath()))) << Str(kept->GetFilePath());
}

TEST_F(WalletStore, LoadingSkipsBadFilesReadsEachFolderOnceAndWaitsForFirstUse) {
    const std::string ids = home + "/.arcot/ids";
    const HxUtil::CMemBlob good = UserWallet("ann", "https://s.example.com/");
    std::ofstream(ids + "/good.aid", std::ios::binary) << AsString(good);
    std::ofstream(ids + "/cut.aid", std::ios::binary) << AsString(good).substr(0, good.Size() - 5);
    std::ofstream(ids + "/flipped.aid", std::ios::binary) << std::string("\x31") + AsString(good).substr(1);
    // The wallets folder links back to the ids folder: read once.
    fs::create_directories(home + "/.arcot/wallets");
    std::ofstream(home + "/.arcot/wallets/back.wlx") << "path=" << ids << "\n";

    ArcotGlobalWalletStore* atStartup = GetGlobalWalletStore(false, true);
    EXPECT_EQ(atStartup->GetWalletCount(), 0u);
    EXPECT_EQ(GetGlobalWalletStore(false, true), atStartup);
    ArcotGlobalWalletStore* used = GetGlobalWalletStore(false, false);
    EXPECT_NE(used, atStartup);
    ASSERT_EQ(used->GetWalletCount(), 1u);
    ArcotWallet* w = All(*used)[0];
    EXPECT_EQ(Str(w->GetDisplayName()), "ann");
    EXPECT_EQ(fs::path(Str(w->GetFilePath())).filename(), "good.aid");
    EXPECT_EQ(GetGlobalWalletStore(false, false), used);
    EXPECT_NE(GetGlobalWalletStore(true, false), used);
}

// The accounts of ArcotID logins live in their wallets' files, the assertion encrypted.
TEST_F(WalletStore, AccountsInWallets) {
    ArcotGlobalWalletStore* store = GetGlobalWalletStore(false, false);
    ArcotWallet* ann = store->AddWallet(CertWallet("Ann", "Org1", "20250101000000", "https://s.example.com/"),
                                        "ann", "", true);
    ASSERT_TRUE(ann);
    // A second wallet of the same display name: IDs reach the first.
    ArcotWallet* twin = store->AddWallet(CertWallet("Ann", "Org1", "20250101000000", "https://t.example.com/"),
                                         "ann", "", false);
    ASSERT_TRUE(twin);
    const std::string annFile = Str(ann->GetFilePath());
    ArcotCrypto::ArcotTqrvCredentialDB db;
    LockboxSAMLProtector protector;
    db.SetSAMLProtector(&protector);

    RC::CredentialDB::AccountInfo plain;
    plain.serverURL = "https://rs.example.com/";
    plain.SetSASL(HxUtil::CText("PLAIN"), HxUtil::CText("ann"));
    RC::AccountID id = "12345678";
    EXPECT_FALSE(db.StoreAccount(id, plain));
    EXPECT_EQ(id, "12345678");

    RC::CredentialDB::AccountInfo r = plain;
    r.friendlyName = "Work";
    r.SetSASL(HxUtil::CText("Tqrv-ArcotID"), HxUtil::CText("ann"));
    ASSERT_TRUE(db.StoreAccount(id, r));
    EXPECT_EQ(id, "Ann  (Org1)\n12345678");
    const HxUtil::CMemBlob certDer = asn1test::FileBytes(root + "/cert-Ann20250101000000.der");
    db.AddCertificate(id, HxCrypt::CCert(certDer));

    // The same server, one "/" fewer, by display name: updated, the stored principal answered.
    RC::AccountID again = "99999999";
    r.serverURL = "https://rs.example.com";
    r.friendlyName = "Renamed";
    r.SetSASL(HxUtil::CText("Tqrv-ArcotID"), HxUtil::CText("Ann  (Org1)"));
    ASSERT_TRUE(db.StoreAccount(again, r));
    EXPECT_EQ(again, id);

    const std::string assertion = "<saml:Assertion ID=\"secret-assertion-7f3a\"/>";
    db.SetSAMLAssertion(id, HxUtil::CConstMem(assertion.data(), static_cast<uint32_t>(assertion.size())));
    EXPECT_EQ(AsString(db.GetSAMLAssertion(id)), assertion);

    // A new process reads the wallet file: the account, its certificate, its assertion.
    ResetGlobalWalletStore();
    store = GetGlobalWalletStore(false, false);
    ASSERT_EQ(store->GetWalletCount(), 1u);
    RC::CredentialDB::AccountInfo read;
    ASSERT_TRUE(db.GetAccount(id, read));
    EXPECT_EQ(Str(read.serverURL), "https://rs.example.com/");
    EXPECT_EQ(Str(read.friendlyName), "Renamed");
    EXPECT_EQ(Str(read.sasl->mechanism), "Tqrv-ArcotID");
    EXPECT_EQ(Str(read.sasl->userName), "Ann  (Org1)");
    EXPECT_EQ(AsString(db.GetSAMLAssertion(id)), assertion);
    std::vector<HxCrypt::CCert> certs;
    HxUtil::CVirtualInserter<HxCrypt::CCert, std::vector<HxCrypt::CCert>> sink(certs);
    db.GetCertificates(id, sink);
    ASSERT_EQ(certs.size(), 1u);
    EXPECT_EQ(Hex(certs[0].getEncoded()), Hex(certDer));
    std::vector<RC::AccountID> ids;
    HxUtil::CVirtualInserter<RC::AccountID, std::vector<RC::AccountID>> idSink(ids);
    db.EnumerateAccountIDs(idSink);
    EXPECT_EQ(ids, std::vector<RC::AccountID>{id});
    // Neither the assertion nor its Base64 is in the wallet file or the profile.
    const std::string base64 = AsString(
        HxUtil::EncodeBase64(HxUtil::CConstMem(assertion.data(), static_cast<uint32_t>(assertion.size()))));
    int status = 0;
    const std::string hits = filetest::RunTool("grep -r -a -l -F -e 'secret-assertion-7f3a' -e '" +
                                                   base64.substr(0, 24) + "' " + root, &status);
    EXPECT_EQ(status, 1) << hits;
    EXPECT_EQ(secretforms::FilesHolding(root, "secret-assertion-7f3a"), std::vector<std::string>{});

    // IDs that find no wallet or no account.
    EXPECT_FALSE(db.GetAccount("\n12345678", read));
    EXPECT_FALSE(db.GetAccount("Ann  (Org1)", read));
    EXPECT_FALSE(db.GetAccount("Ann  (Org1)\nnobody", read));

    // An empty assertion clears it; removal takes the account from the file.
    db.SetSAMLAssertion(id, HxUtil::CMemBlob());
    EXPECT_EQ(db.GetSAMLAssertion(id).Size(), 0u);
    db.RemoveAccount(id);
    EXPECT_FALSE(db.GetAccount(id, read));
    ResetGlobalWalletStore();
    ids.clear();
    db.EnumerateAccountIDs(idSink);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(fs::path(annFile).filename(), "Ann___Org1_s_example_com.aid");
}

// The handler's start-up makes the store unloaded: no wallet file is read, an unreadable one
// changes nothing, until the first ordinary use.
TEST_F(WalletStore, TheHandlersStartUpReadsNoWalletFile) {
    const std::string ids = home + "/.arcot/ids";
    std::ofstream(ids + "/good.aid", std::ios::binary) << AsString(UserWallet("ann", "https://s.example.com/"));
    std::ofstream(ids + "/bad.aid", std::ios::binary) << "not a wallet";
    ResetQvkHandlerState();
    ASSERT_TRUE(QvkHandlerGlobal::Create());
    ASSERT_TRUE(gRoamingCredentialHook);
    EXPECT_EQ(gRoamingCredentialHook(), &QvkHandlerGlobal::Get()->Credentials());
    EXPECT_EQ(GetGlobalWalletStore(false, true)->GetWalletCount(), 0u);
    EXPECT_EQ(ArcotCrypto::GetGlobalWalletStore(false, false)->GetWalletCount(), 1u);
    ResetQvkHandlerState();
}

// An imported ArcotID setting's wallet is written to a file the next load lists; one not to
// be remembered is kept in memory only.
TEST_F(WalletStore, ImportedArcotIDSettings) {
    const HxUtil::CMemBlob wallet = UserWallet("imported", "https://i.example.com/");
    EXPECT_EQ(AddImportedArcotWallet(AsString(wallet), "", "", true), 1);
    EXPECT_EQ(Slurp(ArcotIDs() + "/importedi_example_com.aid"), AsString(wallet));
    EXPECT_EQ(AddImportedArcotWallet(AsString(UserWallet("transient", "https://t.example.com/")), "", "", false), 1);
    EXPECT_EQ(Files(ArcotIDs()).size(), 1u);
    EXPECT_EQ(AddImportedArcotWallet(AsString(Wallet({})), "", "", true), 0);
    ResetGlobalWalletStore();
    const std::vector<ArcotWallet*> loaded = All(*GetGlobalWalletStore(false, false));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(Str(loaded[0]->GetDisplayName()), "imported");
    // Replacing without saving still deletes the replaced wallet's file.
    EXPECT_TRUE(GetGlobalWalletStore(false, false)->AddWallet(wallet, "", "", false));
    EXPECT_TRUE(Files(ArcotIDs()).empty());
}

// A wallet written by another encoder with an account and no SAML record: its account reads,
// and an assertion for it is not stored (the file stays as it was).
TEST_F(WalletStore, AnAccountWithoutSAMLRecord) {
    const HxUtil::CMemBlob cert = asn1test::FileBytes(asn1test::TestData("rsa_sha256.der"));
    std::string certHex;
    for (char c : Hex(cert))
        if (c != ' ') certHex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto accounts = asn1test::Run("echo '[{\"principal\":\"P1\",\"url\":\"https://rs.example.com/\",\"name\":\"Work\",\"certs\":[\"" +
                                        certHex + "\"]}]' | /usr/bin/python3 " + Support("account_list.py") + " accounts");
    ASSERT_EQ(accounts.size(), 1u);
    const std::string der = AsString(asn1test::Bytes(accounts[0]));
    const std::string path = home + "/.arcot/ids/acc.aid";
    std::ofstream(path, std::ios::binary) << AsString(UserWallet("ann", "https://s.example.com/", {{"TqrvAccounts", der}}));
    const std::string before = Slurp(path);
    ArcotCrypto::ArcotTqrvCredentialDB db;
    LockboxSAMLProtector protector;
    db.SetSAMLProtector(&protector);
    RC::CredentialDB::AccountInfo read;
    ASSERT_TRUE(db.GetAccount("ann\nP1", read));
    EXPECT_EQ(Str(read.friendlyName), "Work");
    EXPECT_EQ(Str(read.sasl->userName), "ann");
    db.SetSAMLAssertion("ann\nP1", HxUtil::CConstMem("x", 1));
    EXPECT_EQ(db.GetSAMLAssertion("ann\nP1").Size(), 0u);
    EXPECT_EQ(Slurp(path), before);
    // Without a protector nothing is read or stored.
    ArcotCrypto::ArcotTqrvCredentialDB bare;
    bare.SetSAMLAssertion("ann\nP1", HxUtil::CConstMem("x", 1));
    EXPECT_EQ(Slurp(path), before);
}

} // namespace
