// The file as a stream of bytes ("TelvorHFT" entries 2 to 4) keeps its position and the length
// it saw with the open file: a file closed (by its own close or its document's) takes them
// with it, so a file opened later in its place starts at 0 and is judged by its own length,
// and the closed handle is refused.
#include "PdfTestSupport.h"

#include "fs/FileSystem.h"

#include <TarvPDModelHFT.h>
#include <TarvTelvorHFT.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarv::testing::pdf;
namespace fs = tarv::host::fs;
namespace T = TarvTelvor;

namespace {

class FileStreamPosition : public HostTest {
protected:
    // Opened and closed as every file is, directly (without a path record made between, so
    // that the allocator can hand a closed file's record back to the next open).
    static TarvFile Open(const std::string& p) {
        TarvFile file = nullptr;
        EXPECT_EQ(fs::OpenFile(fs::DiskFileSys(), p, kTarvFileRead, &file), kTarvFileOK);
        return file;
    }
    static void Close(TarvFile file) { EXPECT_EQ(fs::CloseFile(file), kTarvFileOK); }
    static void SetPos(TarvFile file, int32_t at) {
        Entry<T::StreamSetPosProc>("TelvorHFT", T::kStreamSetPos)(file, at);
    }
    static int32_t Read(TarvFile file, std::string& out) {
        out.assign(64, '\0');
        int32_t n = Entry<T::StreamReadProc>("TelvorHFT", T::kStreamRead)(file, out.data(), 64);
        out.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return n;
    }

    TempDir tmp;
};

TEST_F(FileStreamPosition, AFileOpenedWhereAClosedOneWasStartsAtZeroWithinItsOwnLength) {
    const std::string longFile = tmp / "long.pdf", shortFile = tmp / "short.bin";
    WriteFile(longFile, ReadFile(DataDir() / "cairo.pdf"));
    const std::string shortBytes = "0123456789";
    WriteFile(shortFile, shortBytes);
    const int32_t longSize = static_cast<int32_t>(ReadFile(longFile).size());
    ASSERT_GT(longSize, 1000);

    for (bool byDocument : {false, true}) {
        SCOPED_TRACE(byDocument ? "closed by its document" : "closed as a file");
        TarvFile gone = nullptr;
        if (byDocument) {
            TarvPDDoc pd = OpenPD(longFile);
            ASSERT_TRUE(pd);
            gone = Entry<TarvPDModel::GetFileProc>("PDModel", TarvPDModel::kGetFile)(pd);
            ASSERT_TRUE(gone);
            SetPos(gone, longSize - 5);
            Entry<TarvPDModel::CloseProc>("PDModel", TarvPDModel::kClose)(pd);
        } else {
            gone = Open(longFile);
            SetPos(gone, longSize - 5);
            Close(gone);
        }
        // Short files opened until one takes the closed file's handle (the allocator hands the
        // same record back at once, or within a few opens; one that never does leaves only
        // fresh files to check).
        std::vector<TarvFile> opened;
        for (int i = 0; i < 64 && (opened.empty() || opened.back() != gone); ++i)
            opened.push_back(Open(shortFile));
        std::string got;
        for (TarvFile f : opened) {
            EXPECT_EQ(Read(f, got), 10);
            EXPECT_EQ(got, shortBytes);
            EXPECT_EQ(RaisedBy([&] { SetPos(f, longSize - 5); }), kTarvSigErrPosition);
            EXPECT_EQ(RaisedBy([&] { SetPos(f, 11); }), kTarvSigErrPosition);
            SetPos(f, 10);
            EXPECT_EQ(Read(f, got), 0);
        }
        for (TarvFile f : opened)
            Close(f);
        // A closed handle is not a file any more, however far it was read.
        TarvFile closed = opened.back();
        EXPECT_EQ(RaisedBy([&] { SetPos(closed, 0); }), kTarvErrFileParameter);
        EXPECT_EQ(RaisedBy([&] { Read(closed, got); }), kTarvErrFileParameter);
    }
}

} // namespace
