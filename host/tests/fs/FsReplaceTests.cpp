// Files opened to be written from scratch (write and create, without read): the path keeps its
// old content, whole, until the close replaces it; a failed or abandoned write leaves it as it
// was; files opened with read as well are written in place.
#include "PdfTestSupport.h"

#include "fs/FileSystem.h"

#include "WriterFaults.h"
#include <TarvFileHFT.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>

using namespace tarv::testing::pdf;
namespace F = TarvFiles;
namespace hfs = tarv::host::fs;

namespace {

constexpr int32_t kReplace = kTarvFileWrite | kTarvFileCreate;

class FsReplace : public HostTest {
protected:
    void TearDown() override {
        frame.reset();
        EXPECT_EQ(hfs::LiveFiles(), 0u);
    }
    // Opens path in mode; the code, and the file in *f.
    int32_t Open(const std::string& path, int32_t mode, TarvFile* f) {
        TarvPath p = hfs::NewPath(nullptr, path);
        int32_t rc = Entry<F::OpenProc>("TarvSupport", F::kOpen)(nullptr, p, mode, f);
        hfs::ReleasePath(p);
        return rc;
    }
    static int32_t Write(TarvFile f, const std::string& bytes) {
        return Entry<F::WriteProc>("TarvSupport", F::kWrite)(f, bytes.data(),
                                                             static_cast<int32_t>(bytes.size()));
    }
    static int32_t Close(TarvFile f) { return Entry<F::CloseProc>("TarvSupport", F::kClose)(f); }
    static void SetLength(TarvFile f, int32_t n) {
        Entry<F::SetLengthProc>("TarvSupport", F::kSetLength)(f, n);
    }
    // The names in the test's folder.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(tmp.Path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    TempDir tmp;
};

TEST_F(FsReplace, TheOldContentStaysWholeUntilTheClose) {
    std::string path = tmp / "user.dat";
    WriteFile(path, "old content");
    chmod(path.c_str(), 0640);
    TarvFile f = nullptr;
    ASSERT_EQ(Open(path, kReplace, &f), 0);
    // As a file written in place: it starts with the old bytes, at position 0.
    EXPECT_EQ(Entry<F::GetLengthProc>("TarvSupport", F::kGetLength)(f), 11);
    Entry<F::SeekProc>("TarvSupport", F::kSeek)(f, 4);
    EXPECT_EQ(Write(f, "CONTENT and more"), 16);
    EXPECT_EQ(ReadFile(path), "old content");
    TarvPath back = Entry<F::FilePathProc>("TarvSupport", F::kFilePath)(f);
    EXPECT_EQ(hfs::PathRec(back).path, path); // the file is named by its path, not the temporary
    hfs::ReleasePath(back);
    // The temporary file is named only where the file system cannot make it without a name.
    const bool named = hfs::FileRec(f).replacing->TempPath().rfind("/proc/self/fd/", 0) != 0;
    EXPECT_EQ(Names().size(), named ? 2u : 1u);
    EXPECT_EQ(Close(f), 0);
    EXPECT_EQ(ReadFile(path), "old CONTENT and more");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the old file's mode
    EXPECT_EQ(Names(), std::vector<std::string>{"user.dat"});

    // Through a link the file it names is replaced, and the link stays.
    std::filesystem::create_directory(tmp.Path() / "real");
    std::string real = tmp / "real/target.dat", link = tmp / "link.dat";
    WriteFile(real, "linked");
    std::filesystem::create_symlink(real, link);
    ASSERT_EQ(Open(link, kReplace, &f), 0);
    SetLength(f, 0);
    EXPECT_EQ(Write(f, "relinked"), 8);
    EXPECT_EQ(Close(f), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(real), "relinked");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path() / "real"), {}), 1);
}

TEST_F(FsReplace, ReadAndWriteModesWriteInPlace) {
    std::string path = tmp / "db";
    for (int32_t mode : {kTarvFileWrite, kTarvFileRead | kTarvFileWrite,
                         kTarvFileRead | kTarvFileWrite | kTarvFileCreate}) {
        WriteFile(path, "0123456789");
        TarvFile f = nullptr;
        ASSERT_EQ(Open(path, mode, &f), 0) << mode;
        EXPECT_EQ(Write(f, "ab"), 2);
        EXPECT_EQ(ReadFile(path), "ab23456789") << mode; // at once
        EXPECT_EQ(Close(f), 0);
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"db"});
}

TEST_F(FsReplace, OpenRefusesWhatItCannotReplace) {
    std::filesystem::create_directory(tmp.Path() / "folder");
    mkfifo((tmp / "pipe").c_str(), 0600);
    const struct {
        const char* name;
        int32_t code;
    } cases[] = {
        {"missing/user.dat", kTarvFileErrNotFound}, // no folder to write into
        {"folder", kTarvFileErrIsFolder},
        {"pipe", kTarvFileErrBadName},
    };
    for (auto& c : cases) {
        TarvFile f = reinterpret_cast<TarvFile>(1);
        EXPECT_EQ(Open(tmp / c.name, kReplace, &f), c.code) << c.name;
        EXPECT_FALSE(f) << c.name;
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "pipe"}));
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Path() / "folder"));
}

// A write that fails spoils the file: the close keeps the old content and answers the code.
TEST_F(FsReplace, AFailedWriteLeavesTheOldContent) {
    std::string path = tmp / "user.dat";
    std::string big(8192, 'n');
    const struct {
        const char* what;
        void (*act)(TarvFile f, const std::string& big);
    } cases[] = {
        {"a short write",
         [](TarvFile f, const std::string& big) { EXPECT_LT(Write(f, big), 8192); }},
        {"a failed write",
         [](TarvFile f, const std::string& big) {
             Entry<F::SeekProc>("TarvSupport", F::kSeek)(f, 4); // at the limit: nothing fits
             Write(f, std::string(4092, 'n'));
             EXPECT_EQ(RaisedBy([&] { Write(f, big); }),
                       static_cast<uint32_t>(kTarvFileErrTooLarge));
         }},
        {"a failed length",
         [](TarvFile f, const std::string&) {
             EXPECT_EQ(RaisedBy([&] { SetLength(f, 8192); }),
                       static_cast<uint32_t>(kTarvFileErrTooLarge));
         }},
    };
    for (auto& c : cases) {
        WriteFile(path, "old!");
        TarvFile f = nullptr;
        ASSERT_EQ(Open(path, kReplace, &f), 0);
        {
            writerfaults::FileSizeLimit limit(4096); // as a full disk
            c.act(f, big);
        }
        EXPECT_EQ(Close(f), kTarvFileErrTooLarge) << c.what;
        EXPECT_EQ(ReadFile(path), "old!") << c.what;
        EXPECT_EQ(Names(), std::vector<std::string>{"user.dat"}) << c.what;
    }
}

// A file its writer never closes, or closes while leaving by an exception (a close guard),
// was abandoned: the path keeps its old content, or stays missing.
TEST_F(FsReplace, AnAbandonedWriteLeavesTheOldContent) {
    std::string kept = tmp / "kept.dat", fresh = tmp / "fresh.dat";
    WriteFile(kept, "old");
    TarvFile f = nullptr, g = nullptr;
    ASSERT_EQ(Open(kept, kReplace, &f), 0);
    SetLength(f, 0);
    Write(f, "half");
    struct CloseGuard {
        TarvFile file;
        ~CloseGuard() { EXPECT_EQ(Close(file), kTarvFileErrWrite); }
    };
    EXPECT_THROW(
        {
            CloseGuard guard{f};
            throw std::runtime_error("the writer failed");
        },
        std::runtime_error);
    EXPECT_EQ(ReadFile(kept), "old");

    ASSERT_EQ(Open(kept, kReplace, &f), 0);
    ASSERT_EQ(Open(fresh, kReplace, &g), 0);
    Write(f, "new");
    Write(g, "new");
    frame.reset();
    tarv::host::Host::Reset(); // the program ends with the files open
    frame.emplace();
    EXPECT_EQ(ReadFile(kept), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"kept.dat"});
}

// A file opened, written and closed while an earlier exception unwinds (a destructor that
// saves) is no abandoned write: it replaces its path.
TEST_F(FsReplace, AWriteMadeWholeDuringAnUnwindingReplacesItsPath) {
    std::string path = tmp / "saved.dat";
    WriteFile(path, "old");
    auto save = [&] {
        TarvFile f = nullptr;
        ASSERT_EQ(Open(path, kReplace, &f), 0);
        SetLength(f, 0);
        Write(f, "saved");
        EXPECT_EQ(Close(f), 0);
    };
    struct OnExit {
        std::function<void()> run;
        ~OnExit() { run(); }
    };
    EXPECT_THROW(
        {
            OnExit exit{save};
            throw std::runtime_error("an unrelated failure");
        },
        std::runtime_error);
    EXPECT_EQ(ReadFile(path), "saved");
    EXPECT_EQ(Names(), std::vector<std::string>{"saved.dat"});
}

// The replace itself can fail at the close: the caller believes its write done, so the close
// raises, with the file closed and the path as it was.
TEST_F(FsReplace, AReplaceThatFailsAtTheCloseRaises) {
    std::string path = tmp / "later";
    TarvFile f = nullptr;
    ASSERT_EQ(Open(path, kReplace, &f), 0);
    Write(f, "bytes");
    std::filesystem::create_directory(path); // something else took the name meanwhile
    std::filesystem::create_directory(tmp.Path() / "later" / "inside");
    EXPECT_EQ(RaisedBy([&] { Close(f); }), static_cast<uint32_t>(kTarvFileErrIsFolder));
    EXPECT_EQ(hfs::LiveFiles(), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(tmp.Path() / "later" / "inside"));
    EXPECT_EQ(Names(), std::vector<std::string>{"later"});
}

} // namespace

namespace {

// The short-write switch: the entry writes half and answers that count, without raising; the
// caller sees the short count.
TEST_F(FsReplace, TheShortWriteSwitchWritesHalfAndSaysSo) {
    std::string path = tmp / "half.dat";
    TarvFile f = nullptr;
    ASSERT_EQ(Open(path, kTarvFileRead | kTarvFileWrite | kTarvFileCreate, &f), 0);
    tarv::host::Host::Get().ShortenWrites(true);
    EXPECT_EQ(Write(f, "abcdefgh"), 4);
    tarv::host::Host::Get().ShortenWrites(false);
    EXPECT_EQ(Write(f, "XY"), 2);
    EXPECT_EQ(Close(f), 0);
    EXPECT_EQ(ReadFile(path), "abcdXY");
}

} // namespace
