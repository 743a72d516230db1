// ArcotID logins against the roaming test peer (arcot_peer.py), through the step under the test
// driver: the challenge signed with a fixture wallet's card and checked by the peer, the PIN's
// refusals, a renewed ArcotID, the step's look-up of the wallets, and the download of an
// ArcotID from the roaming server on the peer's second path.
#include "AuthTestSupport.h"
#include "SecretForms.h"

#include <ArcotCrypto/ArcotCryptoException.h>
#include <ArcotCrypto/ArcotWallet.h>
#include <HxAuth/ArcotID.h>
#include <HxAuth/QnASteps.h>
#include <RC/AuthExtraInfo.h>
#include <RC/SoapErrors.h>

#include <WorkflowTestDriver.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

using namespace authtest;

std::string Fixture(const std::string& name) {
    return std::string(ARCOT_FIXTURES) + "/" + name;
}

HxUtil::CMemBlob FileBlob(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return HxUtil::CMemBlob(s.data(), static_cast<uint32_t>(s.size()));
}

std::string Utf8(const HxUtil::IConstText& t) {
    return std::string(HxUtil::ToString(t).c_str());
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A wallet store over one folder: the wallets its .aid files hold, in name order.  Wallets that
// leave it stay alive until the store goes.
class FolderStore : public HxAuth::IArcotIDWalletStore {
public:
    explicit FolderStore(std::string folder) : folder_(std::move(folder)) { Load(); }

    HxAuth::WalletList Wallets(bool reload) override {
        if (reload) {
            ++reloads;
            Load();
        }
        return current_;
    }
    ArcotCrypto::ArcotWallet* AddWallet(const HxUtil::CMemBlob& der, const HxUtil::STLBasicString& userId,
                                        const HxUtil::STLBasicString& domain, bool save) override {
        auto wallet = std::make_unique<ArcotCrypto::ArcotWallet>();
        wallet->Parse(der);
        if (wallet->GetCardCount() == 0) return nullptr;
        if (!userId.empty())
            wallet->Impl().SetCardAttribute(HxUtil::CText("userid"),
                                            HxUtil::CMemBlob(userId.data(), static_cast<uint32_t>(userId.size())));
        const HxUtil::CMemBlob d = GetDomain(domain);
        if (!domain.empty()) wallet->Impl().SetCardAttribute(HxUtil::CText("domain"), d);
        if (save) {
            const HxUtil::CMemBlob bytes = wallet->Write();
            const std::string path = folder_ + "/" + wallet->Impl().NewFileName(Str(d).c_str());
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
            wallet->SetFilePath(HxUtil::CText(path.c_str()));
        }
        current_.push_back(wallet.get());
        all_.push_back(std::move(wallet));
        return current_.back();
    }
    // The last two labels, lowered (enough for the tests' hosts).
    HxUtil::CMemBlob GetDomain(const HxUtil::STLBasicString& host) override {
        std::string s = Lower(std::string(host.c_str()));
        size_t last = s.rfind('.');
        if (last != std::string::npos && last > 0 && !std::isdigit(static_cast<unsigned char>(s[last + 1]))) {
            size_t second = s.rfind('.', last - 1);
            if (second != std::string::npos) s = s.substr(second + 1);
        }
        return HxUtil::CMemBlob(s.data(), static_cast<uint32_t>(s.size()));
    }
    bool Matches(ArcotCrypto::ArcotWallet* wallet, const HxAuth::TextList& names,
                 const HxAuth::TextList& values) override {
        if (names.empty()) return true;
        if (wallet->GetCardCount() == 0) return false;
        for (size_t i = 0; i < names.size(); ++i) {
            std::string candidate;
            if (Utf8(names[i]) == "principal") {
                candidate = Utf8(wallet->GetDisplayName());
            } else {
                HxUtil::CMemBlob v;
                if (wallet->Impl().Cards().front()->getAttribute(names[i], v)) candidate = Str(v);
            }
            candidate = Lower(candidate);
            if (!candidate.empty() && candidate != Utf8(values[i])) return false;
        }
        return true;
    }

    void Load() {
        current_.clear();
        std::vector<std::string> files;
        for (auto& e : std::filesystem::directory_iterator(folder_))
            if (e.path().extension() == ".aid") files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        for (const std::string& f : files) {
            auto wallet = std::make_unique<ArcotCrypto::ArcotWallet>();
            try {
                wallet->Parse(FileBlob(f));
            } catch (const HxUtil::ChainedException&) {
                continue;
            }
            wallet->SetFilePath(HxUtil::CText(f.c_str()));
            current_.push_back(wallet.get());
            all_.push_back(std::move(wallet));
        }
    }

    int reloads = 0;

private:
    std::string folder_;
    HxAuth::WalletList current_;
    std::vector<std::unique_ptr<ArcotCrypto::ArcotWallet>> all_;
};

// The nested login's driver: fills the roaming server's "Secret" question (or cancels), and
// keeps what the download put into it.
class Driver : public workflowtest::TestDriver {
public:
    using TestDriver::TestDriver;

    class Nested : public workflowtest::TestDriver {
    public:
        Nested(Driver* parent)
            : TestDriver(parent->getContext(),
                         [this](HxUtil::IWorkflowStep& step) {
                             auto* qna = dynamic_cast<HxAuth::QnAWorkflowStepImpl*>(&step);
                             if (!qna) return;
                             for (auto it = qna->QnAsBegin(); it != qna->QnAsEnd(); ++it) {
                                 const std::string qid = it->GetQID().ToStd();
                                 if (qid == "Secret") it->SetAnswer(RC::RCString(parent_->secret));
                                 if (qid == "Identity" && it->GetAnswer().ToStd().empty())
                                     it->SetAnswer(RC::RCString("Bob"));
                                 if (qid == "Organization" && it->GetAnswer().ToStd().empty())
                                     it->SetAnswer(RC::RCString("Org2"));
                             }
                         }),
              parent_(parent) {}
        int32_t run() override {
            for (const char* name : {"principal", "ArcotIDPrincipal", "showEnrollmentPage", "parentMechanism"})
                if (const HxUtil::CText* t = findText(name)) parent_->seen[name] = Utf8(*t);
            for (const char* name : {"Reason", "BoundsRect"})
                if (const HxUtil::CText* t = findText(name)) parent_->seen[std::string("nested ") + name] = Utf8(*t);
            if (HxAuth::SASLExchange* x = HxAuth::SASLExchange::FromCab(*this))
                if (auto* entry = x->Properties().GetCustom("PickupURL"))
                    parent_->seen["PickupURL"] = Utf8(*static_cast<HxUtil::CText*>(entry->Get()));
            if (parent_->cancel) return 2;
            return TestDriver::run();
        }

    private:
        Driver* parent_;
    };

    HxUtil::Workflow* createNestedDriver(const char* mechanism) override {
        seen["mechanism"] = mechanism;
        return new Nested(this);
    }

    std::map<std::string, std::string> seen;
    std::string secret = "s3cret";
    bool cancel = false;
};

class ArcotLogin : public rctest::PeerTest {
protected:
    void SetUp() override {
        PeerTest::SetUp();
        peer.reset(); // the peer with ArcotID logins in its place
        peer = std::make_unique<tarv::testing::Peer>(
            std::vector<std::string>{"/usr/bin/python3", RCSOAP_SUPPORT "/arcot_peer.py", "--dir", dir.path(),
                                     "--nsmap", RCSOAP_NSMAP, "--port", std::to_string(port)},
            dir.path(), port);
        std::filesystem::create_directory(wallets.path() + "/w");
        engine = std::make_unique<HxAuth::SASLEngine>();
        arcot = new HxAuth::ArcotIDAuthMechanism();
        engine->AddMechanism(arcot);
    }
    void TearDown() override {
        HxAuth::SetArcotIDWalletStore(nullptr);
        store.reset();
        engine.reset();
        PeerTest::TearDown();
    }
    // The store holds copies of these fixtures.
    void Store(std::initializer_list<const char*> names) {
        int i = 0;
        for (const char* n : names)
            std::filesystem::copy_file(Fixture(n), Folder() + "/" + std::to_string(i++) + "-" + n);
        store = std::make_unique<FolderStore>(Folder());
        HxAuth::SetArcotIDWalletStore(store.get());
    }
    std::string Folder() const { return wallets.path() + "/w"; }
    void Roaming(const std::string& json) { std::ofstream(dir / "roaming.json") << json; }
    size_t Count(const std::string& file) {
        std::ifstream in(dir / file);
        size_t n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }
    std::string Last(const std::string& file) {
        std::ifstream in(dir / file);
        std::string last;
        for (std::string line; std::getline(in, line);) last = line;
        return last;
    }
    // An exchange negotiated with the peer, which answers with an ArcotID challenge.
    std::unique_ptr<RC::RCSASLExchange> Negotiated(const std::string& then, const HxUtil::CCab& cab = HxUtil::CCab()) {
        Replies(R"([{"kind": "arcot", "challenge": true}, )" + then + "]");
        auto x = std::make_unique<RC::RCSASLExchange>(main, ctx, RC::RCString(Url()), cab);
        engine->Step(*x, false);
        EXPECT_EQ(x->GetMechanism(), arcot);
        return x;
    }
    HxUtil::CCab WithServer(const char* host = "sign.example.org") {
        HxUtil::CCab cab;
        auto* extra = HxUtil::HostNew<RC::AuthExtraInfo>();
        extra->authServerHost = HxUtil::CText(host);
        RC::PutAuthExtraInfo(cab, RC::kAuthExtraInfoKey, extra);
        return cab;
    }

    rctest::Scratch wallets;
    std::unique_ptr<FolderStore> store;
    std::unique_ptr<HxAuth::SASLEngine> engine;
    HxAuth::ArcotIDAuthMechanism* arcot = nullptr; // the engine's
};

uint32_t CodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ArcotCrypto::ArcotCryptoException& e) {
        return e.GetCode();
    } catch (const HxAuth::AuthException& e) {
        return e.GetCode();
    } catch (const HxUtil::SimpleException& e) {
        return e.Code();
    } catch (const RC::RCServerException& e) {
        return 0xFFFF0000u | static_cast<uint32_t>(e.GetCode()); // a server fault
    }
    return 0;
}

HxUtil::CCab Record(const char* mechanism, const char* principal) {
    HxUtil::CCab cab;
    HxAuth::RecordPrincipal(cab, mechanism, HxUtil::CText(principal));
    return cab;
}

std::string Recorded(const HxAuth::SASLExchange& x, const char* key) {
    const HxUtil::CCab& p = x.Properties();
    if (!p.KnownKey("principal")) return "";
    return Utf8(p.GetCab("principal").GetText(key));
}

TEST_F(ArcotLogin, TheStepSignsTheChallengeAndRecordsThePrincipal) {
    Store({"ann-1024.aid"});
    auto x = Negotiated(R"({"kind": "arcot", "verify": "ok"})", Record("PLAIN", "earlier"));
    EXPECT_TRUE(arcot->HasCredentials(*x));
    Driver driver(pki.get(), [](HxUtil::IWorkflowStep& step) {
        static_cast<HxAuth::ArcotIDWorkflowStep&>(step).SetPIN(HxUtil::CText("1234"));
    });
    ASSERT_TRUE(engine->CreateSteps(*x, driver));
    auto* step = driver.firstOf<HxAuth::ArcotIDWorkflowStepImpl>();
    ASSERT_NE(step, nullptr);
    EXPECT_FALSE(step->isValid(driver));
    EXPECT_EQ(driver.run(), 0);
    EXPECT_EQ(driver.lastReason, "OK");
    EXPECT_TRUE(x->IsComplete());
    EXPECT_EQ(Recorded(*x, "mechanism"), "Tqrv-ArcotID"); // the PLAIN record replaced
    EXPECT_EQ(Recorded(*x, "principal"), "Ann  (Org1)");
    const std::string verdict = Last("arcot.jsonl");
    EXPECT_NE(verdict.find("\"verified\": true"), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("\"plus\": false"), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("\"certtoken\": null"), std::string::npos) << verdict;
}

TEST_F(ArcotLogin, RefusalsAndARenewedArcotID) {
    Store({"ann-1024.aid", "bob-1025.aid", "cara-2048.aid"});
    struct Row {
        const char* name;
        const char* principal;
        const char* pin;
        const char* verify;
        uint32_t code;        // of the exception validate throws; 0: none
        bool serverFault;     // "Tqrv:InvalidCredentials" after Restart
        int32_t flag;
        const char* reason;
        size_t requests;      // the peer's count at the end
        const char* verdict;  // of the peer's check, or null when nothing was checked
    };
    const Row rows[] = {
        {"a wrong PIN that the check value refuses: nothing sent", "Ann  (Org1)", "1235", "ok", 0x15000009, false, 0,
         "", 1, nullptr},
        {"a wrong PIN without a check value reaches the server", "Cara  (Org3)", "nope", "ok", 0, true, 0, "", 3,
         "\"verified\": false"},
        {"the right PIN without a check value", "Cara  (Org3)", "cara", "ok", 0, false, 1, "OK", 2,
         "\"verified\": true"},
        {"a CertToken goes in place of the certificate", "Bob  (Org2)", "bob-pin", "ok", 0, false, 1, "OK", 2,
         "\"certtoken\": \"TOKEN-BOB\""},
        {"a reissued ArcotID", "Ann  (Org1)", "1234", "reissued", 0, false, 0, "ArcotIDRenewed", 3,
         "\"verified\": true"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::filesystem::remove(dir / "requests.jsonl");
        std::filesystem::remove(dir / "arcot.jsonl");
        auto x = Negotiated(std::string(R"({"kind": "arcot", "verify": ")") + r.verify + R"(", "cert": ")" +
                            Fixture("bob.pem") + R"("}, {"kind": "arcot", "challenge": true})");
        HxAuth::ArcotIDWorkflowStepImpl step(*x);
        workflowtest::TestDriver driver(pki.get());
        step.prepare(driver);
        EXPECT_TRUE(step.HasMultipleArcotIDs());
        ASSERT_EQ(step.GetPrincipals().size(), 3u);
        step.SetPrincipal(HxUtil::CText(r.principal));
        step.SetPIN(HxUtil::CText(r.pin));
        HxUtil::StepValidation v;
        bool fault = false;
        const uint32_t code = CodeOf([&] {
            try {
                v = step.validate(driver);
            } catch (const RC::RCServerException& e) {
                fault = true;
                EXPECT_EQ(e.GetCode(),
                          RC::RCServerExceptionImpl("Tqrv:InvalidCredentials", HxUtil::CText(), "", "", 0).GetCode());
            }
        });
        EXPECT_EQ(code, r.code);
        EXPECT_EQ(fault, r.serverFault);
        if (!r.code && !r.serverFault) {
            EXPECT_EQ(v.flag, r.flag);
            EXPECT_EQ(Utf8(v.reason), r.reason);
        }
        EXPECT_EQ(Count("requests.jsonl"), r.requests);
        if (r.verdict) {
            EXPECT_NE(Last("arcot.jsonl").find(r.verdict), std::string::npos) << Last("arcot.jsonl");
        } else {
            EXPECT_EQ(Count("arcot.jsonl"), 0u);
        }
        if (r.flag == 0 && !r.code && !r.serverFault) {
            // Restarted: a fresh challenge is the latest result.
            ASSERT_NE(x->CurrentStep(), nullptr);
            EXPECT_EQ(x->CurrentStep()->status, HxAuth::Continue);
            EXPECT_NE(x->CurrentStep()->challenge.Size(), 0u);
        }
    }
    // No PIN reaches the peer's requests or its output ("-" is no Base64 character).
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        std::ifstream in(e.path(), std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(secretforms::FormIn(all, "bob-pin"), "") << e.path();
    }
}

TEST_F(ArcotLogin, TheLookUpOfTheStep) {
    Store({"ann-1024.aid", "bob-1025.aid", "ann-1024.aid"});
    struct Row {
        const char* name;
        HxUtil::CCab cab;
        const char* userId; // with a PIN, set before prepare
        size_t candidates;
        const char* principal;
        bool pickup;
        bool downloads;
    };
    HxUtil::CCab plainAndServer = WithServer();
    HxAuth::RecordPrincipal(plainAndServer, "PLAIN", HxUtil::CText("Bob  (Org2)"));
    const Row rows[] = {
        {"no record: every wallet", HxUtil::CCab(), nullptr, 3, "", true, false},
        {"a PLAIN record is ignored", plainAndServer, nullptr, 3, "", true, false},
        {"a recorded user id that one card matches", Record("Tqrv-ArcotID", "bob"), nullptr, 1, "Bob  (Org2)", false,
         false},
        {"a recorded display name", Record("Tqrv-ArcotID", "Bob  (Org2)"), nullptr, 1, "Bob  (Org2)", false, false},
        {"two candidates of one display name", Record("Tqrv-ArcotID", "Ann  (Org1)"), nullptr, 2, "", true, false},
        {"a user id set before prepare", Record("Tqrv-ArcotID", "Bob  (Org2)"), "ann", 0, "", true, false},
        {"an unknown display name downloads", Record("Tqrv-ArcotID", "Zed  (Org9)"), nullptr, 0, "", false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto x = Negotiated(R"({"kind": "arcot", "challenge": true})", r.cab);
        HxAuth::ArcotIDWorkflowStepImpl step(*x);
        Driver driver(pki.get());
        driver.cancel = true;
        if (r.userId) {
            step.SetUserId(HxUtil::CText(r.userId));
            step.SetPIN(HxUtil::CText("1234"));
            // "ann" is the user id of both Ann wallets: not one and only one.
            EXPECT_EQ(CodeOf([&] { step.prepare(driver); }), 0x21000002u);
            step.SetUserId(HxUtil::CText("ann"));
            continue;
        }
        uint32_t code = CodeOf([&] { step.prepare(driver); });
        if (r.downloads) {
            EXPECT_EQ(driver.seen["mechanism"], "Tqrv-QnA");
            EXPECT_EQ(driver.seen["ArcotIDPrincipal"], "Zed  (Org9)");
            EXPECT_EQ(code, 0x21000001u); // cancelled, and still not in the store
            EXPECT_EQ(store->reloads, 1);
            continue;
        }
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(step.GetPrincipals().size(), r.candidates);
        EXPECT_EQ(Utf8(step.GetPrincipal()), r.principal);
        EXPECT_EQ(step.IsPickupAllowed(), r.pickup);
        EXPECT_EQ(driver.seen.count("mechanism"), 0u);
    }
    // A recorded user id with several matches (both Ann wallets, and Bob's, which has none)
    // stays the look-up's principal.
    HxAuth::WalletList found;
    HxUtil::CText principal;
    auto x = Negotiated(R"({"kind": "arcot", "challenge": true})", Record("Tqrv-ArcotID", "ann"));
    EXPECT_EQ(HxAuth::ArcotIDWorkflowStepImpl::LookUpArcotIDs(*x, principal, found), 3);
    EXPECT_EQ(Utf8(principal), "ann");
}

TEST_F(ArcotLogin, TheStepWithoutAPageAndWithoutAChallenge) {
    Store({"twin-1024.aid", "ann-1024.aid"});
    auto x = Negotiated(R"({"kind": "arcot", "verify": "ok"})");
    HxAuth::ArcotIDWorkflowStepImpl step(*x);
    workflowtest::TestDriver driver(pki.get());
    EXPECT_EQ(CodeOf([&] { step.validate(driver); }), 0x20000001u);
    step.prepare(driver);
    step.SetPrincipal(HxUtil::CText("Ann  (Org1)"));
    EXPECT_EQ(CodeOf([&] { step.validate(driver); }), 0x20000002u);
    step.SetPIN(HxUtil::CText("1234"));
    step.SetPrincipal(HxUtil::CText("Nobody"));
    EXPECT_EQ(CodeOf([&] { step.validate(driver); }), 0x21000002u);
    EXPECT_EQ(Count("requests.jsonl"), 1u);
    // Two candidates of one name: the first in store order signs (the twin's certificate).
    step.SetPrincipal(HxUtil::CText("Ann  (Org1)"));
    EXPECT_EQ(step.validate(driver).flag, 1);
    EXPECT_EQ(step.Wallets().size(), 2u);
    step.complete(driver);
    const HxUtil::CMemBlob chosen = step.SelectedCertificate();
    EXPECT_EQ(rctest::Hex(chosen), rctest::Hex(step.Wallets()[0]->Impl().Cards().front()->CertBytes()));
    const std::string twin = rctest::Sh("openssl x509 -in " + Fixture("twin.pem") + " -outform DER | sha256sum");
    EXPECT_NE(Last("arcot.jsonl").find("\"cert\": \"" + twin.substr(0, 64) + "\""), std::string::npos)
        << Last("arcot.jsonl");

    auto fresh = std::make_unique<RC::RCSASLExchange>(main, ctx, RC::RCString(Url()), HxUtil::CCab());
    HxAuth::ArcotIDWorkflowStepImpl early(*fresh);
    EXPECT_EQ(CodeOf([&] { early.prepare(driver); }), 0x11000003u);
    EXPECT_TRUE(arcot->NeedsChallenge(*fresh));
    EXPECT_FALSE(arcot->NeedsChallenge(*x) && x->CurrentStep()->status == HxAuth::Continue);
}

TEST_F(ArcotLogin, TheDownloadFromTheRoamingServer) {
    Store({"ann-1024.aid"});
    const std::string bob = Fixture("bob-1025.aid");
    const std::string answers = R"("answers": {"Identity": "Bob", "Organization": "Org2", "Secret": "s3cret"})";
    struct Row {
        const char* name;
        const char* principal;
        int32_t allow;
        std::string roaming;
        bool cancel;
        uint32_t code;
        int32_t result;
        const char* file; // the wallet file written, or null
    };
    const Row rows[] = {
        {"storage YES", "Bob  (Org2)", 1, "{" + answers + R"(, "wallet": ")" + bob + R"(", "storage": "YES"})",
         false, 0, 1, "Bob___Org2_example_org.aid"},
        {"storage ASK saves as YES", "", 0, "{" + answers + R"(, "wallet": ")" + bob + R"(", "storage": "ASK"})",
         false, 0, 1, "Bob___Org2_example_org.aid"},
        {"storage NO", "", 1, "{" + answers + R"(, "wallet": ")" + bob + R"(", "storage": "NO"})", false, 0, 1,
         nullptr},
        {"another token type", "", 1,
         "{" + answers + R"(, "wallet": ")" + bob + R"(", "type": "urn:orvane:saml:bearer"})", false, 0x21000001, 0,
         nullptr},
        {"no ArcotID in the token", "", 1, "{" + answers + R"(, "no_arcot": true})", false, 0x11000002, 0, nullptr},
        {"a bare user id after a good download", "Bob", 1, "{" + answers + R"(, "wallet": ")" + bob + R"("})", false,
         0x30000005, 0, "Bob___Org2_example_org.aid"},
        {"cancelled", "", 1, "{" + answers + "}", true, 0, 0, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (auto& e : std::filesystem::directory_iterator(Folder()))
            if (e.path().filename().string().rfind("Bob", 0) == 0) std::filesystem::remove(e.path());
        const int reloadsBefore = store->reloads;
        Roaming(r.roaming);
        auto x = Negotiated(R"({"kind": "arcot", "challenge": true})", WithServer());
        HxAuth::ArcotIDWorkflowStepImpl step(*x);
        Driver driver(pki.get());
        driver.cancel = r.cancel;
        driver.secret = "s3cret";
        if (!*r.principal) driver.put("principal", new HxUtil::CText("Bob/Org2")); // not passed on
        EXPECT_EQ(CodeOf([&] { step.prepare(driver); }), 0u);
        int32_t result = -1;
        EXPECT_EQ(CodeOf([&] { result = step.DownloadArcotID(HxUtil::CText(r.principal), driver, r.allow); }),
                  r.code);
        if (!r.code) {
            EXPECT_EQ(result, r.result);
        }
        EXPECT_EQ(driver.seen["mechanism"], "Tqrv-QnA");
        EXPECT_EQ(driver.seen["parentMechanism"], "Tqrv-ArcotID");
        EXPECT_EQ(driver.seen["PickupURL"], "http://127.0.0.1");
        EXPECT_EQ(driver.seen.count("showEnrollmentPage"), r.allow == 1 ? 0u : 1u);
        if (*r.principal) {
            EXPECT_EQ(driver.seen["ArcotIDPrincipal"], r.principal);
        }
        if (std::string(r.principal) == "Bob  (Org2)") {
            EXPECT_EQ(driver.seen["principal"], "Bob/Org2");
        } else {
            EXPECT_EQ(driver.seen.count("principal"), 0u);
        }
        EXPECT_EQ(std::filesystem::exists(Folder() + "/Bob___Org2_example_org.aid"), r.file != nullptr);
        if (result == 1) {
            EXPECT_EQ(Utf8(step.GetPrincipal()), "Bob  (Org2)");
            ASSERT_EQ(step.GetPrincipals().size(), 1u);
            EXPECT_FALSE(step.IsPickupAllowed());
            HxUtil::CMemBlob userId, domain;
            const auto& card = *step.Wallets()[0]->Impl().Cards().front();
            ASSERT_TRUE(card.getAttribute(HxUtil::CText("userid"), userId));
            EXPECT_EQ(Str(userId), "Bob/Org2");
            ASSERT_TRUE(card.getAttribute(HxUtil::CText("domain"), domain));
            EXPECT_EQ(Str(domain), "example.org");
        }
        if (r.cancel) {
            EXPECT_EQ(store->reloads, reloadsBefore + 1);
        }
    }
    // The wrong type's text ends in that type.
    Roaming("{" + answers + R"(, "wallet": ")" + bob + R"(", "type": "urn:orvane:saml:bearer"})");
    auto x = Negotiated(R"({"kind": "arcot", "challenge": true})", WithServer());
    HxAuth::ArcotIDWorkflowStepImpl step(*x);
    Driver driver(pki.get());
    step.prepare(driver);
    try {
        step.DownloadArcotID(HxUtil::CText(), driver, 1);
        ADD_FAILURE() << "no exception";
    } catch (const HxAuth::AuthException& e) {
        EXPECT_EQ(Utf8(e.GetMessage()), "QnA token is wrong type. Expected 'urn:orvane:names:arcot:securitytoken', "
                                        "received urn:orvane:saml:bearer");
    }
}

// The mechanism's own answer with the secret at hand: the first matching card signs.
TEST_F(ArcotLogin, RespondSignsWithTheFirstCard) {
    Store({"ann-1024.aid"});
    auto x = Negotiated(R"({"kind": "arcot", "verify": "ok"})");
    engine->Respond(*x, HxUtil::CText("1234"));
    EXPECT_TRUE(x->IsComplete());
    EXPECT_NE(Last("arcot.jsonl").find("\"verified\": true"), std::string::npos) << Last("arcot.jsonl");
    auto fresh = std::make_unique<RC::RCSASLExchange>(main, ctx, RC::RCString(Url()), HxUtil::CCab());
    EXPECT_EQ(CodeOf([&] { arcot->Respond(*fresh, HxUtil::CText("1234")); }), 0x11000003u);
}

// What prepare takes from the workflow, and what the download moves into the nested one.
TEST_F(ArcotLogin, TheWorkflowsNamedObjects) {
    Store({"ann-1024.aid"});
    Roaming(R"({"answers": {"Identity": "x"}})");
    auto x = Negotiated(R"({"kind": "arcot", "challenge": true})");
    HxAuth::ArcotIDWorkflowStepImpl step(*x);
    Driver driver(pki.get());
    driver.cancel = true;
    step.prepare(driver);
    EXPECT_FALSE(step.IsOpeningEnvelope());
    EXPECT_EQ(Utf8(step.GetReason()), "");
    EXPECT_EQ(step.GetCredential(), nullptr);
    driver.put("CryptoOperation", new HxUtil::CText("OpenCMSEnvelope"));
    driver.put("Reason", new HxUtil::CText("to open the envelope"));
    driver.put("BoundsRect", new HxUtil::CText("0 0 10 10"));
    step.prepare(driver);
    EXPECT_TRUE(step.IsOpeningEnvelope());
    EXPECT_EQ(Utf8(step.GetReason()), "to open the envelope");
    step.SetPIN(HxUtil::CText("1234"));
    EXPECT_EQ(Utf8(step.GetPIN()), "1234");
    EXPECT_EQ(step.DownloadArcotID(HxUtil::CText(), driver, 1), 0);
    EXPECT_NE(driver.findText("Reason"), nullptr);  // copied
    EXPECT_EQ(driver.find("BoundsRect"), nullptr);  // moved
    EXPECT_EQ(driver.seen["nested BoundsRect"], "0 0 10 10");
    EXPECT_EQ(driver.seen["nested Reason"], "to open the envelope");
    EXPECT_EQ(driver.seen.count("PickupURL"), 0u); // no extra information, no pickup address
}

// No wallet matches: the mechanism downloads one before it adds its step, and adds none when
// the download does not succeed.
TEST_F(ArcotLogin, CreateStepsDownloadsWhenNothingMatches) {
    Store({});
    Roaming(R"({"answers": {"Identity": "x"}})");
    auto x = Negotiated(R"({"kind": "arcot", "challenge": true})");
    EXPECT_FALSE(arcot->HasCredentials(*x));
    Driver driver(pki.get());
    driver.cancel = true;
    EXPECT_FALSE(engine->CreateSteps(*x, driver));
    EXPECT_EQ(driver.pending(), 0u);
    EXPECT_EQ(driver.seen["mechanism"], "Tqrv-QnA");
}

} // namespace
