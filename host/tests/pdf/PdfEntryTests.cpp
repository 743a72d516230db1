// The "Qel", "PDModel" and "CoreTool" entries as the plug-in's wrappers call them.
#include "PdfTestSupport.h"

#include "fs/FileSystem.h"
#include "pdf/entries/QelHandles.h"

#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvQelHFT.h>
#include <gtest/gtest.h>

#include <optional>

using namespace tarv::testing::pdf;
namespace Q = TarvQel;
namespace P = TarvPDModel;
namespace F = TarvFiles;

namespace {

// GoogleTest builds a new fixture for each test, so tmp is not shared between tests. The tests
// reach the host through Entry, which picks a procedure by table name and selector, and the two
// helpers below wrap the calls that need a path or a file around them. Paths, files and documents
// are owned by the caller: whatever a test opens it must close, because later checks compare the
// host's live counts with zero.
class QelEntries : public HostTest {
protected:
    // Saves a new or changed document into the file at path, as the document wrapper does.
    void SaveQel(TarvQelDoc doc, const std::string& path, uint32_t flags, const char* header) {
        // The order is path, file, save, close file, release path. Tests read the saved file
        // through ReadFile or qpdf straight after this helper returns, so the file has to be
        // closed here and not left to the test.
        TarvPath p = PathOf(path);
        TarvFile file = nullptr;
        // ASSERT_EQ leaves the function with a plain return, which is why this helper returns void
        // and hands no result back. A failed open ends the helper before the save runs with a null
        // file.
        ASSERT_EQ(Entry<F::OpenProc>("TarvSupport", F::kOpen)(nullptr, p, 6, &file), 0);
        // The first member carries the structure's own size. A null header is passed on as it is;
        // the tests use that both for ordinary PDF output and for an update whose header line
        // already stands in the file.
        TarvQelSaveParams params{sizeof(TarvQelSaveParams), header, 0, {}};
        Entry<TarvQelTool::SaveToFileProc>("CoreTool", TarvQelTool::kSaveToFile)(doc, file, flags,
                                                                                 &params);
        Entry<F::CloseProc>("TarvSupport", F::kClose)(file);
        Entry<F::ReleasePathProc>("TarvSupport", F::kReleasePath)(nullptr, p);
    }
    // Opens with the repair flag set, so a damaged file gets a second chance before an error is
    // raised. The header is the beginning the file must have, such as "%QVKLINE-" for a file that
    // starts with "%QVKLINE-2.1"; null asks for no particular one, yet text that is no document is
    // still refused.
    TarvQelDoc OpenQel(const std::string& path, const char* header) {
        TarvPath p = PathOf(path);
        TarvQelOpenParams params{sizeof(TarvQelOpenParams), kTarvQelOpenRepair, nullptr, p, header};
        TarvQelDoc doc = Entry<Q::OpenDocProc>("Qel", Q::kOpenDoc)(&params);
        // The path is released before the document is used, so a caller needs only the document
        // handle and closes that alone.
        Entry<F::ReleasePathProc>("TarvSupport", F::kReleasePath)(nullptr, p);
        return doc;
    }

    TempDir tmp;
};

// One document carries the whole test, and later steps build on earlier ones: the entries put into
// the dictionary here decide what the enumeration near the end sees. The numbers compared with
// type() are the interface's type codes: 0 null, 1 integer, 2 fixed, 5 string, 6 dictionary, and 8
// for the stream in the next test.
TEST_F(QelEntries, ObjectsDictionariesArraysAndStrings) {
    TarvQelDoc doc = Entry<Q::NewDocProc>("Qel", Q::kNewDoc)(0);
    auto type = Entry<Q::GetTypeProc>("Qel", Q::kGetType);
    EXPECT_EQ(type(Entry<Q::NewNullProc>("Qel", Q::kNewNull)()), 0);
    TarvQelObj root = Entry<Q::GetRootProc>("Qel", Q::kGetRoot)(doc);
    EXPECT_EQ(type(root), 6);
    EXPECT_TRUE(Entry<Q::IsIndirectProc>("Qel", Q::kIsIndirect)(root));
    // The owning document can be found from an object handle alone, and it comes back as the same
    // handle that NewDoc gave.
    EXPECT_EQ(Entry<Q::GetDocProc>("Qel", Q::kGetDoc)(root), doc);

    // A direct dictionary put into the catalog and filled afterwards is the catalog's.
    TarvQelObj dict = Entry<Q::NewDictProc>("Qel", Q::kNewDict)(doc, 0, 4);
    // The put comes before the fill on purpose. If DictPut stored a separate copy, the N added
    // through dict afterwards would be missing from the sub read back through the catalog.
    Entry<Q::DictPutProc>("Qel", Q::kDictPut)(root, Atom("Sub"), dict);
    Entry<Q::DictPutProc>("Qel", Q::kDictPut)(
        dict, Atom("N"), Entry<Q::NewIntegerProc>("Qel", Q::kNewInteger)(doc, 0, 7));
    TarvQelObj sub = Entry<Q::DictGetProc>("Qel", Q::kDictGet)(root, Atom("Sub"));
    EXPECT_EQ(Entry<Q::GetIntProc>("Qel", Q::kGetInt)(
                  Entry<Q::DictGetProc>("Qel", Q::kDictGet)(sub, Atom("N"))),
              7);
    // A missing key gives a null object and no error, so a caller who must tell a missing key from
    // a stored one has DictKnown for that.
    EXPECT_EQ(type(Entry<Q::DictGetProc>("Qel", Q::kDictGet)(sub, Atom("Missing"))), 0);
    EXPECT_TRUE(Entry<Q::DictKnownProc>("Qel", Q::kDictKnown)(sub, Atom("N")));
    // A dictionary cannot be put into itself.
    EXPECT_EQ(RaisedBy([&] { Entry<Q::DictPutProc>("Qel", Q::kDictPut)(sub, Atom("Self"), root); }),
              0u);
    // The catalog went into its own descendant without an error just above because it is an
    // indirect object, which a dictionary can refer to by number. This dictionary is direct, so
    // holding itself would make a value without end, and the put raises the cycle error. The
    // refused put leaves the earlier Self entry in place.
    EXPECT_EQ(
        RaisedBy([&] { Entry<Q::DictPutProc>("Qel", Q::kDictPut)(dict, Atom("Self"), dict); }),
        kTarvQelErrCycle);

    // Arrays: insert at 0 puts first, at the length appends; outside raises.
    TarvQelObj arr = Entry<Q::NewArrayProc>("Qel", Q::kNewArray)(doc, 0, 2);
    auto insert = Entry<Q::ArrayInsertProc>("Qel", Q::kArrayInsert);
    auto mkInt = [&](int v) { return Entry<Q::NewIntegerProc>("Qel", Q::kNewInteger)(doc, 0, v); };
    // Traced: [1], then [1 2], then 0 goes in front for [0 1 2], then the name goes in at 3, the
    // length at that moment, for [0 1 2 /X].
    insert(arr, 0, mkInt(1));
    insert(arr, 1, mkInt(2));
    insert(arr, 0, mkInt(0));
    insert(arr, 3, Entry<Q::NewNameProc>("Qel", Q::kNewName)(doc, 0, Atom("X")));
    EXPECT_EQ(Entry<Q::ArrayLengthProc>("Qel", Q::kArrayLength)(arr), 4);
    EXPECT_EQ(Entry<Q::GetIntProc>("Qel",
                                   Q::kGetInt)(Entry<Q::ArrayGetProc>("Qel", Q::kArrayGet)(arr, 0)),
              0);
    EXPECT_EQ(Entry<Q::GetNameProc>("Qel", Q::kGetName)(
                  Entry<Q::ArrayGetProc>("Qel", Q::kArrayGet)(arr, 3)),
              Atom("X"));
    // With four elements the valid indexes are 0 to 3, so 4 is out of range for a read although it
    // would be a valid place to insert.
    EXPECT_EQ(RaisedBy([&] { Entry<Q::ArrayGetProc>("Qel", Q::kArrayGet)(arr, 4); }),
              kTarvQelErrRange);
    // Index 6 lies past the length 4, so nothing may be inserted there; the removal just below
    // still finds four elements and leaves three.
    EXPECT_EQ(RaisedBy([&] { insert(arr, 6, mkInt(9)); }), kTarvQelErrRange);
    Entry<Q::ArrayRemoveProc>("Qel", Q::kArrayRemove)(arr, 0);
    EXPECT_EQ(Entry<Q::ArrayLengthProc>("Qel", Q::kArrayLength)(arr), 3);
    // Reading an array as an integer raises a type error and does not give 0, so a wrong type
    // cannot pass for a value.
    EXPECT_EQ(RaisedBy([&] { Entry<Q::GetIntProc>("Qel", Q::kGetInt)(arr); }), kTarvQelErrType);

    // Fixed values: 1.5 and the clamping of integers.
    TarvQelObj fx = Entry<Q::NewFixedProc>("Qel", Q::kNewFixed)(doc, 0, 98304);
    EXPECT_EQ(type(fx), 2);
    EXPECT_EQ(Entry<Q::GetFixedProc>("Qel", Q::kGetFixed)(fx), 98304);
    EXPECT_EQ(Entry<Q::GetFixedProc>("Qel", Q::kGetFixed)(mkInt(2)), 0x20000);
    EXPECT_EQ(Entry<Q::GetFixedProc>("Qel", Q::kGetFixed)(mkInt(40000)), 0x7FFFFFFF);

    // Strings hold zero bytes; the copy is zero-terminated in host memory.
    TarvQelObj s = Entry<Q::NewStringProc>("Qel", Q::kNewString)(doc, 0, "ab\0cd", 5);
    int32_t n = -1;
    const char* ref = Entry<Q::GetStringRefProc>("Qel", Q::kGetStringRef)(s, &n);
    // The length must come from n: building the string from the pointer alone would stop at the
    // zero byte after "ab".
    EXPECT_EQ(std::string(ref, static_cast<size_t>(n)), std::string("ab\0cd", 5));
    // The length pointer may be null, for callers who want only the bytes.
    EXPECT_TRUE(Entry<Q::GetStringRefProc>("Qel", Q::kGetStringRef)(s, nullptr));
    char* copy = Entry<Q::CopyStringProc>("Qel", Q::kCopyString)(s, &n);
    EXPECT_STREQ(copy, "ab");
    EXPECT_EQ(n, 5);
    // The copy belongs to the caller and goes back through the host's own Free, not through the
    // C++ runtime of the test. The pointer from GetStringRef is not freed.
    Entry<TarvSupport::FreeProc>("TarvSupport", TarvSupport::kFree)(copy);
    // A null pointer with length 0 makes an empty string, which keeps type 5 and does not turn
    // into null.
    TarvQelObj empty = Entry<Q::NewStringProc>("Qel", Q::kNewString)(doc, 0, nullptr, 0);
    EXPECT_EQ(type(empty), 5);

    // Enumeration: keys as names, stopping when the callback answers false.
    struct Seen {
        std::vector<TarvAtom> keys;
    } seen;
    // The leading plus turns the lambda into a plain function pointer, which the cast to
    // TarvCallback needs; a lambda with captures could not do this, so the state travels through
    // the data pointer.
    auto cb = +[](TarvQelObj key, TarvQelObj, void* data) -> TarvBool32 {
        static_cast<Seen*>(data)->keys.push_back(Entry<Q::GetNameProc>("Qel", Q::kGetName)(key));
        return static_cast<Seen*>(data)->keys.size() < 2;
    };
    Entry<Q::DictPutProc>("Qel", Q::kDictPut)(sub, Atom("M"), mkInt(1));
    Entry<Q::DictPutProc>("Qel", Q::kDictPut)(sub, Atom("O"), mkInt(2));
    // At this point sub holds N, Self, M and O. The callback answers false once two keys are
    // stored, so the enumeration ends after Self, and its own result is false to tell the caller
    // it was cut short.
    EXPECT_FALSE(
        Entry<Q::EnumProc>("Qel", Q::kEnum)(sub, reinterpret_cast<TarvCallback>(cb), &seen));
    EXPECT_EQ(seen.keys, (std::vector<TarvAtom>{Atom("N"), Atom("Self")}));

    // Destroyed indirect objects read as null.
    TarvQelObj ind = Entry<Q::NewIntegerProc>("Qel", Q::kNewInteger)(doc, 1, 5);
    EXPECT_EQ(type(ind), 1);
    Entry<Q::DestroyProc>("Qel", Q::kDestroy)(ind);
    EXPECT_EQ(type(ind), 0);
    Entry<Q::CloseDocProc>("Qel", Q::kCloseDoc)(doc);
    // Handles do not keep a closed document alive. Using root after the close raises a parameter
    // error and does not reach freed memory.
    EXPECT_EQ(RaisedBy([&] { type(root); }), kTarvQelErrParameter);
}

TEST_F(QelEntries, StreamsAreFlateEncodedAndReadBackByQpdf) {
    TarvQelDoc doc = Entry<Q::NewDocProc>("Qel", Q::kNewDoc)(0);
    std::string content(5000, 'x');
    // The regular pattern packs well, which the size comparison at the end of the test relies on.
    for (size_t k = 0; k < content.size(); k += 11)
        content[k] = 'y';
    TarvStream mem = Entry<F::OpenMemStreamProc>("TarvSupport", F::kOpenMemStream)(
        content.data(), static_cast<int32_t>(content.size()));
    TarvQelObj attrs = Entry<Q::NewDictProc>("Qel", Q::kNewDict)(doc, 0, 2);
    Entry<Q::DictPutProc>("Qel", Q::kDictPut)(
        attrs, Atom("Filter"),
        Entry<Q::NewNameProc>("Qel", Q::kNewName)(doc, 0, Atom("FlateDecode")));
    TarvQelObj null = Entry<Q::NewNullProc>("Qel", Q::kNewNull)();
    TarvQelObj stm =
        Entry<Q::NewStreamProc>("Qel", Q::kNewStream)(doc, 1, mem, 0, 1, attrs, null, -1);
    // The source stream is closed before the new stream is first read, so the read below proves
    // that the PDF stream no longer depends on it.
    Entry<F::StreamCloseProc>("TarvSupport", F::kStreamClose)(mem);
    EXPECT_EQ(Entry<Q::GetTypeProc>("Qel", Q::kGetType)(stm), 8);
    // StreamLength reports 5000, the size of the content, although the bytes written to the file
    // are packed and fewer.
    EXPECT_EQ(Entry<Q::StreamLengthProc>("Qel", Q::kStreamLength)(stm), 5000);
    TarvStream in = Entry<Q::OpenStreamProc>("Qel", Q::kOpenStream)(stm, 0);
    // The buffer is 1000 bytes longer than the content, so a read that returned too much would
    // show up in the comparison.
    std::string back(6000, '\0');
    int32_t got = Entry<F::StreamReadProc>("TarvSupport", F::kStreamRead)(in, back.data(), 1, 6000);
    Entry<F::StreamCloseProc>("TarvSupport", F::kStreamClose)(in);
    EXPECT_EQ(back.substr(0, static_cast<size_t>(got)), content);
    TarvQelObj dict = Entry<Q::StreamDictProc>("Qel", Q::kStreamDict)(stm);
    EXPECT_EQ(Entry<Q::GetTypeProc>("Qel", Q::kGetType)(dict), 6);
    TarvQelObj root = Entry<Q::GetRootProc>("Qel", Q::kGetRoot)(doc);
    // The catalog refers to the stream from here on, so the saved file has a path from its root to
    // it.
    Entry<Q::DictPutProc>("Qel", Q::kDictPut)(root, Atom("Data"), stm);

    std::string path = tmp / "stream.pdf";
    SaveQel(doc, path, 0x2B, nullptr);
    auto check = Shell("qpdf --check " + path);
    EXPECT_EQ(check.status, 0) << check.out;
    // The b member of the handle is the object's number; the test hands it to qpdf to ask for the
    // same object in the saved file. This holds only if the save keeps the numbers.
    uint32_t num = stm.b;
    auto shown =
        Shell("qpdf --show-object=" + std::to_string(num) + " --filtered-stream-data " + path);
    EXPECT_EQ(shown.out, content);
    auto raw = Shell("qpdf --show-object=" + std::to_string(num) + " --raw-stream-data " + path);
    EXPECT_LT(raw.out.size(), content.size());
    Entry<Q::CloseDocProc>("Qel", Q::kCloseDoc)(doc);
}

// The data of a new stream: the host stream's bytes from start on, length of them or all the
// rest; the buffer the host reads through is smaller than some of the cases.
TEST_F(QelEntries, StreamDataStartsAtStartAndTakesLengthOrTheRest) {
    TarvQelDoc doc = Entry<Q::NewDocProc>("Qel", Q::kNewDoc)(0);
    std::string content(150000, '\0');
    // The letters repeat every 23 bytes, so data taken from a slightly wrong offset differs from
    // the expected part.
    for (size_t k = 0; k < content.size(); ++k)
        content[k] = static_cast<char>('a' + k % 23);
    // The members from and count say which part of content the stream must hold. A start past the
    // end counts as the end (200000 gives 0 bytes), a negative start counts as 0 without
    // shortening the length (-5 with 4 gives the first four bytes), and a length beyond the data
    // is cut to what is left (100 with 200000 gives 149900). The start 65535 with 3 bytes crosses
    // a multiple of 64 KiB.
    struct Case {
        int32_t start, length;
        size_t from, count;
    } cases[] = {{0, -1, 0, 150000},
                 {1, -1, 1, 149999},
                 {70000, -1, 70000, 80000},
                 {10, 5, 10, 5},
                 {65535, 3, 65535, 3},
                 {149999, -1, 149999, 1},
                 {150000, -1, 150000, 0},
                 {200000, -1, 150000, 0},
                 {-5, 4, 0, 4},
                 {100, 200000, 100, 149900}};
    TarvQelObj null = Entry<Q::NewNullProc>("Qel", Q::kNewNull)();
    for (const Case& c : cases) {
        TarvStream mem = Entry<F::OpenMemStreamProc>("TarvSupport", F::kOpenMemStream)(
            content.data(), static_cast<int32_t>(content.size()));
        TarvQelObj stm = Entry<Q::NewStreamProc>("Qel", Q::kNewStream)(doc, 1, mem, c.start, 0,
                                                                       null, null, c.length);
        Entry<F::StreamCloseProc>("TarvSupport", F::kStreamClose)(mem);
        TarvStream in = Entry<Q::OpenStreamProc>("Qel", Q::kOpenStream)(stm, 0);
        // One byte more than the whole content, so a stream that is too long cannot pass as
        // exactly full.
        std::string back(content.size() + 1, '\0');
        int32_t got = Entry<F::StreamReadProc>("TarvSupport", F::kStreamRead)(
            in, back.data(), 1, static_cast<int32_t>(back.size()));
        Entry<F::StreamCloseProc>("TarvSupport", F::kStreamClose)(in);
        back.resize(static_cast<size_t>(got));
        // The size is asserted first and the bytes are compared as a plain truth value, so a
        // failure prints the case and not 150,000 characters.
        ASSERT_EQ(back.size(), c.count) << c.start << " " << c.length;
        EXPECT_TRUE(back == content.substr(c.from, c.count)) << c.start << " " << c.length;
    }
    Entry<Q::CloseDocProc>("Qel", Q::kCloseDoc)(doc);
}

TEST_F(QelEntries, UserFileHeaderRevisionsAndIncrementalSaves) {
    TarvQelDoc doc = Entry<Q::NewDocProc>("Qel", Q::kNewDoc)(0);
    std::string path = tmp / "user.dat";
    SaveQel(doc, path, 0x2B, "%QVKLINE-2.1");
    Entry<Q::CloseDocProc>("Qel", Q::kCloseDoc)(doc);
    std::string first = ReadFile(path);
    // The header has 12 characters, and the line break makes 13: it stands alone on the first
    // line, with no PDF version before it.
    EXPECT_EQ(first.substr(0, 13), "%QVKLINE-2.1\n");
    EXPECT_EQ(RaisedBy([&] { OpenQel(path, "%FDF-"); }), kTarvQelErrHeader);

    // Two incremental updates; Qel 47 reports the three ends, the newest first.
    std::vector<int32_t> want{static_cast<int32_t>(first.size())};
    for (int k = 0; k < 2; ++k) {
        doc = OpenQel(path, "%QVKLINE-");
        TarvQelObj root = Entry<Q::GetRootProc>("Qel", Q::kGetRoot)(doc);
        Entry<Q::DictPutProc>("Qel", Q::kDictPut)(
            root, Atom("Rev"), Entry<Q::NewIntegerProc>("Qel", Q::kNewInteger)(doc, 0, k));
        EXPECT_TRUE(Entry<Q::IsDirtyProc>("Qel", Q::kIsDirty)(doc));
        // Read after the change and before the save: the file must still be the old one, and the
        // saved file must begin with exactly these bytes. Flags of 0 in the save below give this
        // appending update.
        std::string before = ReadFile(path);
        SaveQel(doc, path, 0, nullptr);
        Entry<Q::CloseDocProc>("Qel", Q::kCloseDoc)(doc);
        std::string after = ReadFile(path);
        EXPECT_EQ(after.compare(0, before.size(), before), 0);
        want.insert(want.begin(), static_cast<int32_t>(after.size()));
    }
    doc = OpenQel(path, "%QVKLINE-");
    std::vector<int32_t> ends;
    auto cb = +[](int32_t end, void* data) -> TarvBool32 {
        static_cast<std::vector<int32_t>*>(data)->push_back(end);
        return 1;
    };
    Entry<Q::EnumRevisionsProc>("Qel", Q::kEnumRevisions)(doc, reinterpret_cast<TarvCallback>(cb),
                                                          &ends);
    EXPECT_EQ(ends, want);
    // The document wrapper's revision search over these ends: target 0 counts the revisions,
    // an end within one byte finds its revision, an offset between revisions finds none.
    auto find = [&](int32_t target) {
        int16_t count = 0, before = 0;
        int32_t previous = 0x7FFFFFFF;
        bool found = false;
        for (int32_t n : ends) {
            // An end larger than the one before it breaks the newest-first order, as in a
            // linearized file, and the two count as one revision. For ends 1500 and 40000 the
            // count goes 1, 0, 1, so target 0 gives 1.
            if (n > previous) {
                --count;
                if (!found) --before;
            }
            if (target - 1 <= n && n <= target + 1) found = true;
            ++count;
            if (!found) ++before;
            previous = n;
        }
        // Revisions are numbered from 1 for the oldest, while the walk starts at the newest, hence
        // count minus before. For want[1] + 1 the walk passes one newer end, so 3 - 1 = 2.
        return target <= 0 ? count : found ? count - before : -1;
    };
    EXPECT_EQ(find(0), 3);
    EXPECT_EQ(find(want[2]), 1);
    EXPECT_EQ(find(want[1] + 1), 2);
    EXPECT_EQ(find(want[0] - 1), 3);
    EXPECT_EQ(find(want[2] + 40), -1);
    TarvQelObj root = Entry<Q::GetRootProc>("Qel", Q::kGetRoot)(doc);
    // The two updates wrote 0 and then 1 under Rev, so the newest section has to win over the
    // older one.
    EXPECT_EQ(Entry<Q::GetIntProc>("Qel", Q::kGetInt)(
                  Entry<Q::DictGetProc>("Qel", Q::kDictGet)(root, Atom("Rev"))),
              1);
    EXPECT_TRUE(
        Entry<TarvQelTool::NeedsTempSaveProc>("CoreTool", TarvQelTool::kNeedsTempSave)(doc));
    Entry<Q::CloseDocProc>("Qel", Q::kCloseDoc)(doc);
    // The open refused for its "%FDF-" header raised halfway, and it must not leave a document
    // behind either.
    EXPECT_EQ(tarv::host::pdf::LiveDocs(), 0u);
}

// Follows one document through creation, a full save, its last close, a reopening from the file
// and an update in place. The path p serves all of these and is released only at the end, after
// the document that was opened from it is closed.
TEST_F(QelEntries, PDDocumentsPagesInfoAndSave) {
    TarvPDDoc pd = Entry<P::NewDocProc>("PDModel", P::kNewDoc)();
    EXPECT_EQ(Entry<P::GetNumPagesProc>("PDModel", P::kGetNumPages)(pd), 0);
    // The page's sides are fixed numbers with 16 fraction bits, so 612 << 16 stands for 612 units.
    // The position -1 works while the document has no page yet. A created page comes back acquired
    // and has to be released, or the count of live pages at the end is not zero.
    TarvPDPage page =
        Entry<P::CreatePageProc>("PDModel", P::kCreatePage)(pd, -1, 0, 792 << 16, 612 << 16, 0);
    Entry<P::ReleasePageProc>("PDModel", P::kReleasePage)(page);
    page = Entry<P::CreatePageProc>("PDModel", P::kCreatePage)(pd, 0, 0, 100 << 16, 100 << 16, 0);
    Entry<P::ReleasePageProc>("PDModel", P::kReleasePage)(page);
    EXPECT_EQ(Entry<P::GetNumPagesProc>("PDModel", P::kGetNumPages)(pd), 2);
    // Pages are numbered from 0, so with two pages the number 2 is the first that does not exist.
    EXPECT_EQ(RaisedBy([&] { Entry<P::AcquirePageProc>("PDModel", P::kAcquirePage)(pd, 2); }),
              kTarvPDErrNoPage);
    Entry<P::SetInfoProc>("PDModel", P::kSetInfo)(pd, "Producer", "Tarv test", 9);
    Entry<P::SetInfoProc>("PDModel", P::kSetInfo)(pd, "Title", "x", 1);
    // Setting a key to null with length 0 is a valid call after the key had a value.
    Entry<P::SetInfoProc>("PDModel", P::kSetInfo)(pd, "Title", nullptr, 0);
    // First and last are both included: 1 to 1 removes exactly one of the two pages.
    Entry<P::DeletePagesProc>("PDModel", P::kDeletePages)(pd, 1, 1, nullptr, nullptr);
    EXPECT_EQ(Entry<P::GetNumPagesProc>("PDModel", P::kGetNumPages)(pd), 1);
    EXPECT_EQ(Entry<P::PermRequestProc>("PDModel", P::kPermRequest)(pd, 2, 3, nullptr), 0);
    TarvQelDoc qel = Entry<P::GetQelDocProc>("PDModel", P::kGetQelDoc)(pd);
    // Going to the object document and back gives the same handle, so there is one page-level
    // document for it and not a second wrapper with its own use count.
    EXPECT_EQ(Entry<P::FromQelDocProc>("PDModel", P::kFromQelDoc)(qel), pd);

    std::string path = tmp / "new.pdf";
    TarvPath p = PathOf(path);
    Entry<TarvPDSave::SaveProc>("CoreTool", TarvPDSave::kSave)(pd, kTarvPDSaveFull, p, nullptr,
                                                               nullptr, nullptr);
    auto check = Shell("qpdf --check " + path);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(Shell("qpdf --show-npages " + path).out, "1\n");
    EXPECT_NE(Shell("qpdf --show-object=trailer " + path).out.find("/Info"), std::string::npos);
    // Uses: one more and one less leave the document open; the last close ends it.
    Entry<P::AddRefProc>("PDModel", P::kAddRef)(pd);
    // The uses go 1, 2, 1 and the close brings them to 0. A close while another use remains would
    // not end the document, so AddRef and DropRef must stay in pairs.
    Entry<P::DropRefProc>("PDModel", P::kDropRef)(pd);
    Entry<P::CloseProc>("PDModel", P::kClose)(pd);
    EXPECT_EQ(RaisedBy([&] { Entry<P::AddRefProc>("PDModel", P::kAddRef)(pd); }), kTarvPDErrBadDoc);

    // Reopened from the file: the document holds the file, and an incremental save in place
    // keeps the old bytes.
    pd = Entry<P::OpenDocProc>("PDModel", P::kOpenDoc)(p, nullptr, nullptr, 0);
    // This handle is borrowed: the test never closes it, and the live-file count at the end shows
    // that closing the document does.
    TarvFile file = Entry<P::GetFileProc>("PDModel", P::kGetFile)(pd);
    EXPECT_EQ(Entry<F::GetLengthProc>("TarvSupport", F::kGetLength)(file),
              static_cast<int32_t>(ReadFile(path).size()));
    std::string before = ReadFile(path);
    Entry<P::SetInfoProc>("PDModel", P::kSetInfo)(pd, "Author", "A", 1);
    // The flag follows the state on disk: the changed Author sets it, and the save into the
    // document's own path clears it again.
    EXPECT_TRUE(Entry<P::GetFlagsProc>("PDModel", P::kGetFlags)(pd) & kTarvPDDocNeedsSave);
    Entry<TarvPDSave::SaveProc>("CoreTool", TarvPDSave::kSave)(pd, 0, p, nullptr, nullptr, nullptr);
    std::string after = ReadFile(path);
    EXPECT_EQ(after.compare(0, before.size(), before), 0);
    EXPECT_GT(after.size(), before.size());
    check = Shell("qpdf --check " + path);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_FALSE(Entry<P::GetFlagsProc>("PDModel", P::kGetFlags)(pd) & kTarvPDDocNeedsSave);
    Entry<P::CloseProc>("PDModel", P::kClose)(pd);
    Entry<F::ReleasePathProc>("TarvSupport", F::kReleasePath)(nullptr, p);
    // The counts are taken after the last close and release, so anything above zero is a handle
    // that some step of this test kept open.
    EXPECT_EQ(tarv::host::fs::LiveFiles(), 0u);
    EXPECT_EQ(tarv::host::fs::LivePaths(), 0u);
    EXPECT_EQ(tarv::host::pdf::LivePages(), 0u);
}

TEST_F(QelEntries, BadDocumentsRaiseWithTheLayersCodes) {
    std::string path = tmp / "bad.pdf";
    // The 50,000 open brackets never close. The parser must stop at its nesting limit with an
    // error code and not recurse until the stack ends, and the repair that OpenQel asks for must
    // not hide that code.
    WriteFile(path, "%PDF-1.7\n1 0 obj\n" + std::string(50000, '[') + "\nendobj\n");
    EXPECT_EQ(RaisedBy([&] { OpenQel(path, nullptr); }), kTarvQelErrLimit);
    WriteFile(path, "not a document");
    EXPECT_EQ(RaisedBy([&] { OpenQel(path, nullptr); }), kTarvQelErrHeader);
    // The file layer's own code comes through unchanged, so a caller can tell a missing file from
    // a broken one.
    EXPECT_EQ(RaisedBy([&] { OpenQel(tmp / "missing.pdf", nullptr); }),
              static_cast<uint32_t>(kTarvFileErrNotFound));
    // A handle made by hand that no call gave out: it is looked up and refused, not followed.
    TarvQelObj bogus{0x5FFFFFFF, 3};
    EXPECT_EQ(RaisedBy([&] { Entry<Q::GetTypeProc>("Qel", Q::kGetType)(bogus); }),
              kTarvQelErrParameter);
}

} // namespace
