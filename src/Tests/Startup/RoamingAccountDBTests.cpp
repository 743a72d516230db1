// The handler's roaming-account database: the layout of "QvkHandler:RCV2" as tarvix reads it
// in a new process, its edge cases, the routing of ArcotID accounts into their wallets, and
// the lockbox protector of stored assertions, whose cipher text openssl decrypts.
#include "ArcotTestSupport.h"
#include "ArcotWalletBuilder.h"
#include "CHxCab.h"
#include "CHxText.h"
#include "WalletHomeTestSupport.h"
#include "LockboxTestSupport.h"
#include "PluginUtilsLockbox.h"
#include "QvkHandlerGlobalPrefs.h"
#include "SubPluginsRoaming.h"
#include "SecretForms.h"

#include <ArcotCrypto/TqrvAccounts.h>
#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxUtil/Encoding.h>
#include <HxUtil/Exception.h>

#include <TestHost.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Info = RC::CredentialDB::AccountInfo;

std::string Str(const HxUtil::IConstText& t) {
    return std::string(HxUtil::ToString(t).c_str());
}

std::string AsString(const HxUtil::IConstMem& m) {
    return std::string(reinterpret_cast<const char*>(m.Data()), m.Size());
}

HxUtil::CConstMem Mem(const std::string& s) {
    return HxUtil::CConstMem(s.data(), static_cast<uint32_t>(s.size()));
}

std::string HexLower(const HxUtil::IConstMem& m) {
    static const char* digits = "0123456789abcdef";
    std::string h;
    for (uint32_t i = 0; i < m.Size(); ++i) {
        h += digits[m.Data()[i] >> 4];
        h += digits[m.Data()[i] & 15];
    }
    return h;
}

class RoamingAccountDB : public filetest::WalletHomeTest {
protected:
    void SetUp() override {
        WalletHomeTest::SetUp();
        ResetGlobalWalletStore();
    }
    void TearDown() override {
        ResetGlobalWalletStore();
        ReleasePasswordLockbox();
        WalletHomeTest::TearDown();
    }
    static HxCrypt::CCert Cert(const char* name) {
        return HxCrypt::CCert(asn1test::FileBytes(asn1test::TestData(name)));
    }
    static Info Record(const char* url, const char* name, const char* mechanism, const char* user) {
        Info r;
        r.serverURL = url;
        r.friendlyName = name;
        if (mechanism) r.SetSASL(HxUtil::CText(mechanism), HxUtil::CText(user));
        return r;
    }
    // "QvkHandler:RCV2" as `tarvix prefs get` prints it in a new process.
    std::string Listing(const std::string& key = "") const {
        int status = 0;
        const std::string out = filetest::RunTool("TARVIX_HOME='" + root + "' '" TARVIX_PROGRAM "' prefs get Security QvkHandler 'RCV2" +
                                                      (key.empty() ? "" : "/" + key) + "'",
                                                  &status);
        EXPECT_EQ(status, 0) << out;
        return out;
    }
    static bool Has(const std::string& listing, const std::string& line) {
        return listing.find(line) != std::string::npos;
    }
    // The database cabinet of the preferences, changed by f and stored back.
    static void EditAccount(const char* id, const std::function<void(CHxCab&)>& f) {
        CQvkHandlerPrefs prefs;
        CHxCab db = CHxCab::Adopt(prefs.GetCab("QvkHandler:RCV2"));
        CHxCab accounts = db.GetCab("Accounts");
        CHxCab account = accounts.GetCab(id);
        f(account);
        prefs.PutCab("QvkHandler:RCV2", db);
        prefs.Commit(true);
    }
    std::vector<RC::AccountID> Ids(RC::CredentialDB& db) {
        std::vector<RC::AccountID> ids;
        HxUtil::CVirtualInserter<RC::AccountID, std::vector<RC::AccountID>> sink(ids);
        db.EnumerateAccounts(sink);
        return ids;
    }
    std::vector<std::string> Certs(RC::CredentialDB& db, const RC::AccountID& id) {
        std::vector<HxCrypt::CCert> certs;
        HxUtil::CVirtualInserter<HxCrypt::CCert, std::vector<HxCrypt::CCert>> sink(certs);
        db.GetCredentials(id, sink);
        std::vector<std::string> out;
        for (const HxCrypt::CCert& c : certs)
            out.push_back(asn1test::Hex(c.getEncoded()));
        return out;
    }
    std::vector<std::string> KeyRecords() {
        return lockboxtest::Ids(GetPasswordLockbox(), CHxText(LockboxSAMLProtector::kKeyRecordName,
                                                              TextEncoding::PDFText));
    }
};

TEST_F(RoamingAccountDB, TheLayoutInTheProfileReadInANewProcess) {
    RCCredential2DB db;
    Info r = Record("https://rs.example.com/", "Work", "PLAIN", "alice");
    r.nameID = {"alice@example.com", "urn:oasis:names:tc:SAML:1.1:nameid-format:emailAddress", ""};
    HxUtil::CTime expiry;
    ASSERT_TRUE(ArcotCrypto::TimeFromGeneralized(HxUtil::CText("20270101120000Z"), expiry));
    r.SetAssertion(HxUtil::CText("https://rs.example.com/idp"), expiry);
    RC::AccountID id = "3F2A9C10";
    db.PutAccount(id, r);
    EXPECT_EQ(id, "3F2A9C10");
    db.AddCredential(id, Cert("rsa_sha256.der"));
    db.AddCredential(id, Cert("rsa_sha512_utf8.der"));
    db.AddCredential(id, Cert("rsa_sha256.der")); // already there
    const std::string assertion = "<saml:Assertion ID=\"assertion-9c4e71\">bearer</saml:Assertion>";
    db.SetSAMLAssertion(id, Mem(assertion));
    CQvkHandlerPrefs prefs;
    QvkHandler_AddRecentServerURL(prefs, "https://rs.example.com/");
    prefs.Commit(true);

    const std::string all = Listing();
    for (const char* line : {"Accounts (cab)", "3F2A9C10 (cab)", "ServerURL (text) https://rs.example.com/",
                             "FriendlyName (text) Work", "SASL_Mechanism (text) PLAIN", "SASL_UserName (text) alice",
                             "SAML_Name_Value (text) alice@example.com", "SAML_Assertion_Source (text) https://rs.example.com/idp",
                             "SAML_Assertion_Expiration (text) 20270101120000", "Credentials (cab)", "0 (binary)", "1 (binary)",
                             "SAML_Assertion (cab)", "EncryptedData (binary)", "IV (binary)", "RecentServerURLs (cab)",
                             "0 (text) https://rs.example.com/"})
        EXPECT_TRUE(Has(all, line)) << line << "\n" << all;
    EXPECT_FALSE(Has(all, "2 (binary)")) << all;
    EXPECT_FALSE(Has(all, "SAML_Name_Qualifier")) << all; // empty: no key

    // Read back by a new database object.
    RCCredential2DB other;
    Info read;
    ASSERT_TRUE(other.GetAccount(id, read));
    EXPECT_EQ(Str(read.friendlyName), "Work");
    ASSERT_TRUE(read.sasl && read.assertion);
    EXPECT_EQ(Str(read.sasl->userName), "alice");
    EXPECT_EQ(Str(ArcotCrypto::GeneralizedText(read.assertion->expiration)).substr(0, 14), "20270101120000");
    EXPECT_EQ(AsString(other.GetSAMLAssertion(id)), assertion);
    EXPECT_EQ(Certs(other, id).size(), 2u);

    // Neither the assertion nor its Base64 anywhere in the profile.
    const std::string base64 = AsString(HxUtil::EncodeBase64(Mem(assertion)));
    int status = 0;
    const std::string hits = filetest::RunTool("grep -r -a -l -F -e 'assertion-9c4e71' -e '" + base64.substr(0, 24) +
                                                   "' '" + root + "'", &status);
    EXPECT_EQ(status, 1) << hits;
    EXPECT_EQ(secretforms::FilesHolding(root, "assertion-9c4e71"), std::vector<std::string>{});
}

TEST_F(RoamingAccountDB, EdgeCases) {
    RCCredential2DB db;
    const HxCrypt::CCert a = Cert("rsa_sha256.der"), b = Cert("rsa_sha512_utf8.der");
    const std::string hexA = asn1test::Hex(a.getEncoded()), hexB = asn1test::Hex(b.getEncoded());

    // A mechanism without a user name is written alone and reads back as no SASL part.
    RC::AccountID id = "A1";
    db.PutAccount(id, Record("https://a.example.com", "First", "PLAIN", ""));
    std::string listing = Listing("Accounts/A1");
    EXPECT_TRUE(Has(listing, "SASL_Mechanism (text) PLAIN")) << listing;
    EXPECT_FALSE(Has(listing, "SASL_UserName")) << listing;
    Info read;
    ASSERT_TRUE(db.GetAccount(id, read));
    EXPECT_FALSE(read.sasl);

    // Putting again keeps the certificates and the assertion; fields now empty disappear.
    db.AddCredential(id, a);
    db.SetSAMLAssertion(id, Mem("assertion-one"));
    db.PutAccount(id, Record("https://a.example.com", "", "PLAIN", "ann"));
    listing = Listing("Accounts/A1");
    EXPECT_FALSE(Has(listing, "FriendlyName")) << listing;
    EXPECT_TRUE(Has(listing, "SASL_UserName (text) ann")) << listing;
    EXPECT_EQ(Certs(db, id), std::vector<std::string>{hexA});
    EXPECT_EQ(AsString(db.GetSAMLAssertion(id)), "assertion-one");

    // A stored twice and B between: removing A leaves B under "0".
    EditAccount("A1", [&](CHxCab& account) {
        CHxCab creds = account.GetCab("Credentials");
        creds.PutBinary(1, b.getEncoded());
        creds.PutBinary(2, a.getEncoded());
    });
    EXPECT_EQ(Certs(db, id), (std::vector<std::string>{hexA, hexB, hexA}));
    db.RemoveCredential(id, a);
    EXPECT_EQ(Certs(db, id), std::vector<std::string>{hexB});
    listing = Listing("Accounts/A1/Credentials");
    EXPECT_TRUE(Has(listing, "0 (binary)") && !Has(listing, "1 (binary)")) << listing;
    // A gap ends the list.
    EditAccount("A1", [&](CHxCab& account) {
        CHxCab creds = account.GetCab("Credentials");
        creds.PutBinary(2, a.getEncoded());
    });
    EXPECT_EQ(Certs(db, id), std::vector<std::string>{hexB});
    db.AddCredential(id, a); // the first free number
    EXPECT_EQ(Certs(db, id), (std::vector<std::string>{hexB, hexA, hexA}));

    // Empty assertion bytes remove it; a record without "IV" reads as none.
    db.SetSAMLAssertion(id, HxUtil::CMemBlob());
    EXPECT_FALSE(Has(Listing("Accounts/A1"), "SAML_Assertion"));
    EXPECT_EQ(db.GetSAMLAssertion(id).Size(), 0u);
    db.SetSAMLAssertion(id, Mem("assertion-two"));
    EditAccount("A1", [&](CHxCab& account) {
        CHxCab saml = account.GetCab("SAML_Assertion");
        saml.RemoveKey("IV");
    });
    EXPECT_EQ(db.GetSAMLAssertion(id).Size(), 0u);

    // Missing accounts: reads give nothing, changes do nothing.
    EXPECT_FALSE(db.GetAccount("missing", read));
    db.AddCredential("missing", a);
    db.SetSAMLAssertion("missing", Mem("x"));
    EXPECT_FALSE(Has(Listing("Accounts"), "missing (cab)"));
    db.RemoveAccount("missing");

    // An ArcotID login's account goes into its wallet; the handed-back ID reaches it there,
    // a preference copy under the old ID goes, and the ID lists prefixed after the others.
    InstallWalletAccessors();
    ArcotCrypto::ArcotGlobalWalletStore* store = GetGlobalWalletStore(false, false);
    const auto nd = asn1test::Run("/usr/bin/python3 " + arcottest::Support("rsa_key.py") + " 1024 " + root + "/pub.pem");
    ASSERT_EQ(nd.size(), 2u);
    ASSERT_TRUE(store->AddWallet(arcottest::Wallet({arcottest::Card(
                                     {arcottest::ProtectedKey(nd[0], nd[1]),
                                      arcottest::Attributes({{"", "x"}, {"userid", "ann"}, {"url_main", "https://s.example.com/"}})})}),
                                 "", "", true));
    RC::AccountID old = "B2";
    db.PutAccount(old, Record("https://rs.example.com/", "Work", "PLAIN", "ann"));
    RC::AccountID arcot = "B2";
    db.PutAccount(arcot, Record("https://rs.example.com/", "Work", "Tqrv-ArcotID", "ann"));
    EXPECT_EQ(arcot, "ar\nann\nB2");
    EXPECT_FALSE(Has(Listing("Accounts"), "B2 (cab)")) << Listing("Accounts");
    ASSERT_TRUE(db.GetAccount(arcot, read));
    EXPECT_EQ(Str(read.serverURL), "https://rs.example.com/");
    db.AddCredential(arcot, a);
    EXPECT_EQ(Certs(db, arcot), std::vector<std::string>{hexA});
    db.SetSAMLAssertion(arcot, Mem("assertion-in-wallet"));
    EXPECT_EQ(AsString(db.GetSAMLAssertion(arcot)), "assertion-in-wallet");
    EXPECT_EQ(Ids(db), (std::vector<RC::AccountID>{"A1", "ar\nann\nB2"}));
    // An ArcotID login without a wallet of that user stays in the preferences.
    RC::AccountID stray = "C3";
    db.PutAccount(stray, Record("https://x.example.com/", "X", "Tqrv-ArcotID", "nobody  (Org)"));
    EXPECT_EQ(stray, "C3");
    EXPECT_EQ(Ids(db), (std::vector<RC::AccountID>{"A1", "C3", "ar\nann\nB2"}));
    db.RemoveAccount(arcot);
    EXPECT_FALSE(db.GetAccount(arcot, read));
}

TEST_F(RoamingAccountDB, TheLockboxProtector) {
    LockboxSAMLProtector protector;
    // An empty lockbox: nothing to decrypt with, and no key made for it.
    EXPECT_EQ(protector.Decrypt(Mem("0123456789abcdef"), Mem("0123456789abcdef")).Size(), 0u);
    EXPECT_TRUE(KeyRecords().empty());

    // Saving passwords not allowed: nothing encrypted, no record.
    CPrefsCab("Security").PutInt("Qvkline:AllowPasswordSaving", 0);
    HxUtil::CMemBlob cipher, iv;
    protector.Encrypt(Mem("secret assertion"), cipher, iv);
    EXPECT_EQ(cipher.Size() + iv.Size(), 0u);
    EXPECT_TRUE(KeyRecords().empty());
    {
        RCCredential2DB db;
        RC::AccountID id = "D4";
        db.PutAccount(id, Record("https://d.example.com/", "D", "PLAIN", "d"));
        db.SetSAMLAssertion(id, Mem("secret assertion"));
        EXPECT_EQ(db.GetSAMLAssertion(id).Size(), 0u);
        EXPECT_TRUE(KeyRecords().empty());
    }
    CPrefsCab("Security").PutInt("Qvkline:AllowPasswordSaving", 1);

    // The first encryption makes the one key record; the next reuses it.
    const std::string plain = "<saml:Assertion>the login of alice</saml:Assertion>";
    protector.Encrypt(Mem(plain), cipher, iv);
    ASSERT_EQ(KeyRecords().size(), 1u);
    HxUtil::CMemBlob cipher2, iv2;
    protector.Encrypt(Mem(plain), cipher2, iv2);
    ASSERT_EQ(KeyRecords().size(), 1u);
    EXPECT_EQ(iv.Size(), 16u);
    EXPECT_NE(HexLower(iv), HexLower(iv2));
    EXPECT_NE(HexLower(cipher), HexLower(cipher2));
    EXPECT_EQ(AsString(protector.Decrypt(cipher, iv)), plain);
    EXPECT_EQ(AsString(protector.Decrypt(cipher2, iv2)), plain);
    // Not even what was encrypted before is decrypted while saving is not allowed.
    CPrefsCab("Security").PutInt("Qvkline:AllowPasswordSaving", 0);
    EXPECT_EQ(protector.Decrypt(cipher, iv).Size(), 0u);
    CPrefsCab("Security").PutInt("Qvkline:AllowPasswordSaving", 1);

    // openssl decrypts the cipher text with the record's key and the IV.
    CHxText user;
    HxCrypt::CSecData key;
    ASSERT_TRUE(GetPasswordLockbox().GetEntry(KeyRecords()[0].c_str(), user, key));
    ASSERT_EQ(key.size(), 32u);
    std::ofstream(root + "/cipher.bin", std::ios::binary) << AsString(cipher);
    int status = 0;
    const std::string out = filetest::RunTool("openssl enc -d -aes-256-cbc -K " + HexLower(key.getData()) + " -iv " +
                                                  HexLower(iv) + " -in '" + root + "/cipher.bin'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, plain);
    fs::remove(root + "/cipher.bin");

    // A 15-byte IV fails in the crypto services; the database reads it as no assertion.
    const HxUtil::CMemBlob shortIV(iv, 0, 15);
    EXPECT_THROW(protector.Decrypt(cipher, shortIV), HxUtil::ChainedException);
    RCCredential2DB db;
    RC::AccountID id = "E5";
    db.PutAccount(id, Record("https://e.example.com/", "E", "PLAIN", "e"));
    db.SetSAMLAssertion(id, Mem(plain));
    EXPECT_EQ(AsString(db.GetSAMLAssertion(id)), plain);
    EditAccount("E5", [&](CHxCab& account) {
        CHxCab saml = account.GetCab("SAML_Assertion");
        saml.PutBinary("IV", shortIV);
    });
    EXPECT_EQ(db.GetSAMLAssertion(id).Size(), 0u);

    // Parameters read from DER need an OCTET STRING of 16 bytes.
    EXPECT_EQ(asn1test::FailureOf([] { HxCrypt::AES256CBCParams(asn1test::Bytes("04 0F 000102030405060708090A0B0C0D0E")); }).code,
              0x2200000Au);
    EXPECT_EQ(asn1test::FailureOf([] { HxCrypt::AES256CBCParams(asn1test::Bytes("04 10 000102030405060708090A0B0C0D0E0F")); }).code,
              0u);
}

} // namespace
