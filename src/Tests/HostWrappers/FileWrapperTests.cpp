// The host file wrapper: whole-file reads and writes, copying, seeking and the file errors.
#include "CHxFile.h"
#include "FileTestSupport.h"
#include "HostTestRecords.h"

#include <memory>
#include <string>

namespace {

using tarv::host::Host;

class FileWrapper : public filetest::FileTest {
protected:
    // The count runs on and is not reset here, so tests save it first and compare it with a later
    // value.
    static uint64_t Calls(unsigned entry) { return Host::Get().CallCount("TarvSupport", entry); }
};

// Gives the code of the file error that body throws, or 0 if it throws nothing. An exception of an
// unrelated type passes through and fails the calling test.
uint32_t FileErrorCode(const std::function<void()>& body) {
    try {
        body();
    } catch (const asfileraise_error& e) {
        return e.Code();
    }
    return 0;
}

TEST_F(FileWrapper, ReadAllKeepsToTheLimitAndClosesTheFile) {
    WriteLocal("empty", "");
    WriteLocal("eight", "12345678");
    CHxFile f;
    EXPECT_EQ(f.ReadAll(PathOf("empty"), 8).Size(), 0u);
    // The limit is inclusive: eight bytes pass with a limit of 8, while a limit of 7 raises error
    // 25 below.
    HxUtil::CMemBlob all = f.ReadAll(PathOf("eight"), 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(all.Data()), all.Size()), "12345678");
    uint64_t reads = Calls(TarvFiles::kRead);
    EXPECT_EQ(FileErrorCode([&] { f.ReadAll(PathOf("eight"), 7); }), 25u);
    // An unchanged count shows that the size is checked before the first read, not after part of
    // the file is in memory.
    EXPECT_EQ(Calls(TarvFiles::kRead), reads);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(tarv::host::fs::LiveFiles(), 0u);
}

TEST_F(FileWrapper, HostRaisesInTheMiddleLeaveNoFileOpen) {
    WriteLocal("data", "abc");
    CHxFile f;
    Host::Get().FailEntry("TarvSupport", TarvFiles::kRead, kTarvFileErrGeneral);
    // The limit of 100 is far above the three bytes, so only the injected read failure can raise
    // here.
    EXPECT_THROW(f.ReadAll(PathOf("data"), 100), asraise_error);
    EXPECT_FALSE(f.IsOpen());
    Host::Get().FailEntry("TarvSupport", TarvFiles::kWrite, kTarvFileErrDiskFull);
    HxUtil::CMemBlob bytes("xyz", 3);
    EXPECT_THROW(f.WriteAll(PathOf("data"), bytes), asraise_error);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(tarv::host::fs::LiveFiles(), 0u);
    // A raise leaves by way of an exception, so the depth returns to 0 only if the host's frames
    // are unwound on that path too.
    EXPECT_EQ(Host::Get().FrameDepth(), 0u);
}

TEST_F(FileWrapper, WriteAllReplacesTheWholeContent) {
    WriteLocal("f", "old and longer content");
    CHxFile f;
    HxUtil::CMemBlob none;
    // An empty blob still truncates the existing file; the result is the number of bytes written,
    // here 0.
    EXPECT_EQ(f.WriteAll(PathOf("f"), none), 0);
    EXPECT_EQ(ReadLocal("f"), "");
    HxUtil::CMemBlob bytes("new", 3);
    EXPECT_EQ(f.WriteAll(PathOf("made"), bytes), 3);
    EXPECT_EQ(ReadLocal("made"), "new");
    // A file system that is not on disk gets nothing.
    CHxPathName embedded;
    embedded.Attach(nullptr, tarv::host::fs::EmbeddedFileSys());
    embedded.SetFromString(Local("embedded").c_str(), true);
    EXPECT_FALSE(embedded.IsOnDiskFileSystem());
    EXPECT_EQ(f.WriteAll(embedded, bytes), 0);
    EXPECT_EQ(ReadLocal("embedded"), "");
}

TEST_F(FileWrapper, CopyReadsInBlocksAndTruncatesTheDestination) {
    for (int size : {1000, 1024}) {
        WriteLocal("src", std::string(static_cast<size_t>(size), 'a'));
        // 3000 bytes are more than either source has, so a destination that was not truncated
        // would keep a tail of b's.
        WriteLocal("dst", std::string(3000, 'b'));
        CHxFile src, dst;
        src.Open(PathOf("src"), kTarvFileRead);
        dst.Open(PathOf("dst"), kTarvFileRead | kTarvFileWrite);
        uint64_t reads = Calls(TarvFiles::kRead);
        EXPECT_TRUE(src.CopyContentsTo(dst));
        // The counts depend on the block size and on how the loop notices the end of the file, so
        // a change to either shows here even when the copied bytes are right.
        EXPECT_EQ(Calls(TarvFiles::kRead) - reads, size == 1000 ? 2u : 3u);
        src.Close();
        dst.Close();
        EXPECT_EQ(ReadLocal("dst"), std::string(static_cast<size_t>(size), 'a'));
    }
}

TEST_F(FileWrapper, SeekBeyondTheEndNamesTheFile) {
    WriteLocal("short", "12");
    CHxFile f;
    f.Open(PathOf("short"), kTarvFileRead);
    try {
        f.Seek(10);
        FAIL() << "no error";
    } catch (const asfileraise_error& e) {
        EXPECT_EQ(e.Code(), 9u);
        EXPECT_TRUE(e.Path() == PathOf("short"));
        // The caller owns the clone, and it must still match the error it came from.
        std::unique_ptr<HxUtil::ChainedException> copy(e.Clone());
        EXPECT_TRUE(e.Matches(copy.get()));
    }
    f.Close();
    uint64_t closes = Calls(TarvFiles::kClose);
    f.Close();
    // Closing a file that is already closed makes no host call.
    EXPECT_EQ(Calls(TarvFiles::kClose), closes);
    EXPECT_EQ(FileErrorCode([&] { f.Open(PathOf("missing"), kTarvFileRead); }),
              static_cast<uint32_t>(kTarvFileErrNotFound));
}

} // namespace
