// The user data file: what it writes (read back with pikepdf), the table of files it refuses,
// saving and reading back, a failed save that keeps the changes, and a writer killed while it
// saves.
#include "BookTestSupport.h"

#include "RizOre/AddressBook/CUserFile.h"

#include "CQelDoc.h"
#include "Errors.h"
#include "ErrorsFile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

using namespace booktest;
namespace fs = std::filesystem;

class UserDataFile : public sigtest::SigTest {};

// The message of what Open threw; 0 when it opened.
uint32_t OpenFailure(CUserFile& f) {
    try {
        f.Open();
        return 0;
    } catch (const general_error& e) {
        return e.MessageId();
    }
}

TEST_F(UserDataFile, AWrittenFileHasItsOwnHeaderAndBothTypedDictionaries) {
    std::string path = Path("data.tarvdata");
    {
        CUserFile f(PathOf(path));
        f.Create();
        EXPECT_TRUE(f.IsDirty());
        f.UserDict().DictPut(QelAtom("Kept"), f.Doc().NewInteger(7, false));
    } // destruction writes
    EXPECT_EQ(sigtest::ReadFile(path).substr(0, 13), "%QVKLINE-2.1\n");
    int status = 0;
    std::string out = Python(Path(""), R"(
import pikepdf, sys
q = pikepdf.open(sys.argv[1]).Root.Qvk
print(str(q.Type), int(q.V), str(q.User.Type), int(q.User.Kept))
)",
                             {path}, &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, "/Qvk 65537 /User 7\n");

    // Changes dropped by Close(false) write nothing.
    std::string other = Path("other.tarvdata");
    CUserFile g(PathOf(other));
    g.Create();
    g.Close(false);
    EXPECT_FALSE(g.IsOpen());
    EXPECT_FALSE(fs::exists(other));
}

struct OpenCase {
    const char* name;
    std::string bytes;
    uint32_t message;  // 0: opens
    uint32_t version;  // the data version it opens with
};

TEST_F(UserDataFile, FilesOfOtherVersionsTypesAndHeadersAreRefusedWithTheirOwnMessages) {
    auto qvk = [](const std::string& v) {
        return UserFile("<< /Type /Qvk " + v + " /User << /Type /User >> >>");
    };
    const OpenCase cases[] = {
        {"the current version", qvk("/V 65537"), 0, 0x10001},
        {"the previous version", qvk("/V 65536"), 0, 0x10000},
        {"too old", qvk("/V 65535"), 2070, 0},
        {"too new", qvk("/V 65538"), 2071, 0},
        {"a negative version counts as very new", qvk("/V -1"), 2071, 0},
        {"a real number", qvk("/V 1.5"), 2069, 0},
        {"no version", qvk(""), 2069, 0},
        {"Qvk typed User", UserFile("<< /Type /User /V 65537 /User << /Type /User >> >>"), 2069,
         0},
        {"Qvk without a type", UserFile("<< /V 65537 /User << /Type /User >> >>"), 2069, 0},
        {"User of another type", UserFile("<< /Type /Qvk /V 65537 /User << /Type /Qvk >> >>"),
         2069, 0},
        {"no User", UserFile("<< /Type /Qvk /V 65537 >>"), 2069, 0},
        {"a PDF file", RawFile("%PDF-1.7", {"<< /Type /Catalog >>"}), 2033, 0},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Path("case.tarvdata");
        sigtest::WriteFile(path, c.bytes);
        CUserFile f(PathOf(path));
        EXPECT_EQ(OpenFailure(f), c.message);
        EXPECT_EQ(f.IsOpen(), c.message == 0);
        if (c.message == 0) {
            EXPECT_EQ(f.DataVersion(), c.version);
            EXPECT_FALSE(f.IsDirty());
            f.Close(false);
        } else {
            // A failed open leaves the object closed, ready for a new file.
            f.Create();
            EXPECT_TRUE(f.IsOpen());
            f.Close(false);
        }
        EXPECT_EQ(sigtest::ReadFile(path), c.bytes) << "nothing is written";
    }
    CUserFile missing(PathOf(Path("missing.tarvdata")));
    EXPECT_EQ(OpenFailure(missing), 2039u);
}

TEST_F(UserDataFile, AnOldVersionIsWrittenBackAsTheCurrentOneAndSavingReadsTheFileBack) {
    std::string path = Path("old.tarvdata");
    sigtest::WriteFile(path, UserFile("<< /Type /Qvk /V 65536 /User << /Type /User >> >>"));
    CQvkAddressBook::CABUserFile f(PathOf(path), true);
    f.Open();
    EXPECT_EQ(f.DataVersion(), 0x10000u);
    f.UserDict().DictPut(QelAtom("Mark"), f.Doc().NewInteger(3, false));
    f.MarkDirty();
    EXPECT_TRUE(f.IsModified());
    EXPECT_TRUE(f.IsDirty());
    f.Save();
    EXPECT_TRUE(f.IsOpen());
    EXPECT_FALSE(f.IsDirty());
    EXPECT_FALSE(f.IsModified());
    EXPECT_EQ(f.DataVersion(), 0x10001u) << "read back from the file";
    EXPECT_EQ(f.UserDict().DictGet(QelAtom("Mark")).GetInt(), 3);
    EXPECT_EQ(f.QvkDict().DictGet(QelAtom("V")).GetInt(), 65537);
}

TEST_F(UserDataFile, AFailedSaveKeepsTheDocumentOpenDirtyAndModifiedForTheNextTry) {
    fs::path folder = Path("gone");
    fs::create_directories(folder);
    std::string path = (folder / "book.tarvdata").string();
    CQvkAddressBook::CABUserFile f(PathOf(path), true);
    f.Create();
    f.UserDict().DictPut(QelAtom("Mark"), f.Doc().NewInteger(5, false));
    f.MarkDirty();
    fs::remove_all(folder); // the folder cannot take the file now
    try {
        f.Save();
        ADD_FAILURE() << "saved";
    } catch (const file_error& e) {
        EXPECT_EQ(e.MessageId(), 2036u);
    }
    EXPECT_TRUE(f.IsOpen());
    EXPECT_TRUE(f.IsDirty());
    EXPECT_TRUE(f.IsModified());
    fs::create_directories(folder);
    f.Save();
    EXPECT_EQ(f.UserDict().DictGet(QelAtom("Mark")).GetInt(), 5);
    EXPECT_FALSE(f.IsModified());
}

TEST_F(UserDataFile, TheDestructorsWriteNeverThrows) {
    fs::path folder = Path("gone");
    fs::create_directories(folder);
    {
        CUserFile f(PathOf((folder / "book.tarvdata").string()));
        f.Create();
        fs::remove_all(folder);
    } // logged, not thrown
    EXPECT_FALSE(fs::exists(folder));
}

// The generation g in every one of n keys: a file that is whole holds one generation only.
void WriteGeneration(CUserFile& f, int32_t g, int32_t n) {
    CQelObj user = f.UserDict();
    for (int32_t i = 0; i < n; ++i)
        user.DictPut(QelAtom(("K" + std::to_string(i)).c_str()), f.Doc().NewInteger(g, false));
    f.MarkDirty();
    f.Save();
}

TEST_F(UserDataFile, AWriterKilledWhileItSavesLeavesTheOldOrTheNewFile) {
    const int32_t keys = 400;
    std::string path = Path("killed.tarvdata");
    {
        CUserFile f(PathOf(path));
        f.Create();
        WriteGeneration(f, 0, keys);
    }
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 12; ++round) {
        // The child tells when its first save is whole; the kill then lands in a later one,
        // however slowly the machine runs.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            CUserFile f(PathOf(path));
            f.Open();
            WriteGeneration(f, 1, keys);
            char one = 1;
            if (write(ready[1], &one, 1) != 1) _exit(1);
            for (int32_t g = 2;; ++g)
                WriteGeneration(f, g, keys);
        }
        close(ready[1]);
        char one = 0;
        ASSERT_EQ(read(ready[0], &one, 1), 1) << "round " << round;
        close(ready[0]);
        usleep(std::uniform_int_distribution<int>(0, 200000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        CUserFile f(PathOf(path));
        ASSERT_EQ(OpenFailure(f), 0u) << "round " << round;
        int32_t g = f.UserDict().DictGet(QelAtom("K0")).GetInt();
        EXPECT_GE(g, 1) << "round " << round << ": the first save was lost";
        for (int32_t i = 1; i < keys; ++i)
            ASSERT_EQ(f.UserDict().DictGet(QelAtom(("K" + std::to_string(i)).c_str())).GetInt(),
                      g);
        // A kill between a save's link and its rename can leave the named temporary file; the
        // next save sweeps what a writer that is gone left, so nothing half-written stays.
        f.Save();
        f.Close(false);
        for (const auto& entry : fs::directory_iterator(Path("")))
            EXPECT_EQ(entry.path().filename().string().find(".new-"), std::string::npos);
    }
}

} // namespace
