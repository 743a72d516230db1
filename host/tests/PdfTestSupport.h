// Helpers of the document-layer and file tests: fixtures, temporary folders, external checkers
// and calls of host entries inside a frame.
#pragma once
#include "core/Host.h"

#include <TarvBase.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace tarv::testing::pdf {

inline std::filesystem::path DataDir() {
    return std::filesystem::path(__FILE__).parent_path() / "testdata";
}

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::shared_ptr<const std::string> Fixture(const char* name) {
    return std::make_shared<const std::string>(ReadFile(DataDir() / name));
}

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tarv-pdf-test-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

struct RunResult {
    int status;
    std::string out;
};

// Runs a shell command and collects its standard output and error.
inline RunResult Shell(const std::string& cmd) {
    RunResult r{-1, {}};
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Entry n of a host table as a procedure of type F.
template <class F> F Entry(const char* table, unsigned n) {
    return TarvEntry<F>(tarv::host::Host::Get().Find(table)->Hft(), n);
}

// A host frame for the test's own calls: a raise becomes tarv::host::HostRaise.
struct Frame {
    Frame() { tarv::host::Host::Get().PushFrame(nullptr, nullptr); }
    ~Frame() { tarv::host::Host::Get().PopFrame(); }
};

// A fresh host for each test, with a frame of the test's own around its calls.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        tarv::host::Host::Reset();
        frame.emplace();
    }
    TarvAtom Atom(const char* n) { return tarv::host::Host::Get().Atom(n); }

    std::optional<Frame> frame;
};

// The code a call raises, or 0.
template <class F> uint32_t RaisedBy(F&& f) {
    try {
        f();
    } catch (const tarv::host::HostRaise& r) {
        return r.code;
    }
    return 0;
}

} // namespace tarv::testing::pdf
