// Saving a document to a path (SaveToPath): a writer killed at random moments, full and
// incremental saves alike, leaves the old or a new file that qpdf accepts; a save that cannot
// be written says why and leaves the old file.
#include "PdfTestSupport.h"

#include "WriterFaults.h"
#include "pdf/model/Document.h"
#include "pdf/model/SaveFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarv::testing::pdf;
using namespace tarv::pdf;

namespace {

constexpr size_t kPayload = 96 * 1024;

std::string Payload(int n) {
    return "state " + std::to_string(n) + " " +
           std::string(kPayload, static_cast<char>('a' + n % 26));
}

// The document a file holds, read without repair (a torn file does not read).
std::unique_ptr<Document> Reread(const std::string& path) {
    return Document::Open(std::make_shared<std::string>(ReadFile(path)),
                          OpenOptions{"%PDF-", false});
}

// The state object's number n, when the document holds a whole state.
int StateOf(Document& doc, uint32_t num) {
    const Object& s = doc.Get(num);
    if (!s.Is(Kind::String)) return -1;
    int n = std::atoi(s.Str().c_str() + 6);
    return s.Str() == Payload(n) ? n : -1;
}

// Sets the state to n and saves over the file it was read from, as the viewer saves: fully,
// or as an update whose original bytes are copied from the open file.
void SaveState(const std::string& path, uint32_t num, int n, bool full) {
    auto doc = Reread(path);
    doc->Replace(num, Object::String(Payload(n)));
    int source = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    SaveOptions options;
    options.full = full;
    SavedFile saved;
    int err = SaveToPath(*doc, options, path, saved, source);
    close(source);
    if (err) throw std::runtime_error("save failed");
}

class PdfSaveFile : public ::testing::Test {
protected:
    void SetUp() override {
        auto doc = Document::Create(true);
        num = doc->Add(Object::String(Payload(0)));
        Object root = doc->Root();
        root.node->Put("State", Object::Ref(num, 0));
        doc->Touch(*root.node);
        SaveOptions full;
        full.full = true;
        SavedFile saved;
        ASSERT_EQ(SaveToPath(*doc, full, path, saved), 0);
    }
    TempDir tmp;
    std::string path = tmp / "doc.pdf";
    uint32_t num = 0;
};

TEST_F(PdfSaveFile, AKilledWriterLeavesTheOldOrANewFile) {
    unsigned seed = writerfaults::RunSeed();
    std::mt19937 rng(seed);
    int later = 0, base = 0;
    for (int round = 0; round < 24; ++round) {
        ASSERT_TRUE(writerfaults::RewriteUntilKilled(
            path, [&](int n) { SaveState(path, num, base + n, (base + n) % 4 == 0); }, rng, 40000))
            << "seed " << seed;
        std::unique_ptr<Document> doc;
        ASSERT_NO_THROW(doc = Reread(path)) << "round " << round << ", seed " << seed;
        int n = StateOf(*doc, num);
        ASSERT_GE(n, base) << "round " << round << ", seed " << seed;
        RunResult check = Shell("qpdf --check '" + path + "'");
        ASSERT_EQ(check.status, 0) << "round " << round << ":\n" << check.out;
        later += n > base;
        base = n;
    }
    EXPECT_GT(later, 0); // the writers got saves through
    // Besides the file, at most the temporary file of each killed writer, named after it.
    int others = 0;
    for (auto& e : std::filesystem::directory_iterator(tmp.Path())) {
        std::string name = e.path().filename().string();
        if (name == "doc.pdf") continue;
        EXPECT_EQ(name.rfind(".doc.pdf.", 0), 0u) << name;
        ++others;
    }
    EXPECT_LE(others, 24);
}

TEST_F(PdfSaveFile, ASaveThatCannotBeWrittenLeavesTheOldFile) {
    const std::string old = ReadFile(path);
    auto doc = Reread(path);
    doc->Replace(num, Object::String(Payload(1) + std::string(16384, 'x')));
    SavedFile saved;
    SaveOptions full;
    full.full = true;
    {
        writerfaults::FileSizeLimit limit(old.size() + 4096); // as a full disk
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(SaveToPath(*doc, full, path, saved), EFBIG);
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(path), std::string::npos) << said;
        EXPECT_NE(said.find(std::strerror(EFBIG)), std::string::npos) << said;
        // An update copies the original bytes first, then fails in the same way.
        EXPECT_EQ(SaveToPath(*doc, SaveOptions{}, path, saved), EFBIG);
    }
    EXPECT_EQ(ReadFile(path), old);
    const struct {
        const char* name;
        int err;
    } cases[] = {
        {"missing/doc.pdf", ENOENT}, // no folder to write into
        {"folder", EISDIR},          // a folder where the file should be
    };
    std::filesystem::create_directory(tmp.Path() / "folder");
    for (auto& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(SaveToPath(*doc, full, tmp / c.name, saved), c.err) << c.name;
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(tmp / c.name), std::string::npos) << said;
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Path() / "folder"));
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(tmp.Path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"doc.pdf", "folder"}));
}

// What a save keeps for the document to read afterwards: a full save the file it wrote (the
// one now at the path), never its bytes; an update the bytes it appended; a copy nothing.
TEST_F(PdfSaveFile, AFullSaveKeepsTheFileItWroteNotItsBytes) {
    auto doc = Reread(path);
    doc->Replace(num, Object::String(Payload(2)));
    SaveOptions full;
    full.full = true;
    const std::string out = tmp / "full.pdf";
    {
        SavedFile saved;
        ASSERT_EQ(SaveToPath(*doc, full, out, saved), 0);
        EXPECT_TRUE(saved.added.empty());
        ASSERT_GE(saved.fd, 0);
        struct stat kept {};
        struct stat there {};
        ASSERT_EQ(fstat(saved.fd, &kept), 0);
        ASSERT_EQ(stat(out.c_str(), &there), 0);
        EXPECT_EQ(kept.st_ino, there.st_ino);
        EXPECT_EQ(kept.st_dev, there.st_dev);
        EXPECT_EQ(kept.st_size, saved.result.end);
        char first[5] = {};
        EXPECT_EQ(pread(saved.fd, first, 5, 0), 5); // open for reading
        EXPECT_EQ(std::string(first, 5), "%PDF-");
    }
    {
        SavedFile saved;
        saved.keep = false;
        ASSERT_EQ(SaveToPath(*doc, full, tmp / "copy.pdf", saved), 0);
        EXPECT_LT(saved.fd, 0);
        EXPECT_TRUE(saved.added.empty());
    }
    {
        SavedFile saved;
        const size_t before = ReadFile(path).size();
        ASSERT_EQ(SaveToPath(*doc, SaveOptions{}, tmp / "update.pdf", saved), 0);
        EXPECT_LT(saved.fd, 0);
        EXPECT_EQ(before + saved.added.size(), ReadFile(tmp / "update.pdf").size());
    }
}

} // namespace
