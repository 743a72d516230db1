// Login tests: a booted host, the two SOAP contexts of a session, the roaming test peer, and
// exchanges and mechanisms to drive against it.
#pragma once
#include "RCSoapTestSupport.h"

#include <HxAuth/Mechanisms.h>
#include <HxAuth/SASL.h>
#include <QvkHandler/Transports.h>
#include <RC/Enroll.h>
#include <RC/RCSASLExchange.h>
#include <RC/XmlCut.h>

#include <Peers.h>

#include <fstream>
#include <functional>

namespace authtest {

using namespace rctest;

// A mechanism whose answers a test sets.
class ScriptedMechanism : public HxUtil::CBase, public HxAuth::ISASLMechanism {
public:
    ScriptedMechanism(const char* id, bool needsChallenge = true, int32_t silent = 0, bool xml = false,
                      int* deleted = nullptr)
        : id_(id), needsChallenge_(needsChallenge), silent_(silent), xml_(xml), deleted_(deleted) {}
    ~ScriptedMechanism() override {
        if (deleted_) ++*deleted_;
    }
    const char* GetID() const override { return id_.c_str(); }
    bool NeedsChallenge(const HxAuth::SASLExchange&) override { return needsChallenge_; }
    int32_t CanAuthenticateSilently(HxAuth::SASLExchange&) override { return silent_; }
    void AuthenticateSilently(HxAuth::SASLExchange& x) override {
        ++silentRuns;
        if (silentStep) silentStep(x);
    }
    bool IsXmlPayload() const override { return xml_; }
    bool CreateSteps(HxAuth::SASLExchange&, HxUtil::Workflow&) override {
        ++stepsCreated;
        return true;
    }
    void Respond(HxAuth::SASLExchange&, const HxUtil::IConstText&) override { ++responded; }

    std::function<void(HxAuth::SASLExchange&)> silentStep;
    int silentRuns = 0, stepsCreated = 0, responded = 0;

private:
    std::string id_;
    bool needsChallenge_;
    int32_t silent_;
    bool xml_;
    int* deleted_;
};

// An exchange whose answers a test scripts; it keeps the requests it was given.
class ScriptedExchange : public HxAuth::SASLExchange {
public:
    explicit ScriptedExchange(const HxUtil::CCab& cab = HxUtil::CCab()) : SASLExchange(cab) {}
    SASLExchange* CreateExchange(const HxUtil::CCab& cab, const RC::RCString&) override {
        return new ScriptedExchange(cab);
    }
    void DoStep(const HxAuth::SASLStepRequest& request, HxAuth::SASLStepResult& result) override {
        requests.push_back(request);
        if (failNext) {
            failNext = false;
            throw HxUtil::SimpleException(0x3000010b, "test", __LINE__);
        }
        if (!answers.empty()) {
            result = answers.front();
            if (answers.size() > 1) answers.erase(answers.begin());
        }
    }
    void DoAbort() override { ++aborts; }
    void DoReset() override { ++resets; }

    static HxAuth::SASLStepResult Answer(HxAuth::SASLStatus status, std::vector<std::string> names = {},
                                         const std::string& challenge = "") {
        HxAuth::SASLStepResult r;
        r.status = status;
        for (auto& n : names) r.mechanisms.emplace_back(n.c_str());
        r.challenge = HxUtil::CMemBlob(challenge.data(), static_cast<uint32_t>(challenge.size()));
        return r;
    }
    std::string Names(size_t i) const {
        std::string out;
        for (auto& n : requests.at(i).mechanisms) out += (out.empty() ? "" : " ") + std::string(n.c_str());
        return out;
    }

    std::vector<HxAuth::SASLStepRequest> requests;
    std::vector<HxAuth::SASLStepResult> answers;
    bool failNext = false;
    int aborts = 0, resets = 0;
};

inline void RecordOther(HxUtil::CCab& cab) {
    HxAuth::RecordPrincipal(cab, "Tqrv-QnA", HxUtil::CText("earlier/Org"));
}

class LoginPeerTest : public rctest::PeerTest {
protected:
    std::unique_ptr<RC::RCSASLExchange> Exchange(const HxUtil::CCab& cab = HxUtil::CCab()) {
        return std::make_unique<RC::RCSASLExchange>(main, ctx, RC::RCString(Url()), cab);
    }
    // A security token as a server's answer carried it, its assertion's bytes kept.
    RC::SecurityToken ReadToken(const std::string& xml) {
        HxUtil::CMemBlob bytes(xml.data(), static_cast<uint32_t>(xml.size()));
        RC::ReadingFrom reading(ctx, bytes);
        tqrv__SecurityTokenType* generated = RC::SoapNew(ctx, soap_new_tqrv__SecurityTokenType);
        RC::ParseSoapXml(ctx, bytes, "tqrv:SecurityToken", generated);
        return RC::SecurityToken(ctx, generated);
    }
    // The value of "key" in a logged request line ("" when absent).
    static std::string Field(const std::string& line, const std::string& key) {
        size_t at = line.find("\"" + key + "\": ");
        if (at == std::string::npos) return "";
        at += key.size() + 4;
        if (line.compare(at, 4, "null") == 0) return "null";
        if (line[at] != '"') return line.substr(at, line.find_first_of(",}", at) - at);
        return line.substr(at + 1, line.find('"', at + 1) - at - 1);
    }

};

inline HxUtil::CMemBlob Bytes(const std::string& s) {
    return HxUtil::CMemBlob(s.data(), static_cast<uint32_t>(s.size()));
}

} // namespace authtest
