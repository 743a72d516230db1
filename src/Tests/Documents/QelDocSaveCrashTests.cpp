// CQelDoc::SaveAs of a user data file, directly and through a temporary file, under a writer
// killed at random moments and under writes that fail: the file is always one whole save, the
// old one or a new one.
#include "CQelDoc.h"
#include "CQelObj.h"
#include "Errors.h"
#include "ErrorsFile.h"
#include "FileTestSupport.h"
#include "HostFrame.h"
#include "HostTestRecords.h"
#include "WriterFaults.h"

#include <TarvFileHFT.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>

namespace {

using filetest::RunTool;
using tarv::host::Host;

constexpr uint32_t kQPF = 0x51504620; // 'QPF '
constexpr size_t kPayload = 64 * 1024;

std::string Payload(int n, size_t size = kPayload) {
    return std::to_string(n) + ":" + std::string(size, static_cast<char>('a' + n % 26));
}

class QelDocSave : public filetest::FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        // The temporary files of saves through one go into the test's folder.
        if (const char* old = std::getenv("TMPDIR")) oldTmp = old;
        temps = Local("temps");
        std::filesystem::create_directory(temps);
        setenv("TMPDIR", temps.c_str(), 1);
    }
    void TearDown() override {
        if (oldTmp)
            setenv("TMPDIR", oldTmp->c_str(), 1);
        else
            unsetenv("TMPDIR");
        FileTest::TearDown();
    }

    // Saves the user data file name with Count n and a payload made from n: from a new
    // document (written directly), or, with again, from the document the file itself holds
    // (written through a temporary file, since the document reads that file).
    void Save(const std::string& name, int n, bool again, size_t size = kPayload) {
        CQelDoc doc;
        if (again)
            doc.Open(PathOf(name), "%QVKLINE-", 0);
        else
            doc.Create(0);
        CQelObj root = doc.GetRoot();
        root.DictPut(QelAtom("Count"), doc.NewInteger(n, false));
        std::string payload = Payload(n, size);
        root.DictPut(
            QelAtom("Payload"),
            doc.NewString(payload.data(), static_cast<int32_t>(payload.size()), true, false));
        doc.SaveAs(PathOf(name), "%QVKLINE-2.1", 6, kQPF);
    }

    // The Count of a whole save, read without repair; -1 (with a failure) for anything else.
    int Saved(const std::string& name) {
        std::string bytes = ReadLocal(name);
        if (bytes.rfind("%QVKLINE-2.1", 0) != 0) {
            ADD_FAILURE() << name << " has no header line (" << bytes.size() << " bytes)";
            return -1;
        }
        CQelDoc doc;
        try {
            doc.Open(PathOf(name), "%QVKLINE-", 0);
        } catch (const HxUtil::CErr&) {
            ADD_FAILURE() << name << " does not read (" << bytes.size() << " bytes)";
            return -1;
        }
        int n = doc.GetRoot().DictGet(QelAtom("Count")).GetInt();
        int32_t length = 0;
        const char* p = doc.GetRoot().DictGet(QelAtom("Payload")).GetStringRef(&length);
        bool whole = p && std::string(p, static_cast<size_t>(length)) == Payload(n);
        doc.Close();
        if (!whole) ADD_FAILURE() << name << ": the payload is not that of save " << n;
        // qpdf reads it the same: a PDF header of the same length keeps every offset.
        bytes.replace(0, 12, "%PDF-1.7%%%%");
        WriteLocal("checked.pdf", bytes);
        int status = 0;
        std::string out = RunTool("qpdf --check '" + Local("checked.pdf") + "'", &status);
        if (status != 0) ADD_FAILURE() << name << ":\n" << out;
        return whole ? n : -1;
    }

    // The names in the test's folder, beside the checker's copy and the temporaries' folder.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(root)) {
            std::string name = e.path().filename().string();
            if (name != "checked.pdf" && name != "temps") names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string temps;
    std::optional<std::string> oldTmp;
};

TEST_F(QelDocSave, AKilledSaveLeavesTheOldOrANewFile) {
    Save("user.dat", 0, false);
    unsigned seed = writerfaults::RunSeed();
    std::mt19937 rng(seed);
    int later = 0, base = 0;
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(writerfaults::RewriteUntilKilled(
            Local("user.dat"), [&](int n) { Save("user.dat", base + n, n % 2 == 0); }, rng, 40000))
            << "seed " << seed;
        int n = Saved("user.dat");
        ASSERT_GE(n, base) << "round " << round << ", seed " << seed;
        later += n > base;
        base = n;
    }
    EXPECT_GT(later, 0); // the writers got saves through
}

// Each way a save can fail, directly (a new document) and through a temporary file (the
// document reads the file it replaces): the exception says so and the old file stays whole.
TEST_F(QelDocSave, AFailedSaveKeepsTheOldFile) {
    using Check = std::function<void(const HxUtil::CErr&)>;
    // A host raise with its code, at the save's own line when one is given.
    auto raised = [](uint32_t code, int32_t line) -> Check {
        return [=](const HxUtil::CErr& e) {
            auto* r = dynamic_cast<const asraise_error*>(&e);
            ASSERT_TRUE(r) << "not a host raise";
            EXPECT_EQ(r->Code(), code);
            if (line) {
                EXPECT_EQ(r->Line(), line);
            }
        };
    };
    auto fileError = [](const HxUtil::CErr& e) {
        auto* f = dynamic_cast<const file_error*>(&e);
        ASSERT_TRUE(f) << "not a file error";
        EXPECT_EQ(f->MessageId(), 2036u);
    };
    const struct {
        const char* what;
        bool again;
        std::function<void()> fault;
        Check check;
    } cases[] = {
        {"the save entry fails", false,
         [] { Host::Get().FailEntry("CoreTool", TarvQelTool::kSaveToFile, kTarvQelErrWrite); },
         raised(kTarvQelErrWrite, 239)},
        {"a write fails while copying", true,
         [] { Host::Get().FailEntry("TarvSupport", TarvFiles::kWrite, kTarvFileErrDiskFull); },
         raised(kTarvFileErrDiskFull, 0)},
        {"a read of the temporary file fails", true,
         [] { Host::Get().FailEntry("TarvSupport", TarvFiles::kRead, kTarvFileErrGeneral); },
         raised(kTarvFileErrGeneral, 0)},
        {"the length cannot be set", true,
         [] { Host::Get().FailEntry("TarvSupport", TarvFiles::kSetLength, kTarvFileErrAccess); },
         raised(kTarvFileErrAccess, 0)},
    };
    for (auto& c : cases) {
        Restart();
        Save("user.dat", 1, false);
        const std::string old = ReadLocal("user.dat");
        c.fault();
        try {
            Save("user.dat", 2, c.again);
            ADD_FAILURE() << c.what << ": saved";
        } catch (const HxUtil::CErr& e) {
            SCOPED_TRACE(c.what);
            c.check(e);
        }
        EXPECT_EQ(ReadLocal("user.dat"), old) << c.what;
        EXPECT_EQ(tarv::host::fs::LiveFiles(), 0u) << c.what;
        EXPECT_EQ(Names(), std::vector<std::string>{"user.dat"}) << c.what;
        // (A copy that raises leaves the plug-in's own temporary file behind.)
        std::filesystem::remove_all(temps);
        std::filesystem::create_directory(temps);
    }

    // Writes past a size limit fail as on a full disk, in the save entry itself: into the
    // destination, or into the temporary file.
    for (bool again : {false, true}) {
        Restart();
        Save("user.dat", 1, false);
        const std::string old = ReadLocal("user.dat");
        try {
            writerfaults::FileSizeLimit limit(old.size() + 1024);
            Save("user.dat", 2, again, kPayload + 4096);
            ADD_FAILURE() << "saved past the limit";
        } catch (const HxUtil::CErr& e) {
            raised(kTarvFileErrTooLarge, again ? 174 : 239)(e);
        }
        EXPECT_EQ(ReadLocal("user.dat"), old);
        EXPECT_EQ(Names(), std::vector<std::string>{"user.dat"});
        EXPECT_TRUE(std::filesystem::is_empty(temps));
    }

    // A destination that cannot be opened: a missing folder, a folder in the file's place.
    Restart();
    std::filesystem::create_directory(Local("folder.dat"));
    for (const char* name : {"missing/user.dat", "folder.dat"}) {
        for (bool again : {false, true}) {
            CQelDoc doc;
            if (again)
                doc.Open(PathOf("user.dat"), "%QVKLINE-", 0);
            else
                doc.Create(0);
            try {
                doc.SaveAs(PathOf(name), "%QVKLINE-2.1", 6, kQPF);
                ADD_FAILURE() << name << ": saved";
            } catch (const HxUtil::CErr& e) {
                fileError(e);
            }
            doc.Close();
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(Local("folder.dat")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"folder.dat", "user.dat"}));
    EXPECT_TRUE(std::filesystem::is_empty(temps));
    EXPECT_EQ(tarv::host::fs::LiveFiles(), 0u);
}

} // namespace
