// Helpers of the document-layer and file tests: fixtures, temporary folders, external checkers
// and calls of host entries inside a frame.
#pragma once
#include "TestFiles.h"
#include "core/Host.h"

#include <TarvBase.h>
#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>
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

using tarv::testing::ReadFile;
using tarv::testing::RunResult;
using tarv::testing::Shell;
using tarv::testing::TempDir;
using tarv::testing::WriteFile;

inline std::filesystem::path DataDir() {
    return std::filesystem::path(TARV_SOURCE_ROOT) / "host/tests/testdata";
}

inline std::shared_ptr<const std::string> Fixture(const char* name) {
    return std::make_shared<const std::string>(ReadFile(DataDir() / name));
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
    // A host path of a disk path, and its release.
    TarvPath PathOf(const std::string& p) {
        return Entry<TarvFiles::MakePathProc>("TarvSupport", TarvFiles::kMakePath)(
            nullptr, Atom("Cstring"), p.c_str(), nullptr);
    }
    void ReleasePath(TarvPath p) {
        Entry<TarvFiles::ReleasePathProc>("TarvSupport", TarvFiles::kReleasePath)(nullptr, p);
    }
    // The PD document of the file at p, opened through the page layer.
    TarvPDDoc OpenPD(const std::string& p) {
        TarvPath path = PathOf(p);
        TarvPDDoc pd = Entry<TarvPDModel::OpenDocProc>("PDModel", TarvPDModel::kOpenDoc)(
            path, nullptr, nullptr, 0);
        ReleasePath(path);
        return pd;
    }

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
