// Tests against the roaming test peer's signing-server mode: keys made by make_keys.sh, the
// peer on 127.0.0.1, logins with PLAIN, and readers of the peer's request log.
#pragma once
#include "Auth/AuthTestSupport.h"

#include <HxAuth/Mechanisms.h>
#include <RC/Enroll.h>
#include <RC/RCSASLExchange.h>
#include <RC/XmlCut.h>

#include <fstream>

namespace servertest {

using namespace rctest;
using authtest::Bytes;

class ServerTest : public authtest::LoginPeerTest {
protected:
    void PreparePeerFolder() override { Sh("sh " RCSOAP_SUPPORT "/make_keys.sh " + dir.path()); }
    // What the peer serves on demand (its demand.json); a new file restarts its counts.
    void Demand(const std::string& json) {
        std::ofstream(dir / "demand.json.tmp") << json;
        std::filesystem::rename(dir / "demand.json.tmp", dir / "demand.json");
    }
    std::string Password() {
        std::string line = testtools::ReadFile(dir / "users");
        return line.substr(line.find(' ') + 1, line.find('\n') - line.find(' ') - 1);
    }
    // The security token of a PLAIN login as alice.
    RC::SecurityToken Login() {
        HxAuth::PlainAuthMechanism plain;
        auto exchange = Exchange();
        exchange->SetMechanism(&plain);
        std::string message = std::string("\0alice\0", 7) + Password();
        EXPECT_EQ(exchange->SendStep(Blob(message)), HxAuth::OK);
        if (!exchange->IsComplete()) throw std::runtime_error("no login");
        return ReadToken(Str(exchange->CurrentStep()->token));
    }
    using PeerTest::Requests;
    // The logged requests of one element.
    std::vector<std::string> Requests(const std::string& element) {
        std::vector<std::string> out;
        for (const std::string& line : Requests())
            if (line.find("\"element\": \"" + element + "\"") != std::string::npos) out.push_back(line);
        return out;
    }
    // The value of "key" in a logged line, as its JSON text ("" when absent).
    static std::string Json(const std::string& line, const std::string& key) {
        size_t at = line.find("\"" + key + "\": ");
        if (at == std::string::npos) return "";
        at += key.size() + 4;
        size_t end = at;
        int depth = 0;
        bool quoted = false;
        for (; end < line.size(); ++end) {
            char c = line[end];
            if (quoted) {
                if (c == '\\') ++end;
                else if (c == '"') quoted = false;
                if (!quoted && depth == 0) return line.substr(at, end + 1 - at);
                continue;
            }
            if (c == '"') quoted = true;
            else if (c == '[' || c == '{') ++depth;
            else if (c == ']' || c == '}') {
                if (depth == 0) break;
                if (--depth == 0) return line.substr(at, end + 1 - at);
            } else if (c == ',' && depth == 0) break;
        }
        return line.substr(at, end - at);
    }
    std::string Path(const std::string& name) const { return dir / name; }
};

// A copy of what operation raised, or null.
template <class F> std::unique_ptr<HxUtil::ChainedException> Failure(F operation) {
    try {
        operation();
    } catch (const HxUtil::ChainedException& e) {
        return std::unique_ptr<HxUtil::ChainedException>(e.Clone());
    }
    return nullptr;
}

// The first link of a chain of the given type, or null.
template <class T> const T* Find(const HxUtil::ChainedException& e) {
    for (const HxUtil::ChainedException& link : e)
        if (auto* found = dynamic_cast<const T*>(&link)) return found;
    return nullptr;
}

// The codes of the SimpleException links of a chain, outermost first.
inline std::vector<uint32_t> Codes(const HxUtil::ChainedException& e) {
    std::vector<uint32_t> codes;
    for (const HxUtil::ChainedException& link : e)
        if (auto* simple = dynamic_cast<const HxUtil::SimpleException*>(&link)) codes.push_back(simple->Code());
    return codes;
}

} // namespace servertest
