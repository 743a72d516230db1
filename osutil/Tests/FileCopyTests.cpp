// Copying between files: from an offset to a position inside the kernel, the fallbacks where
// the kernel does not copy, and WriteCopy's ways (shared blocks, kernel, buffer, memory), each
// leaving the bytes exact and the target positioned after them.  TMPDIR chooses the file
// system the files are made on (one that shares blocks, such as XFS or Btrfs, takes the first
// way).
#include "osutil/FileCopy.h"

#include "FolderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using osutil::CopyWay;
using osutiltest::Read;
using osutiltest::TempFolder;

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 7 + i / 251);
    return s;
}

// A file of the folder with bytes, opened for reading and writing.
int Make(const TempFolder& dir, const std::string& name, const std::string& bytes) {
    std::ofstream(dir.path + "/" + name, std::ios::binary) << bytes;
    return open((dir.path + "/" + name).c_str(), O_RDWR | O_CLOEXEC);
}

TEST(FileCopy, CopiesFromAnOffsetToThePosition) {
    TempFolder dir;
    const std::string src = Pattern(300000);
    int from = Make(dir, "from", src), to = Make(dir, "to", "head:");
    ASSERT_EQ(lseek(to, 0, SEEK_END), 5);
    EXPECT_EQ(osutil::CopyInKernel(from, 1000, 4096, to), 4096u);
    EXPECT_EQ(Read(dir.path + "/to"), "head:" + src.substr(1000, 4096));
    EXPECT_EQ(lseek(from, 0, SEEK_CUR), 0); // the source's own position is left alone
    // Asked for more than there is: up to the end.
    EXPECT_EQ(osutil::CopyInKernel(from, 299000, 5000, to), 1000u);
    ASSERT_EQ(osutil::CopyToEnd(from, 7, to), 0);
    EXPECT_EQ(Read(dir.path + "/to"),
              "head:" + src.substr(1000, 4096) + src.substr(299000) + src.substr(7));
    close(from);
    close(to);
}

// Where the kernel does not copy (here into a pipe), CopyToEnd writes through a buffer and
// CopyInKernel answers what it did, so that its caller writes the rest.
TEST(FileCopy, FallsBackWhereTheKernelDoesNotCopy) {
    TempFolder dir;
    const std::string src = Pattern(3000);
    int from = Make(dir, "from", src);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    EXPECT_EQ(osutil::CopyInKernel(from, 0, 100, pipe[1]), 0u);
    ASSERT_EQ(osutil::CopyToEnd(from, 1000, pipe[1]), 0);
    close(pipe[1]);
    std::string got(4000, '\0');
    ssize_t n = read(pipe[0], got.data(), got.size());
    ASSERT_EQ(n, 2000);
    EXPECT_EQ(got.substr(0, 2000), src.substr(1000));
    close(pipe[0]);

    int readOnly = open((dir.path + "/from").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(osutil::CopyToEnd(from, 0, readOnly), EBADF); // the write's failure is the answer
    EXPECT_EQ(osutil::CopyToEnd(-1, 0, readOnly), EBADF);
    close(readOnly);
    close(from);
}

TEST(FileCopy, WriteCopyTakesTheCheapestWayAndLeavesThePositionAfterTheBytes) {
    // More than one step of a copy inside the kernel (32 MiB).
    const std::string src = Pattern((33 << 20) + 123);
    struct Case {
        const char* name;
        std::string head;  // what the target holds before
        size_t offset, n;  // the bytes: src.substr(offset, n)
        bool withFile;     // from is the file, else -1
        size_t fileLength; // the file is cut to this length first (npos: whole)
        std::vector<CopyWay> ways;
    };
    const size_t whole = std::string::npos;
    const std::vector<Case> cases = {
        {"the whole file into an empty one",
         "",
         0,
         src.size(),
         true,
         whole,
         {CopyWay::kShared, CopyWay::kInKernel}},
        {"the start of the file", "", 0, 1 << 20, true, whole, {CopyWay::kInKernel}},
        {"from an offset, after a head", "head:", 4097, 1 << 20, true, whole, {CopyWay::kInKernel}},
        {"the whole file after a head", "head:", 0, src.size(), true, whole, {CopyWay::kInKernel}},
        {"no file: from memory", "", 0, src.size(), false, whole, {CopyWay::kFromMemory}},
        {"a file cut shorter: the rest from memory",
         "",
         0,
         src.size(),
         true,
         2 << 20,
         {CopyWay::kInKernel}},
        {"a file cut to nothing", "", 0, 5000, true, 0, {CopyWay::kFromMemory}},
        {"nothing at all", "x", 0, 0, true, whole, {CopyWay::kFromMemory}},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const int from = Make(dir, "from", src), to = Make(dir, "to", c.head);
        if (c.fileLength != whole) {
            ASSERT_EQ(ftruncate(from, static_cast<off_t>(c.fileLength)), 0);
        }
        ASSERT_EQ(lseek(to, 0, SEEK_END), static_cast<off_t>(c.head.size()));
        const std::string bytes = src.substr(c.offset, c.n);
        CopyWay way{};
        std::vector<size_t> heard;
        ASSERT_EQ(osutil::WriteCopy(to, bytes, c.withFile ? from : -1, static_cast<off_t>(c.offset),
                                    &way, [&](size_t n) { heard.push_back(n); }),
                  0)
            << c.name;
        EXPECT_NE(std::find(c.ways.begin(), c.ways.end(), way), c.ways.end()) << c.name;
        // Told in increasing steps, up to what the file gave.
        const size_t inFile = c.fileLength == whole ? src.size() : c.fileLength;
        const size_t given =
            c.withFile ? std::min(c.n, inFile > c.offset ? inFile - c.offset : 0) : 0;
        EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()) &&
                    std::adjacent_find(heard.begin(), heard.end()) == heard.end())
            << c.name;
        EXPECT_EQ(heard.empty() ? 0 : heard.back(), given) << c.name;
        if (way == CopyWay::kInKernel && given > (32u << 20)) {
            EXPECT_GT(heard.size(), 1u) << c.name;
        }
        // Written on at the position the copy left: right after the bytes.
        ASSERT_EQ(osutil::WriteAll(to, ":tail"), 0);
        EXPECT_TRUE(Read(dir.path + "/to") == c.head + bytes + ":tail") << c.name;
        // Changing the copy leaves the file it came from (blocks shared or not).
        ASSERT_EQ(osutil::WriteAllAt(to, "changed", 0), 0);
        EXPECT_TRUE(Read(dir.path + "/from") ==
                    (c.fileLength == whole ? src : src.substr(0, c.fileLength)))
            << c.name;
        close(from);
        close(to);
    }
}

TEST(FileCopy, WriteCopyBuffersWhereTheKernelDoesNotCopyAndAnswersAFailedWrite) {
    TempFolder dir;
    const std::string src = Pattern(200000);
    int from = Make(dir, "from", src);
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(pipe[1], F_SETPIPE_SZ, 1 << 20), 1 << 20);
    CopyWay way{};
    ASSERT_EQ(osutil::WriteCopy(pipe[1], std::string_view(src).substr(100), from, 100, &way), 0);
    EXPECT_EQ(way, CopyWay::kBuffered);
    close(pipe[1]);
    std::string got(src.size(), '\0');
    size_t n = 0;
    for (ssize_t r; (r = read(pipe[0], got.data() + n, got.size() - n)) > 0;)
        n += static_cast<size_t>(r);
    EXPECT_EQ(n, src.size() - 100);
    EXPECT_TRUE(got.substr(0, n) == src.substr(100));
    close(pipe[0]);

    int readOnly = open((dir.path + "/from").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(osutil::WriteCopy(readOnly, src, from, 0), EBADF);
    EXPECT_EQ(osutil::WriteCopy(readOnly, src, -1, 0), EBADF);
    EXPECT_EQ(osutil::WriteAllAt(readOnly, "x", 0), EBADF);
    close(readOnly);
    close(from);
}

} // namespace
