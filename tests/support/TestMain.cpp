// The main of every unit-test program.  Under CTest each case already runs with a fresh
// profile (TARVIX_HOME, see with-profile.sh).  A program run by hand, without TARVIX_HOME,
// would read and change the user's own profile instead: it gets a temporary folder of its
// own, with a fresh profile in it for each case, and the folder is removed when it ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The program's folder; only the process that made it removes it (a death test's child
// that ends by exit() leaves it alone).
struct ProfileFolder {
    fs::path root;
    pid_t owner = 0;
};
ProfileFolder gFolder;

void RemoveProfileFolder() {
    if (gFolder.root.empty() || getpid() != gFolder.owner) return;
    std::error_code ec;
    fs::remove_all(gFolder.root, ec);
    gFolder.root.clear();
}

bool MakeProfileFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarv-unit-XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        std::fprintf(stderr, "cannot make a temporary profile folder in %s: %s\n",
                     tmp && *tmp ? tmp : "/tmp", std::strerror(errno));
        return false;
    }
    gFolder = {tmpl, getpid()};
    std::atexit(RemoveProfileFolder);
    return true;
}

// Each case gets an empty profile of its own, removed after it.
class FreshProfilePerCase : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        current_ = gFolder.root / ("case-" + std::to_string(++cases_));
        std::error_code ec;
        fs::create_directory(current_, ec);
        if (ec) {
            std::fprintf(stderr, "cannot make the profile %s: %s\n", current_.c_str(),
                         ec.message().c_str());
            std::abort();
        }
        setenv("TARVIX_HOME", current_.c_str(), 1);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        // Between cases (a suite's set-up and tear-down) the program's folder is the profile.
        setenv("TARVIX_HOME", gFolder.root.c_str(), 1);
        std::error_code ec;
        fs::remove_all(current_, ec);
    }

    fs::path current_;
    unsigned cases_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    const char* home = std::getenv("TARVIX_HOME");
    if (!home || !*home) {
        if (!MakeProfileFolder()) return 2;
        setenv("TARVIX_HOME", gFolder.root.c_str(), 1);
        ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProfilePerCase);
    }
    const int rc = RUN_ALL_TESTS();
    RemoveProfileFolder();
    return rc;
}
