// The roaming login pages' tests: an exchange whose answers a test scripts (it keeps the data
// of every step), the XML of a question-and-answer challenge, the roaming test peer
// (tests/support/roaming/peer.py) with a sasldb of the test's own for its PLAIN logins, the
// same peer as a signing server, and the roaming provider over the handler's account
// database with a PKI context of its own.
#pragma once
#include <HxAuth/Mechanisms.h>
#include <HxAuth/SASL.h>
#include <HxPKI/Context.h>
#include <HxPKI/Discovery.h>
#include <HxPKI/HeadlessWorkflow.h>
#include <HxPKI/SPI.h>
#include <RC/RCCredentialProvider.h>
#include <RC/RCDiscovery.h>
#include <RC/RCEnroll.h>
#include <HxPKI/Library.h>
#include <HxUtil/Logger.h>
#include <QvkHandler/Transports.h>
#include <RC/RCSASLExchange.h>
#include <RC/SoapContext.h>

#include <Peers.h>
#include <TestFiles.h>
#include <ToolOutput.h>

#include "SubPluginsRoaming.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace roamingtest {

class ScriptedExchange : public HxAuth::SASLExchange {
public:
    ScriptedExchange() : SASLExchange(HxUtil::CCab()) {}
    SASLExchange* CreateExchange(const HxUtil::CCab&, const RC::RCString&) override {
        return new ScriptedExchange();
    }
    // The next answer (the last one stays).
    void DoStep(const HxAuth::SASLStepRequest& request, HxAuth::SASLStepResult& result) override {
        sent.emplace_back(reinterpret_cast<const char*>(request.data.Data()), request.data.Size());
        if (answers.empty()) return;
        result = answers.front();
        if (answers.size() > 1) answers.erase(answers.begin());
    }
    void DoAbort() override {}
    void DoReset() override {}

    static HxAuth::SASLStepResult Answer(HxAuth::SASLStatus status, const std::string& challenge = "") {
        HxAuth::SASLStepResult r;
        r.status = status;
        r.challenge = HxUtil::CMemBlob(challenge.data(), static_cast<uint32_t>(challenge.size()));
        return r;
    }

    std::vector<HxAuth::SASLStepResult> answers;
    std::vector<std::string> sent; // the data of each step, in order
};

// A tqrv:QnAChallenge of (QID, question) pairs, with a footer when one is given.
inline std::string QnAChallenge(const std::vector<std::pair<std::string, std::string>>& questions,
                                const std::string& header = "Answer these",
                                const std::string& footer = "") {
    std::string xml = "<tqrv:QnAChallenge xmlns:tqrv=\"urn:orvane:names:tarvix:tqrv\"><tqrv:Header>" +
                      header + "</tqrv:Header>";
    for (const auto& [qid, text] : questions)
        xml += "<tqrv:Question QID=\"" + qid + "\">" + text + "</tqrv:Question>";
    if (!footer.empty()) xml += "<tqrv:Footer>" + footer + "</tqrv:Footer>";
    return xml + "</tqrv:QnAChallenge>";
}

// The roaming test peer on 127.0.0.1 in a folder of its own, and SOAP contexts to reach it
// over the handler's HTTP transport.  Make it after the host is up; drop it before.
class RoamingPeer {
public:
    // script: the peer program (peer.py, or arcot_peer.py with ArcotID logins).
    explicit RoamingPeer(const char* script = ROAMING_PEER) {
        if (!HxPKI::IsInitialized()) HxPKI::Initialize();
        Qvkline::RegisterHTTPTransports();
        pki_ = std::make_unique<HxPKI::Context>();
        main_ = RC::GetSoapContext(*pki_, "main_SOAP", 1);
        utility_ = RC::GetSoapContext(*pki_, "utility_SOAP", 0);
        port_ = tarv::testing::FreePort();
        peer_ = std::make_unique<tarv::testing::Peer>(
            std::vector<std::string>{"/usr/bin/python3", script, "--dir", Dir(), "--nsmap",
                                     ROAMING_NSMAP, "--port", std::to_string(port_)},
            dir_.Path(), port_);
    }
    ~RoamingPeer() {
        peer_.reset();
        pki_.reset();
    }
    bool Running() const { return peer_ && peer_->Running(); }
    std::string Dir() const { return dir_.Path().string(); }
    // A principal of the sasldb the peer's PLAIN logins are checked against; the password goes
    // to saslpasswd2 on its standard input.
    void AddUser(const std::string& user, const std::string& password) {
        testtools::RunTool("saslpasswd2 -f '" + (dir_ / "sasldb") + "' -c -p -a sample -u example.org " + user,
                           password);
    }
    // The peer's replies from now on (JSON, see peer.py).
    void Replies(const std::string& json) {
        std::ofstream(dir_ / "replies.json.tmp") << json;
        std::filesystem::rename(dir_ / "replies.json.tmp", dir_ / "replies.json");
    }
    std::unique_ptr<RC::RCSASLExchange> Exchange() {
        return std::make_unique<RC::RCSASLExchange>(
            main_, utility_, RC::RCString("http://127.0.0.1:" + std::to_string(port_) + "/tqrv"),
            HxUtil::CCab());
    }
    // One JSON line per request the peer received.
    std::vector<std::string> Requests() const {
        std::vector<std::string> lines;
        std::ifstream in(dir_ / "requests.jsonl");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string Log() const { return peer_ ? peer_->Log() : ""; }
    HxPKI::Context& Context() { return *pki_; }

private:
    tarv::testing::TempDir dir_;
    std::unique_ptr<HxPKI::Context> pki_;
    soap* main_ = nullptr;
    soap* utility_ = nullptr;
    int port_ = 0;
    std::unique_ptr<tarv::testing::Peer> peer_;
};

// The roaming test peer's signing-server mode on 127.0.0.1: keys and the user "alice" with a
// fresh password made by make_keys.sh in a folder of its own.  Make it after the host is up.
class SigningPeer {
public:
    SigningPeer() {
        if (!HxPKI::IsInitialized()) HxPKI::Initialize();
        Qvkline::RegisterHTTPTransports();
        made_ = tarv::testing::Shell("sh '" ROAMING_SUPPORT "/make_keys.sh' '" + Dir() + "' 2>&1").status == 0;
        if (!made_) return;
        port_ = tarv::testing::FreePort();
        peer_ = std::make_unique<tarv::testing::Peer>(
            std::vector<std::string>{"/usr/bin/python3", ROAMING_PEER, "--dir", Dir(), "--nsmap",
                                     ROAMING_NSMAP, "--port", std::to_string(port_)},
            dir_.Path(), port_);
    }
    bool Running() const { return made_ && peer_ && peer_->Running(); }
    std::string Dir() const { return dir_.Path().string(); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    // alice's password, from the users file.
    std::string Password() const {
        const std::string line = tarv::testing::ReadFile(dir_ / "users");
        const size_t space = line.find(' ');
        return line.substr(space + 1, line.find('\n') - space - 1);
    }
    // What the peer serves on demand from now on (its demand.json).
    void Demand(const std::string& json) {
        std::ofstream(dir_ / "demand.json.tmp") << json;
        std::filesystem::rename(dir_ / "demand.json.tmp", dir_ / "demand.json");
    }
    // Another user the peer's PLAIN logins accept.
    void AddUser(const std::string& name, const std::string& password) {
        std::ofstream(dir_ / "users", std::ios::app) << name << ' ' << password << '\n';
    }
    // How many requests of that element the peer logged.
    size_t Count(const std::string& element) const {
        size_t n = 0;
        std::ifstream in(dir_ / "requests.jsonl");
        for (std::string line; std::getline(in, line);)
            if (line.find("\"element\": \"" + element + "\"") != std::string::npos) ++n;
        return n;
    }
    std::string Log() const { return peer_ ? peer_->Log() : ""; }

private:
    tarv::testing::TempDir dir_;
    bool made_ = false;
    int port_ = 0;
    std::unique_ptr<tarv::testing::Peer> peer_;
};

// An account added to the context's roaming session through the provider's discovery steps
// without a user interface, as a script's login adds one; the IDs found.
inline size_t AddRoamingAccount(HxPKI::Context& context, const std::string& url, const std::string& user,
                                const std::string& password, const char* name = nullptr) {
    HxUtil::CCab answers;
    answers.PutString("cURI", url.c_str());
    answers.PutString("cUserId", user.c_str());
    answers.PutString("cPassword", password.c_str());
    HxPKI::HeadlessWorkflowDriver driver(&context, answers);
    if (name) driver.put("RCNAME", new HxUtil::CText(name));
    RC::CredentialProvider::FromContext(context)->StartAddWorkflow(driver);
    driver.run();
    auto results = driver.take<HxPKI::CredDiscoveryResults>(HxPKI::kCredDiscoveryResultsKey);
    size_t found = 0;
    if (results)
        for (HxPKI::Credential* id : *results) found += id ? 1 : 0;
    return found;
}

// The roaming provider over the handler's account database (the profile's "QvkHandler:RCV2")
// with the PLAIN mechanism and the enrollment mechanisms, and a PKI context whose session holds the accounts.  Make it
// after the host is up; drop it before.
class RoamingContext {
public:
    RoamingContext() {
        if (!HxPKI::IsInitialized()) HxPKI::Initialize();
        Qvkline::RegisterHTTPTransports();
        HxPKI::SPIRegistry::RegisterIFace(&plain_);
        provider_ = std::make_unique<RC::CredentialProvider>(&db_, nullptr);
        provider_->Register();
        RC::RegisterHeadlessSteps();
        RC::EnrollFactory::Init(); // the enrollment pages the client knows
        context_ = std::make_unique<HxPKI::Context>();
    }
    ~RoamingContext() {
        context_.reset();
        provider_.reset();
        HxPKI::Terminate(); // the registry forgets the provider and the mechanism
    }
    HxPKI::Context& Context() { return *context_; }
    RC::CredentialProvider& Provider() { return *provider_; }
    RC::RCPSession& Session() { return *RC::CredentialProvider::FindSession(*context_); }
    size_t AddAccount(const std::string& url, const std::string& password, const char* name = nullptr) {
        return AddRoamingAccount(*context_, url, "alice", password, name);
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (auto& account : Session().accounts) out.push_back(HxUtil::ToString(account->GetFriendlyName()).c_str());
        return out;
    }

private:
    HxAuth::PlainAuthMechanism plain_;
    LockboxSAMLProtector protector_;
    RCCredentialDBImpl db_{&protector_};
    std::unique_ptr<RC::CredentialProvider> provider_;
    std::unique_ptr<HxPKI::Context> context_;
};

// The plug-in's log written to a file a test names, nowhere when none is named.  The
// process-wide logger keeps its sinks for the process's life, past the host each test makes:
// this one lives in ordinary memory, not the host's, and is added once.
class TestLogSink : public HxUtil::ILoggerSink {
public:
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* block) noexcept { ::operator delete(block); }

    static TestLogSink& Instance() {
        static TestLogSink* sink = [] {
            auto* made = new TestLogSink();
            HxUtil::CHolderPtr<HxUtil::ILoggerSink> holder(made);
            HxUtil::Logger::Instance().AddSink(holder);
            return made;
        }();
        return *sink;
    }
    void Redirect(const std::string& path) { path_ = path; }
    void Write(const HxUtil::IConstText& line) override {
        if (!path_.empty()) std::ofstream(path_, std::ios::app) << HxUtil::ToString(line).c_str() << "\n";
    }
    void WriteIndent(uint32_t count) override {
        if (!path_.empty()) std::ofstream(path_, std::ios::app) << std::string(count, ' ');
    }

private:
    TestLogSink() = default;
    std::string path_;
};

// A tqrv:ArcotIDChallenge with the roaming server's address and the Base64 text to sign.
inline std::string ArcotIDChallenge(const std::string& toSign = "AQIDBAUGBwgJCgsMDQ4PEBESExQ=") {
    return "<tqrv:ArcotIDChallenge xmlns:tqrv=\"urn:orvane:names:tarvix:tqrv\"><tqrv:RoamingURL>"
           "http://127.0.0.1:9/roaming</tqrv:RoamingURL><tqrv:ChallengeToSign>" +
           toSign + "</tqrv:ChallengeToSign></tqrv:ArcotIDChallenge>";
}

// A HOME of the test's own whose ArcotID folder ("$HOME/.arcot/ids") holds copies of the
// soft-token fixtures, and the process's wallet store, made anew, reading it; the HOME of the
// process and an empty store come back afterwards.  Make it after the host is up.
class ArcotHome {
public:
    explicit ArcotHome(std::initializer_list<const char*> wallets) {
        std::filesystem::create_directories(dir_.Path() / ".arcot/ids");
        int i = 0;
        for (const char* name : wallets)
            std::filesystem::copy_file(std::string(ARCOT_FIXTURES) + "/" + name,
                                       dir_.Path() / ".arcot/ids" / (std::to_string(i++) + "-" + name));
        const char* old = std::getenv("HOME");
        hadHome_ = old != nullptr;
        if (old) oldHome_ = old;
        setenv("HOME", dir_.Path().c_str(), 1);
        InstallWalletAccessors();
        ResetGlobalWalletStore();
    }
    ~ArcotHome() {
        ResetGlobalWalletStore();
        if (hadHome_)
            setenv("HOME", oldHome_.c_str(), 1);
        else
            unsetenv("HOME");
    }
    std::string Path() const { return dir_.Path().string(); }

private:
    tarv::testing::TempDir dir_;
    std::string oldHome_;
    bool hadHome_ = false;
};

} // namespace roamingtest
