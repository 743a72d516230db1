// The signature plug-in's save for signing and the document's file as a stream ("TelvorHFT"
// entries 2 to 6): the update goes to a temporary file beside the target, the placeholders'
// positions are exact, only placeholder bytes can be rewritten, and the target changes only
// when the value is in.  The files are judged by qpdf.
#include "PdfTestSupport.h"

#include "fs/FileSystem.h"
#include "pdf/entries/QelHandles.h"
#include "sig/SigningSave.h"
#include "view/View.h"

#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvPrefsHFT.h>
#include <TarvTelvorHFT.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <vector>

using namespace tarv::testing::pdf;
using tarv::host::sig::SigningSave;
using tarv::host::sig::SigningSaveError;
using tarv::pdf::Kind;
using tarv::pdf::Object;
namespace P = TarvPDModel;
namespace T = TarvTelvor;
namespace F = TarvFiles;

namespace {

const std::string kWideRange = "[0 2147483647 2147483647 2147483647]";

class SigSave : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        original = ReadFile(DataDir() / "cairo.pdf");
        target = tmp / "doc.pdf";
        WriteFile(target, original);
        chmod(target.c_str(), 0640);
        OpenTarget();
    }
    // Opens the target as the document pd, closing the one open before.
    void OpenTarget() {
        if (pd) Entry<P::CloseProc>("PDModel", P::kClose)(pd);
        TarvPath p = Entry<F::MakePathProc>("TarvSupport", F::kMakePath)(nullptr, Atom("Cstring"),
                                                                         target.c_str(), nullptr);
        pd = Entry<P::OpenDocProc>("PDModel", P::kOpenDoc)(p, nullptr, nullptr, 0);
        Entry<F::ReleasePathProc>("TarvSupport", F::kReleasePath)(nullptr, p);
        qel = &tarv::host::pdf::DocRec(tarv::host::pdf::PDRec(pd).qel);
    }
    void TearDown() override {
        if (pd) Entry<P::CloseProc>("PDModel", P::kClose)(pd);
    }

    // A signature dictionary with a placeholder of `valueBytes` zero bytes, put into the
    // catalogue as /SigTest; the record names its placeholders.
    uint32_t AddSigDict(size_t valueBytes, PlaceholderRecord& record) {
        tarv::pdf::Document& doc = *qel->doc;
        Object dict = Object::Dict();
        dict.node->Put("Type", Object::Name("Sig"));
        dict.node->Put("Filter", Object::Name("Test.Handler"));
        dict.node->Put("Reason", Object::String("[0 2147483647 2147483647 2147483647] <00>"));
        Object range = Object::Array();
        for (int64_t v : {0LL, 2147483647LL, 2147483647LL, 2147483647LL})
            range.Items().push_back(Object::Int(v));
        dict.node->Put("ByteRange", range);
        Object contents = Object::String(std::string(valueBytes, '\0'), true);
        dict.node->Put("Contents", contents);
        dict.node->Put("M", Object::String("D:20240101000000Z"));
        uint32_t num = doc.Add(dict);
        Object root = doc.Root();
        root.node->Put("SigTest", Object::Ref(num, 0));
        doc.Touch(*root.node);
        record.byteRange = tarv::host::pdf::Encode(qel, range);
        record.contents = tarv::host::pdf::Encode(qel, contents);
        return num;
    }

    TarvFile DocFile() { return Entry<P::GetFileProc>("PDModel", P::kGetFile)(pd); }

    // The save's whole file as the stream entries give it, read in chunks of `chunk` bytes.
    std::string StreamBytes(TarvFile file, int32_t chunk) {
        std::string all;
        Entry<T::StreamSetPosProc>("TelvorHFT", T::kStreamSetPos)(file, 0);
        std::string buf(static_cast<size_t>(chunk), '\0');
        for (int32_t n; (n = Entry<T::StreamReadProc>("TelvorHFT", T::kStreamRead)(file, buf.data(),
                                                                                   chunk)) > 0;)
            all.append(buf, 0, static_cast<size_t>(n));
        return all;
    }
    // Fills both placeholders of an open save of a value of `valueBytes` bytes.
    void FillPlaceholders(SigningSave& save, const PlaceholderRecord& rec, size_t valueBytes) {
        int64_t size = Entry<T::StreamLengthProc>("TelvorHFT", T::kStreamLength)(save.File());
        ASSERT_EQ(Entry<T::RewriteByteRangeProc>("TelvorHFT", T::kRewriteByteRange)(
                      save.File(), &rec, RangeArray(rec, size)),
                  1u);
        ASSERT_EQ(Entry<T::RewriteContentsProc>("TelvorHFT", T::kRewriteContents)(
                      save.File(), &rec, HexString(std::string(valueBytes, '\x5A'))),
                  1u);
    }

    // The real byte range for the record and a file of `size` bytes.
    TarvQelObj RangeArray(const PlaceholderRecord& r, int64_t size) {
        Object a = Object::Array();
        int64_t after = r.contentsOffset + r.contentsLength;
        for (int64_t v : {int64_t(0), int64_t(r.contentsOffset), after, size - after})
            a.Items().push_back(Object::Int(v));
        return tarv::host::pdf::Encode(qel, a);
    }
    TarvQelObj HexString(const std::string& bytes) {
        return tarv::host::pdf::Encode(qel, Object::String(bytes, true));
    }
    std::vector<std::string> Leftovers() {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(tmp.Path()))
            if (e.path().filename() != "doc.pdf") names.push_back(e.path().filename().string());
        return names;
    }

    static void OnWillSave(void* args, void* client) {
        auto* self = static_cast<SigSave*>(client);
        ++self->notified;
        self->notifiedDoc = static_cast<TarvPDDoc>(args);
        self->leftoversWhenNotified = self->Leftovers();
    }

    int notified = 0;
    TarvPDDoc notifiedDoc = nullptr;
    std::vector<std::string> leftoversWhenNotified{"unset"};
    TempDir tmp;
    std::string original, target;
    TarvPDDoc pd = nullptr;
    TarvQelDocRec* qel = nullptr;
};

TEST_F(SigSave, PlaceholdersAreRecordedExactlyAndTheTargetChangesOnlyWhenTheValueIsIn) {
    PlaceholderRecord rec{};
    AddSigDict(100, rec);
    Entry<TarvNotify::RegisterProc>("TarvView", TarvNotify::kRegister)(
        56, 1, reinterpret_cast<TarvCallback>(&OnWillSave), this);
    auto save = SigningSave::Begin(pd, target, rec);
    EXPECT_EQ(tarv::host::sig::OpenSigningSaves(), 1u);
    std::string temp = ReadFile(save->TempPath());
    // Beside the target: on its file system, and in its folder when it has a name.
    struct stat tempStat, folderStat;
    ASSERT_EQ(stat(save->TempPath().c_str(), &tempStat), 0);
    ASSERT_EQ(stat(tmp.Path().c_str(), &folderStat), 0);
    EXPECT_EQ(tempStat.st_dev, folderStat.st_dev);
    if (save->TempPath().rfind("/proc/self/fd/", 0) != 0) {
        EXPECT_EQ(std::filesystem::path(save->TempPath()).parent_path(), tmp.Path());
    }
    // The original is the prefix; the placeholders stand where the record says, even with a
    // property that looks like them written before.
    ASSERT_GT(temp.size(), original.size());
    EXPECT_EQ(temp.compare(0, original.size(), original), 0);
    EXPECT_EQ(temp.substr(rec.byteRangeOffset, rec.byteRangeLength), kWideRange);
    EXPECT_EQ(temp.substr(rec.contentsOffset, rec.contentsLength),
              "<" + std::string(200, '0') + ">");
    EXPECT_LT(temp.find(kWideRange), static_cast<size_t>(rec.byteRangeOffset));
    EXPECT_TRUE(ReadFile(target) == original);

    // The document's file is now the temporary file, as a stream.
    TarvFile file = DocFile();
    EXPECT_EQ(file, save->File());
    EXPECT_EQ(Entry<T::StreamLengthProc>("TelvorHFT", T::kStreamLength)(file),
              static_cast<int32_t>(temp.size()));
    Entry<T::StreamSetPosProc>("TelvorHFT", T::kStreamSetPos)(file, rec.contentsOffset);
    char buf[8] = {};
    EXPECT_EQ(Entry<T::StreamReadProc>("TelvorHFT", T::kStreamRead)(file, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "<00");
    EXPECT_EQ(RaisedBy([&] {
                  Entry<T::StreamSetPosProc>("TelvorHFT", T::kStreamSetPos)(
                      file, static_cast<int32_t>(temp.size()) + 1);
              }),
              kTarvSigErrPosition);

    // Rewrites of anything but the recorded placeholders, or of the wrong length, answer 0.
    auto rewriteRange = Entry<T::RewriteByteRangeProc>("TelvorHFT", T::kRewriteByteRange);
    auto rewriteContents = Entry<T::RewriteContentsProc>("TelvorHFT", T::kRewriteContents);
    int64_t size = static_cast<int64_t>(temp.size());
    PlaceholderRecord moved = rec;
    moved.contentsOffset += 1;
    EXPECT_EQ(rewriteRange(file, &moved, RangeArray(rec, size)), 0u);
    EXPECT_EQ(rewriteRange(file, &rec, RangeArray(rec, 1LL << 40)), 0u); // past 32 bits
    TarvQelObj five = RangeArray(rec, size);
    tarv::host::pdf::Decode(five).obj.Items().push_back(Object::Int(1));
    EXPECT_EQ(rewriteRange(file, &rec, five), 0u);
    EXPECT_EQ(rewriteContents(file, &rec, HexString(std::string(99, '\x11'))), 0u);
    EXPECT_EQ(rewriteContents(file, &rec, HexString(std::string(101, '\x11'))), 0u);
    EXPECT_TRUE(ReadFile(save->TempPath()) == temp);

    EXPECT_EQ(rewriteRange(file, &rec, RangeArray(rec, size)), 1u);
    EXPECT_FALSE(save->ValueIsIn());
    EXPECT_EQ(rewriteContents(file, &rec, HexString(std::string(100, '\xAB'))), 1u);
    EXPECT_TRUE(save->ValueIsIn());
    EXPECT_EQ(rewriteContents(file, &rec, HexString(std::string(100, '\xCD'))), 0u); // once
    std::string signedFile = ReadFile(save->TempPath());
    ASSERT_EQ(signedFile.size(), temp.size());
    size_t differ = 0;
    for (size_t i = 0; i < temp.size(); ++i)
        if (temp[i] != signedFile[i]) {
            bool inRange = i >= size_t(rec.byteRangeOffset) &&
                           i < size_t(rec.byteRangeOffset + rec.byteRangeLength);
            bool inContents = i >= size_t(rec.contentsOffset) &&
                              i < size_t(rec.contentsOffset + rec.contentsLength);
            EXPECT_TRUE(inRange || inContents) << "byte " << i << " changed";
            ++differ;
        }
    EXPECT_GT(differ, 0u);
    EXPECT_TRUE(ReadFile(target) == original);

    save->Commit();
    EXPECT_EQ(tarv::host::sig::OpenSigningSaves(), 0u);
    EXPECT_TRUE(ReadFile(target) == signedFile);
    EXPECT_TRUE(Leftovers().empty());
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the target's permission bits are kept
    // The document's file is now the target itself (a new file record may take the freed
    // address of the temporary file's, so the handles are not compared).
    const TarvFileRec& now = tarv::host::fs::FileRec(DocFile());
    EXPECT_EQ(now.path, target);
    struct stat nowStat;
    ASSERT_EQ(fstat(now.fd, &nowStat), 0);
    EXPECT_EQ(nowStat.st_ino, st.st_ino);
    EXPECT_TRUE(StreamBytes(DocFile(), 4096) == signedFile);
    auto check = Shell("qpdf --check '" + target + "'");
    EXPECT_EQ(check.status, 0) << check.out;
    auto range = Shell("/usr/bin/python3 -c \"import pikepdf; p = pikepdf.open('" + target +
                       "'); print([int(x) for x in p.Root.SigTest.ByteRange], "
                       "bytes(p.Root.SigTest.Contents)[:2].hex())\"");
    int64_t after = rec.contentsOffset + rec.contentsLength;
    EXPECT_EQ(range.out, "[0, " + std::to_string(rec.contentsOffset) + ", " +
                             std::to_string(after) + ", " + std::to_string(size - after) +
                             "] abab\n");
    // The notification that the document is about to be saved went out first, once.
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(leftoversWhenNotified.empty());
    EXPECT_EQ(notifiedDoc, pd);

    // The document reads the new file: a second update appends to it.
    EXPECT_EQ(qel->doc->RevisionEnds().front(), size);
}

// An encrypted document's update is encrypted as the document is, but the signature value
// stays clear where the record says; its other strings, under a fresh IV each time and escaped
// as their bytes fall, do not move the placeholders.  qpdf and pikepdf read it with the password.
TEST_F(SigSave, AnEncryptedDocumentIsSignedWithItsValueInTheClear) {
    const std::string plain = tmp / "plain.pdf";
    WriteFile(plain, original);
    for (const char* keys : {"256", "128 --use-aes=n"}) {
        SCOPED_TRACE(keys);
        for (int round = 0; round < 6; ++round) {
            ASSERT_EQ(Shell("qpdf --allow-weak-crypto --encrypt '' owner-47 " + std::string(keys) +
                            " -- '" + plain + "' '" + target + "'").status, 0);
            original = ReadFile(target);
            OpenTarget();
            PlaceholderRecord rec{};
            AddSigDict(64, rec);
            auto save = SigningSave::Begin(pd, target, rec);
            const std::string temp = ReadFile(save->TempPath());
            ASSERT_EQ(temp.compare(0, original.size(), original), 0);
            EXPECT_EQ(temp.substr(rec.byteRangeOffset, rec.byteRangeLength), kWideRange);
            EXPECT_EQ(temp.substr(rec.contentsOffset, rec.contentsLength),
                      "<" + std::string(128, '0') + ">");
            FillPlaceholders(*save, rec, 64);
            ASSERT_TRUE(save->ValueIsIn());
            save->Commit();
            auto check = Shell("qpdf --password=owner-47 --check '" + target + "'");
            EXPECT_EQ(check.status, 0) << check.out;
            auto read = Shell("/usr/bin/python3 -c \"import pikepdf; p = pikepdf.open('" + target +
                              "', password='owner-47'); s = p.Root.SigTest; "
                              "print(bytes(s.Contents)[:3].hex(), str(s.Reason), str(s.M))\"");
            EXPECT_EQ(read.out, "5a5a5a [0 2147483647 2147483647 2147483647] <00> D:20240101000000Z\n");
            EXPECT_EQ(temp.find("D:20240101000000Z"), std::string::npos); // encrypted
        }
    }
}

TEST_F(SigSave, AnAbandonedOrFailedSaveLeavesTheTargetAndNoTemporaryFile) {
    TarvFile own = DocFile();
    {
        PlaceholderRecord rec{};
        AddSigDict(64, rec);
        auto save = SigningSave::Begin(pd, target, rec);
        // The temporary file is named only where the file system cannot make it without one.
        EXPECT_EQ(Leftovers().size(), save->TempPath().rfind("/proc/self/fd/", 0) == 0 ? 0u : 1u);
        // Committing before the value is in is refused and abandons the save.
        EXPECT_THROW(save->Commit(), SigningSaveError);
        EXPECT_TRUE(Leftovers().empty());
        EXPECT_EQ(DocFile(), own);
    }
    {
        PlaceholderRecord rec{};
        AddSigDict(64, rec);
        EXPECT_THROW(tarv::host::sig::SignToPath(pd, target, rec,
                                                 [] { throw std::runtime_error("refused"); }),
                     std::runtime_error);
        EXPECT_TRUE(Leftovers().empty());
        EXPECT_EQ(DocFile(), own);
        // Destroyed without a commit: the same.
        auto save = SigningSave::Begin(pd, target, rec);
        save.reset();
        EXPECT_TRUE(Leftovers().empty());
    }
    EXPECT_TRUE(ReadFile(target) == original);
    EXPECT_EQ(tarv::host::sig::OpenSigningSaves(), 0u);
}

TEST_F(SigSave, PlaceholdersThatAreNotDirectEntriesOfOneSignatureDictionaryAreRefused) {
    PlaceholderRecord rec{};
    uint32_t num = AddSigDict(64, rec);
    tarv::pdf::Document& doc = *qel->doc;
    // The same /Contents string held by a second object as well.
    Object other = Object::Dict();
    other.node->Put("Copy", doc.Get(num).node->entries.back().second);
    Object contents = *doc.Get(num).node->Find("Contents");
    other.node->Put("Also", contents);
    doc.Add(other);
    try {
        SigningSave::Begin(pd, target, rec);
        FAIL() << "saved";
    } catch (const SigningSaveError& e) {
        EXPECT_EQ(e.code, kTarvSigErrParameter);
    }
    // A string that is no placeholder of a signature dictionary at all.
    PlaceholderRecord loose{};
    loose.byteRange = rec.byteRange;
    loose.contents = HexString("xy");
    EXPECT_THROW(SigningSave::Begin(pd, target, loose), SigningSaveError);
    // A new document has no original bytes to append to.
    TarvPDDoc fresh = Entry<P::NewDocProc>("PDModel", P::kNewDoc)();
    PlaceholderRecord none{};
    try {
        SigningSave::Begin(fresh, target, none);
        FAIL() << "saved";
    } catch (const SigningSaveError& e) {
        EXPECT_EQ(e.code, kTarvSigErrSave);
    }
    Entry<P::CloseProc>("PDModel", P::kClose)(fresh);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(ReadFile(target) == original);
}

// The signed bytes of the original come from the document's own file, and the rest from the
// saved file, the same bytes either way and across the seam; a document's file that changes
// while it is signed makes the commit refuse (what was hashed may not be what was saved), and
// one that changed before the save began is refused by the save (the document reads it where
// it lies).
TEST_F(SigSave, TheStreamGivesTheSavedBytesAndAFileChangedWhileSignedIsNotCommitted) {
    // The file's times are set well in the past before it is opened, so that any later write
    // shows in them.
    const struct timespec past[2] = {{1600000000, 0}, {1600000000, 0}};
    const std::string changed = original.substr(0, original.size() - 40) + std::string(40, '%');
    struct Case {
        const char* name;
        std::function<void()> change; // the document's file changed while it is signed
        bool before;                  // changed before the save began instead
        bool commits;                 // else refused: by the save when changed before
    };
    const std::vector<Case> cases = {
        {"unchanged", [] {}, false, true},
        {"rewritten in place, the same length", [&] { WriteFile(target, changed); }, false, false},
        {"cut shorter", [&] { ASSERT_EQ(truncate(target.c_str(), 1000), 0); }, false, false},
        {"grown", [&] { WriteFile(target, original + "\n%%EOF\n"); }, false, false},
        {"changed before the save began", [&] { WriteFile(target, changed); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(target, original);
        ASSERT_EQ(utimensat(AT_FDCWD, target.c_str(), past, 0), 0);
        OpenTarget();
        PlaceholderRecord rec{};
        AddSigDict(64, rec);
        if (c.before) {
            c.change();
            try {
                SigningSave::Begin(pd, target, rec);
                ADD_FAILURE() << "saved";
            } catch (const SigningSaveError& e) {
                EXPECT_NE(std::string(e.what()).find("changed while it was read"),
                          std::string::npos)
                    << e.what();
            }
            EXPECT_TRUE(Leftovers().empty());
            continue;
        }
        auto save = SigningSave::Begin(pd, target, rec);
        const std::string temp = ReadFile(save->TempPath());
        ASSERT_EQ(temp.compare(0, original.size(), original), 0); // the document's own bytes
        EXPECT_TRUE(StreamBytes(save->File(), 8096) == temp);
        EXPECT_TRUE(StreamBytes(save->File(), 7) == temp);
        // Across the seam between the original and the update.
        char seam[10] = {};
        Entry<T::StreamSetPosProc>("TelvorHFT", T::kStreamSetPos)(
            save->File(), static_cast<int32_t>(original.size() - 3));
        EXPECT_EQ(Entry<T::StreamReadProc>("TelvorHFT", T::kStreamRead)(save->File(), seam, 10),
                  10);
        EXPECT_EQ(std::string(seam, 10), temp.substr(original.size() - 3, 10));

        c.change();
        const std::string inTarget = ReadFile(target);
        FillPlaceholders(*save, rec, 64);
        if (c.commits) {
            save->Commit();
            const std::string saved = ReadFile(target);
            EXPECT_EQ(saved.compare(0, original.size(), original), 0);
            EXPECT_EQ(Shell("qpdf --check '" + target + "'").status, 0);
        } else {
            try {
                save->Commit();
                ADD_FAILURE() << "committed";
            } catch (const SigningSaveError& e) {
                EXPECT_EQ(e.code, kTarvSigErrSave);
                EXPECT_NE(std::string(e.what()).find("changed while it was signed"),
                          std::string::npos)
                    << e.what();
            }
            EXPECT_TRUE(ReadFile(target) == inTarget); // left as it was
        }
        EXPECT_TRUE(Leftovers().empty());
        EXPECT_EQ(tarv::host::sig::OpenSigningSaves(), 0u);
    }
}

} // namespace

// A document closed while saved for signing closes the file it reads, the save's: the save
// then gives the document's own file up and leaves alone a file opened since with the handle
// its file had, which reads as itself.
TEST_F(SigSave, ADocumentClosedWhileSavedForSigningLeavesTheSaveToLetGoCleanly) {
    namespace fs = tarv::host::fs;
    for (bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "a file opened in its place" : "nothing opened since");
        if (!pd) OpenTarget();
        PlaceholderRecord rec{};
        AddSigDict(64, rec);
        const size_t before = fs::LiveFiles();
        auto save = SigningSave::Begin(pd, target, rec);
        const TarvFile lent = save->File();
        Entry<P::CloseProc>("PDModel", P::kClose)(pd);
        pd = nullptr;
        std::vector<TarvFile> opened;
        TempDir elsewhere;
        const std::string other = elsewhere / "other.bin", otherBytes = "not the document";
        WriteFile(other, otherBytes);
        for (int i = 0; reopened && i < 64 && (opened.empty() || opened.back() != lent); ++i) {
            TarvFile f = nullptr;
            ASSERT_EQ(fs::OpenFile(fs::DiskFileSys(), other, kTarvFileRead, &f), kTarvFileOK);
            opened.push_back(f);
        }
        for (TarvFile f : opened) EXPECT_EQ(StreamBytes(f, 4096), otherBytes);
        save.reset();
        EXPECT_EQ(fs::LiveFiles(), before - 1 + opened.size());
        for (TarvFile f : opened) EXPECT_EQ(fs::CloseFile(f), kTarvFileOK);
        EXPECT_EQ(tarv::host::sig::OpenSigningSaves(), 0u);
        EXPECT_TRUE(Leftovers().empty());
        EXPECT_TRUE(ReadFile(target) == original);
    }
}
