// Test support: a booted host, a PKI context with its utility SOAP context, and XML helpers.
#pragma once
#include <HxPKI/Context.h>
#include <HxPKI/Library.h>
#include <HxUtil/MemBlob.h>
#include <RC/SoapContext.h>
#include <RC/SoapErrors.h>

#include <Jq_PrefsImpl.h>
#include <TestHost.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace rctest {

// The texts of a roaming exception's message.
inline std::string MessageOf(const RC::SoapException& e) {
    // The converted text is copied into a std::string, so the result stays valid after the
    // exception is gone.
    return std::string(HxUtil::ToString(e.GetMessage()).c_str());
}

// Fixture that gives each test its own host, library and PKI context. The SOAP context ctx comes
// from pki and is a raw pointer that the fixture does not free, so no test should use it once
// TearDown has reset pki.
class SoapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the host comes first, then the library, then the PKI context, and
        // only then a SOAP context taken from it. A derived fixture must run this before its own
        // setup.
        tarv::testing::BootHost();
        HxPKI::Initialize();
        pki = std::make_unique<HxPKI::Context>();
        ctx = RC::GetSoapContext(*pki, "utility_SOAP", 0);
    }
    void TearDown() override {
        // The context is destroyed while the library is still initialised, the reverse of the
        // order in SetUp.
        pki.reset();
        HxPKI::Terminate();
        // The settings layer's cached cabinet is this host's: the next test's host has its own.
        try {
            // Whatever this throws is swallowed, because an exception leaving TearDown would be
            // reported as a failure of a test that had already passed.
            Jq_PrefsTerm();
        } catch (...) {
        }
    }

    // Serialises value through ctx under the qualified element name, for example
    // "tqrv:SignRequest". The bytes are copied out by length, so the string does not depend on a
    // terminator.
    template <class T> std::string Write(T* value, const char* name) {
        HxUtil::CMemBlob xml = RC::WriteSoapXml(ctx, value, name);
        return std::string(reinterpret_cast<const char*>(xml.Data()), xml.Size());
    }
    // Parses xml into *value, with name as the expected root element. It is the counterpart of
    // Write on the same context.
    template <class T> void Read(const std::string& xml, const char* name, T* value) {
        HxUtil::CMemBlob bytes(xml.data(), static_cast<uint32_t>(xml.size()));
        try {
            RC::ParseSoapXml(ctx, bytes, name, value);
        } catch (const RC::SoapException& e) {
            // The rethrow puts the whole input next to the parser's message. It also changes the
            // type, so EXPECT_SOAP_ERROR around a Read would not catch the failure.
            throw std::runtime_error("cannot read " + xml + ": " + MessageOf(e));
        }
    }

    std::unique_ptr<HxPKI::Context> pki;
    soap* ctx = nullptr;
};

// A literal argument becomes a std::string first and so ends at its first zero byte. Data that
// contains zeros has to be passed as a std::string built with a length.
inline HxUtil::CMemBlob Blob(const std::string& s) {
    return HxUtil::CMemBlob(s.data(), static_cast<uint32_t>(s.size()));
}
// Copies by size, so zero bytes inside the block are kept.
inline std::string Str(const HxUtil::IConstMem& b) {
    return std::string(reinterpret_cast<const char*>(b.Data()), b.Size());
}


// Passes only when the statement throws a SoapException of kind 2 whose whole message equals text.
// An exception of another type leaves the macro and fails the test by itself. For another kind,
// write the try block by hand, as RecordTests does for kind 7. Commas in the statement must stand
// inside parentheses, or the preprocessor splits the argument there.
#define EXPECT_SOAP_ERROR(statement, text)                                                  \
    do {                                                                                    \
        try {                                                                               \
            statement;                                                                      \
            ADD_FAILURE() << "no SoapException";                                            \
        } catch (const RC::SoapException& e) {                                              \
            EXPECT_EQ(e.GetKind(), 2);                                                      \
            EXPECT_EQ(rctest::MessageOf(e), text);                                          \
        }                                                                                   \
    } while (0)

// The expected code is cast to uint32_t so that a plain literal or a signed constant compares with
// Code() without a signedness mismatch.
#define EXPECT_SIMPLE(statement, code)                                                      \
    do {                                                                                    \
        try {                                                                               \
            statement;                                                                      \
            ADD_FAILURE() << "no SimpleException";                                          \
        } catch (const HxUtil::SimpleException& e) {                                        \
            EXPECT_EQ(e.Code(), static_cast<uint32_t>(code));                               \
        }                                                                                   \
    } while (0)

} // namespace rctest

#include <ToolOutput.h>
#include <Peers.h>
#include <QvkHandler/Transports.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace rctest {

// One check: an XPath and the text it must give. The rows in SignTests also use "!absent" for a
// node that must be missing and "b64:" followed by hex for binary content. A path and its text
// share one tab-separated line, so neither may contain a tab or a newline.
struct XPathRow {
    std::string path;
    std::string expected;
};

// lxml's verdict on xml against the rows; empty when every row holds.
inline std::string JudgeXml(const std::string& xml, const std::vector<XPathRow>& rows) {
    // mkstemp writes the final name into this array, so it has to be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/rcsoap-xpath-XXXXXX";
    int fd = mkstemp(path);
    std::string table;
    for (const XPathRow& r : rows) table += r.path + "\t" + r.expected + "\n";
    // Each early or failed outcome returns some text, since callers compare the verdict with ""
    // and an empty string would count as a pass.
    if (write(fd, table.data(), table.size()) != static_cast<ssize_t>(table.size())) return "write";
    close(fd);
    std::string verdict;
    try {
        // The table travels by file and xml is handed to RunTool. The script's output is
        // redirected into a second file because a throwing RunTool returns nothing to read.
        testtools::RunTool(std::string("/usr/bin/python3 " RCSOAP_SUPPORT "/xpath_check.py ") + path +
                               " > " + path + ".out 2>&1",
                           xml);
    } catch (const std::exception&) {
        verdict = testtools::ReadFile(std::string(path) + ".out");
        // A script that dies without printing must not look like a pass, so an empty output is
        // replaced by a fixed text.
        if (verdict.empty()) verdict = "xpath_check failed";
    }
    std::filesystem::remove(path);
    std::filesystem::remove(std::string(path) + ".out");
    return verdict;
}

// Writes two digits per byte, high half first, so leading zeros stay: the bytes 1, 2, 3 give
// "010203".
inline std::string Hex(const HxUtil::IConstMem& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint32_t i = 0; i < b.Size(); ++i) {
        s += digits[b.Data()[i] >> 4];
        s += digits[b.Data()[i] & 15];
    }
    return s;
}

// Nothing is encoded here. The argument is already hex and only gets the prefix used in XPathRow,
// so "0102" becomes "b64:0102".
inline std::string Base64Hex(const std::string& hex) {
    return "b64:" + hex;
}

// A scratch folder removed at the end of the test.
class Scratch {
public:
    Scratch() {
        char tmpl[] = "/tmp/rcsoap-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    // Keep one owner per folder: a copy of this object would delete the same folder when it is
    // destroyed.
    ~Scratch() { std::filesystem::remove_all(path_); }
    // Returns a std::string so that paths can be joined into shell commands with +. The slash
    // binds tighter than the plus, so dir / "a" + " b" appends to the finished path.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Runs a command that needs no input. A failing command shows up as an exception, which the
// signature test relies on.
inline std::string Sh(const std::string& command) {
    return testtools::RunTool(command, "");
}

// name value lines of certinfo.py for a PEM certificate.
inline std::map<std::string, std::string> CertInfo(const std::string& pem) {
    // Extraction splits at white space, so each name and each value must be a single word. A
    // repeated name keeps its last value.
    std::istringstream lines(Sh("/usr/bin/python3 " RCSOAP_SUPPORT "/certinfo.py " + pem));
    std::map<std::string, std::string> out;
    std::string name, value;
    while (lines >> name >> value) out[name] = value;
    return out;
}

// A SOAP test with a "main_SOAP" context over the handler's HTTP transport and the roaming
// test peer (tests/support/roaming/peer.py) on 127.0.0.1, in a folder of its own.
class PeerTest : public SoapTest {
protected:
    void SetUp() override {
        SoapTest::SetUp();
        // Transports are registered once the library is initialised and before any call on main
        // needs one.
        Qvkline::RegisterHTTPTransports();
        main = RC::GetSoapContext(*pki, "main_SOAP", 1);
        // Runs before the peer is started, so an override can leave files that the peer reads at
        // startup. The dir member already exists here, but port is still 0.
        PreparePeerFolder();
        port = tarv::testing::FreePort();
        peer = std::make_unique<tarv::testing::Peer>(
            std::vector<std::string>{"/usr/bin/python3", RCSOAP_SUPPORT "/peer.py", "--dir", dir.path(),
                                     "--nsmap", RCSOAP_NSMAP, "--port", std::to_string(port)},
            dir.path(), port);
    }
    void TearDown() override {
        // The peer is stopped before the host and library go down, and before dir is removed with
        // the fixture.
        peer.reset();
        SoapTest::TearDown();
    }
    // What the folder must hold before the peer starts.
    virtual void PreparePeerFolder() {}
    // A new replies file: the peer starts at its first reply.
    void Replies(const std::string& json) {
        // The temporary stream is flushed and closed at the end of this statement. The rename then
        // puts the complete file in place in one step, so the peer cannot read a half-written one.
        std::ofstream(dir / "replies.json.tmp") << json;
        std::filesystem::rename(dir / "replies.json.tmp", dir / "replies.json");
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/tqrv"; }
    // Reads the log afresh on each call, one line per request in order of arrival. If the file
    // does not exist yet, the result is empty.
    std::vector<std::string> Requests() {
        std::vector<std::string> lines;
        std::ifstream in(dir / "requests.jsonl");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Requests are numbered from 1, so request n belongs to Requests()[n - 1].
    std::string RequestBody(int n) { return testtools::ReadFile(dir / ("request-" + std::to_string(n) + ".xml")); }

    // Declared before peer, so it is destroyed after it and the folder outlasts the process that
    // works in it.
    Scratch dir;
    soap* main = nullptr;
    int port = 0;
    std::unique_ptr<tarv::testing::Peer> peer;
};

} // namespace rctest
