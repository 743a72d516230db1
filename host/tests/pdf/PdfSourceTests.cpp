// Documents read where their file lies: a read-only mapping that is the file's bytes, shared by
// prefixes; a file cut shorter or rewritten under a document fails with an error that names it
// wherever the document hands out what it read, never with a crash; a fault outside every
// document's mapping still ends the process; the one-pass search finds what a plain search
// finds, across the windows it reads in, without keeping a large file resident.
#include "PdfTestSupport.h"

#include "pdf/model/Document.h"
#include "pdf/model/Parser.h"
#include "pdf/entries/QelHandles.h"
#include "pdf/model/SaveFile.h"

#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvTelvorHFT.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace tarv::testing::pdf;
using namespace tarv::pdf;

namespace {

// A document whose later objects lie well past its first pages: a padding string, then a
// stream, then a dictionary; saved whole by the layer's own writer.
struct Layout {
    uint32_t pad = 0, stream = 0, dict = 0;
    size_t padAt = 0, streamAt = 0, dictAt = 0, size = 0;
};

Layout WriteDocument(const std::string& path) {
    auto doc = Document::Create(true);
    Layout l;
    l.pad = doc->Add(Object::String(std::string(256 * 1024, 'p')));
    l.stream = doc->Add(Object::Stream(Object::Dict().node, std::string(64 * 1024, 's')));
    Object d = Object::Dict();
    d.node->Put("Late", Object::Int(7));
    l.dict = doc->Add(d);
    SaveOptions full;
    full.full = true;
    SavedFile saved;
    if (SaveToPath(*doc, full, path, saved) != 0) throw std::runtime_error("no fixture");
    auto reread = Document::Open(SourceBytes::MapFile(path));
    l.padAt = static_cast<size_t>(reread->DefinedAt(l.pad));
    l.streamAt = static_cast<size_t>(reread->DefinedAt(l.stream));
    l.dictAt = static_cast<size_t>(reread->DefinedAt(l.dict));
    l.size = ReadFile(path).size();
    return l;
}

// The error a call fails with; code 0 when it does not fail.
template <class F> Error FailureOf(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e;
    }
    return Error(0, "");
}

void ExpectChanged(const Error& e, const std::string& path) {
    EXPECT_EQ(e.code, kErrChanged) << e.what();
    EXPECT_EQ(std::string(e.what()), path + " changed while it was read");
}

class PdfSource : public ::testing::Test {
protected:
    TempDir tmp;
    std::string path = tmp / "doc.pdf";
};

TEST_F(PdfSource, AMappingIsTheFilesBytesAndPrefixesShareIt) {
    Layout l = WriteDocument(path);
    SourcePtr s = SourceBytes::MapFile(path);
    EXPECT_TRUE(s->IsMapped());
    EXPECT_EQ(s->Name(), path);
    EXPECT_GE(s->Fd(), 0);
    EXPECT_EQ(s->View(), ReadFile(path));
    EXPECT_FALSE(s->Changed());
    SourcePtr p = SourceBytes::Prefix(s, 100);
    EXPECT_EQ(p->size(), 100u);
    EXPECT_EQ(p->data(), s->data());
    EXPECT_EQ(p->Fd(), s->Fd());
    // The source keeps a file of its own: closing the one it was made from changes nothing.
    int fd = open(path.c_str(), O_RDONLY);
    SourcePtr m = SourceBytes::Map(fd, "named");
    close(fd);
    EXPECT_EQ(m->Name(), "named");
    char head[6] = {};
    EXPECT_EQ(pread(m->Fd(), head, 5, 0), 5);
    EXPECT_STREQ(head, "%PDF-");
    auto doc = Document::Open(m);
    EXPECT_EQ(doc->Get(l.dict).node->Find("Late")->i, 7);
    EXPECT_EQ(SourceBytes::Of(std::string("abc"))->Fd(), -1);
    EXPECT_EQ(SourceBytes::Of(std::string("abc"))->Name(), "");
}

TEST_F(PdfSource, FilesThatCannotBeMappedAreReadOrNamedInTheError) {
    WriteFile(tmp / "empty", "");
    SourcePtr empty = SourceBytes::MapFile(tmp / "empty");
    EXPECT_FALSE(empty->IsMapped());
    EXPECT_EQ(empty->size(), 0u);
    SourcePtr device = SourceBytes::MapFile("/dev/null");
    EXPECT_FALSE(device->IsMapped());
    EXPECT_EQ(device->size(), 0u);
    Error e = FailureOf([&] { SourceBytes::MapFile(tmp / "missing.pdf"); });
    EXPECT_EQ(e.code, kErrRead);
    EXPECT_NE(std::string(e.what()).find(tmp / "missing.pdf"), std::string::npos) << e.what();
}

// A file cut shorter after the document opened: each read of what it lost fails naming the
// file, the bytes read as zeros rather than faulting, and what was read before stays.
TEST_F(PdfSource, AFileCutShorterFailsWhereItIsRead) {
    const Layout l = WriteDocument(path);
    struct Cut {
        const char* what;
        size_t length;
    };
    const Cut cuts[] = {{"to nothing", 0},
                        {"inside the header", 5},
                        {"inside the padding", l.padAt + 4096},
                        {"just before the stream", l.streamAt - 1},
                        {"inside the stream", l.streamAt + 32 * 1024}};
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.what);
        WriteDocument(path);
        auto doc = Document::Open(SourceBytes::MapFile(path));
        const Object root = doc->Root(); // read before the cut
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.length)), 0);
        EXPECT_TRUE(doc->Source()->Changed());
        ExpectChanged(FailureOf([&] { doc->Get(l.dict); }), path);
        Error e = FailureOf([&] {
            const Object& s = doc->Get(l.stream);
            doc->StreamRaw(s, l.stream);
        });
        ExpectChanged(e, path);
        EXPECT_EQ(doc->Source()->View()[l.size - 1], '\0');
        EXPECT_TRUE(doc->Source()->Damaged());
        EXPECT_EQ(root.node->Find("Type")->name, "Catalog");
        ExpectChanged(FailureOf([&] { Document::Open(doc->Source()); }), path);
    }
}

// A file rewritten in place to the same length: what no longer parses, and every stream read,
// fail naming the file; a fresh open of the same bytes reads them as they are now.
TEST_F(PdfSource, AFileRewrittenInPlaceIsSeenChanged) {
    const Layout l = WriteDocument(path);
    auto doc = Document::Open(SourceBytes::MapFile(path));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(l.padAt));
        f << std::string(l.size - l.padAt - 64, 'x');
    }
    // A rewrite within the clock's tick leaves the time as it was; the test moves it on.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += 1;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_FALSE(doc->Source()->Damaged());
    EXPECT_TRUE(doc->Source()->Changed());
    ExpectChanged(FailureOf([&] { doc->Get(l.dict); }), path);
    ExpectChanged(FailureOf([&] { doc->Source()->Check(); }), path);
}

// A file replaced by a rename while it is read, as a store another run rewrites is: the old
// file loses its last link and with it its change time, but the bytes read stay what they
// were, so nothing has changed for the document, and a fresh open reads the new file.
TEST_F(PdfSource, AFileReplacedByRenameWhileItIsReadIsNotChanged) {
    const Layout l = WriteDocument(path);
    const std::string before = ReadFile(path);
    struct stat was;
    ASSERT_EQ(stat(path.c_str(), &was), 0);
    // The rename's change time must fall in a later tick of the file system's clock than the
    // file's own, or the old check could not have told them apart.
    struct timespec now {};
    do {
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (now.tv_sec == was.st_ctim.tv_sec && now.tv_nsec <= was.st_ctim.tv_nsec);
    auto doc = Document::Open(SourceBytes::MapFile(path));
    const std::string next = tmp / "doc.pdf.next";
    Layout other = WriteDocument(next);
    ASSERT_EQ(rename(next.c_str(), path.c_str()), 0);
    struct stat gone;
    ASSERT_EQ(fstat(doc->Source()->Fd(), &gone), 0);
    ASSERT_EQ(gone.st_nlink, 0u);
    ASSERT_TRUE(gone.st_ctim.tv_sec != was.st_ctim.tv_sec ||
                gone.st_ctim.tv_nsec != was.st_ctim.tv_nsec);

    EXPECT_FALSE(doc->Source()->Changed());
    EXPECT_NO_THROW(doc->Source()->Check());
    EXPECT_EQ(doc->Get(l.dict).node->Find("Late")->i, 7);
    const Object& s = doc->Get(l.stream);
    EXPECT_EQ(doc->StreamRaw(s, l.stream), std::string(64 * 1024, 's'));
    EXPECT_EQ(doc->Source()->View(), before);
    auto fresh = Document::Open(SourceBytes::MapFile(path));
    EXPECT_FALSE(fresh->Source()->SameFile(*doc->Source()));
    EXPECT_EQ(fresh->Get(other.dict).node->Find("Late")->i, 7);
}

// A fault in a mapping that no source made is not the guard's: the process ends as it would
// without the guard.
TEST_F(PdfSource, AFaultOutsideEveryDocumentStillEndsTheProcess) {
    WriteDocument(path);
    SourcePtr guarded = SourceBytes::MapFile(path); // the guard is installed
    ASSERT_TRUE(guarded->IsMapped());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            int fd = open(path.c_str(), O_RDONLY);
            void* p = mmap(nullptr, 1 << 20, PROT_READ, MAP_PRIVATE, fd, 0);
            if (ftruncate(open(path.c_str(), O_RDWR), 0) != 0) _exit(0);
            volatile char c = static_cast<const char*>(p)[8192];
            (void)c;
            _exit(0);
        },
        "");
}

// The search over windows finds what a plain search finds, in the whole file and in parts of
// it: marks at the start and the end of the file, marks that overlap one another, and runs of
// marks over every place where a window of 8 MiB overlapping the next by up to 16 bytes could
// end, and over every MiB boundary.
TEST_F(PdfSource, OnePassSearchFindsWhatAPlainSearchFinds) {
    const std::vector<std::string_view> marks{"obj", "/ByteRange", "/Contents <", "/Contents<",
                                              "/Type /Sig", "/Type/Sig", "/FT /Sig", "/FT/Sig"};
    const size_t size = 20u << 20;
    std::string bytes(size, '\0');
    auto put = [&](size_t at, std::string_view s) {
        if (at + s.size() <= size) bytes.replace(at, s.size(), s);
    };
    size_t k = 0;
    auto run = [&](size_t from, size_t to) {
        for (size_t at = from; at < to; ++k) {
            put(at, marks[k % marks.size()]);
            at += marks[k % marks.size()].size();
        }
    };
    for (size_t window = 1; window <= 2; ++window)
        run(window * ((8u << 20) - 16) - 24, window * (8u << 20) + 24);
    for (size_t mib = 1; mib < 20; ++mib)
        run((mib << 20) - 12 - mib % 7, (mib << 20) + 12);
    put(0, "obj");
    put(1000, "/Contents <");
    put(1010, "/Contents<"); // starts in the space of the one before
    put(size - 3, "obj");
    std::vector<std::pair<size_t, size_t>> want;
    for (size_t m = 0; m < marks.size(); ++m)
        for (size_t at = bytes.find(marks[m]); at != std::string::npos;
             at = bytes.find(marks[m], at + 1))
            want.emplace_back(at, m);
    std::sort(want.begin(), want.end());
    ASSERT_GT(want.size(), 60u);
    WriteFile(path, bytes);
    // The whole, and parts that begin or end inside a mark (a mark that begins in a part is
    // found whole).
    const std::pair<size_t, size_t> parts[] = {{0, size},
                                               {(8u << 20) - 30, (16u << 20) - 7},
                                               {1005, (1u << 20) + 3},
                                               {size - 2, size}};
    for (SourcePtr s : {SourceBytes::Of(bytes), SourceBytes::MapFile(path)})
        for (auto [from, to] : parts) {
            SCOPED_TRACE(std::string(s->IsMapped() ? "mapped" : "in memory") + " from " +
                         std::to_string(from) + " to " + std::to_string(to));
            std::vector<std::pair<size_t, size_t>> got, part;
            s->FindAll(
                marks, [&](size_t at, size_t which) { got.emplace_back(at, which); }, from, to);
            for (auto w : want)
                if (w.first >= from && w.first < to) part.push_back(w);
            EXPECT_EQ(got, part);
        }
}

// The resident part of the mapping that holds address p, from the process's own map.
size_t ResidentKiB(const void* p) {
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool in = false;
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    while (std::getline(maps, line)) {
        unsigned long from, to;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2) {
            in = from <= a && a < to;
            continue;
        }
        if (in && line.rfind("Rss:", 0) == 0) return std::stoul(line.substr(4));
    }
    return 0;
}

TEST_F(PdfSource, ASearchOfALargeFileDoesNotKeepItResident) {
    const size_t size = 64u << 20;
    {
        std::ofstream out(path, std::ios::binary);
        std::string page(4096, 'a');
        page.replace(100, 3, "obj");
        for (size_t i = 0; i < size; i += page.size())
            out << page;
    }
    SourcePtr s = SourceBytes::MapFile(path);
    size_t hits = 0;
    s->FindAll({"obj", "/Type"}, [&](size_t at, size_t which) { hits += at % 4096 == 100 && !which; });
    EXPECT_EQ(hits, size / 4096);
    EXPECT_LT(ResidentKiB(s->data()), 16u * 1024) << "KiB resident of a 64 MiB mapping";
}

// A long hex string of a mapped file is read whole, and the pages under it are let go as it is
// read: its text and its bytes are not both resident.  Read again, it is the same.
TEST_F(PdfSource, ALongHexStringIsReadWholeWithoutKeepingItsPagesResident) {
    std::string bytes(12u << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    static const char* digits = "0123456789abcdef";
    {
        std::ofstream out(path, std::ios::binary);
        out << "1 0 obj\n<";
        for (unsigned char c : bytes)
            out << digits[c >> 4] << digits[c & 15];
        out << ">\nendobj\n";
    }
    SourcePtr s = SourceBytes::MapFile(path);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        IndirectObject io = ParseIndirect(s, 0, nullptr);
        ASSERT_EQ(io.obj.kind, Kind::String);
        EXPECT_TRUE(io.obj.Str() == bytes) << "the string's bytes differ";
        EXPECT_LT(ResidentKiB(s->data()), 4u * 1024) << "KiB resident of a 24 MiB mapping";
    }
}

// Through the host's tables: a PD document opened from a file reads it mapped; cut shorter, its
// objects raise the layer's code for a changed file and the signed-bytes reads of the signature
// plug-in stop short or raise, never crash; a save leaves it reading the saved file, mapped.
class PdfSourceEntries : public HostTest {
protected:
    static tarv::pdf::Document& Doc(TarvPDDoc pd) {
        namespace hp = tarv::host::pdf;
        return *hp::DocRec(hp::PDRec(pd).qel).doc;
    }
    static void Close(TarvPDDoc pd) { Entry<TarvPDModel::CloseProc>("PDModel", TarvPDModel::kClose)(pd); }

    TempDir tmp;
    std::string path = tmp / "doc.pdf";
};

TEST_F(PdfSourceEntries, ADocumentCutShorterRaisesAndItsSignedBytesReadsStopShort) {
    const Layout l = WriteDocument(path);
    TarvPDDoc pd = OpenPD(path);
    ASSERT_TRUE(Doc(pd).Source()->IsMapped());
    namespace hp = tarv::host::pdf;
    TarvQelDocRec& qel = hp::DocRec(hp::PDRec(pd).qel);
    TarvFile file = Entry<TarvPDModel::GetFileProc>("PDModel", TarvPDModel::kGetFile)(pd);
    const size_t cut = l.padAt + 10;
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(cut)), 0);

    EXPECT_EQ(RaisedBy([&] { hp::Decode(hp::EncodeIndirect(qel, l.dict)); }), kTarvQelErrChanged);
    namespace T = TarvTelvor;
    auto setPos = Entry<T::StreamSetPosProc>("TelvorHFT", T::kStreamSetPos);
    auto read = Entry<T::StreamReadProc>("TelvorHFT", T::kStreamRead);
    EXPECT_EQ(Entry<T::StreamLengthProc>("TelvorHFT", T::kStreamLength)(file),
              static_cast<int32_t>(cut));
    EXPECT_EQ(RaisedBy([&] { setPos(file, static_cast<int32_t>(l.size - 100)); }),
              kTarvSigErrPosition);
    std::vector<uint8_t> block(1 << 20);
    setPos(file, 0);
    EXPECT_EQ(read(file, block.data(), static_cast<int32_t>(block.size())),
              static_cast<int32_t>(cut));
    EXPECT_EQ(read(file, block.data(), static_cast<int32_t>(block.size())), 0);
    Close(pd);
}

TEST_F(PdfSourceEntries, ASavedDocumentReadsTheSavedFileMapped) {
    const Layout l = WriteDocument(path);
    TarvPDDoc pd = OpenPD(path);
    Doc(pd).Replace(l.dict, Object::Int(8));
    const std::string saved = tmp / "saved.pdf";
    TarvPath p = PathOf(saved);
    Entry<TarvPDSave::SaveProc>("CoreTool", TarvPDSave::kSave)(pd, 0, p, nullptr, nullptr, nullptr);
    ReleasePath(p);
    const SourcePtr& now = Doc(pd).Source();
    EXPECT_TRUE(now->IsMapped());
    EXPECT_EQ(now->Name(), saved);
    EXPECT_EQ(now->View(), ReadFile(saved));
    EXPECT_EQ(Doc(pd).RevisionEnds().front(), static_cast<int64_t>(now->size()));
    EXPECT_EQ(Doc(pd).Get(l.dict).i, 8);
    EXPECT_EQ(Doc(pd).Get(l.pad).Str().size(), 256u * 1024);
    auto check = Shell("qpdf --check " + saved);
    EXPECT_EQ(check.status, 0) << check.out;
    Close(pd);
}

// The Qel save into a file open for reading and writing in place, the very file the document
// reads: an update leaves what was read before readable and the document reading the grown
// file (or, saving a copy, the bytes it read); a whole save, whose objects move, is written from
// what the document read, not from what it overwrote.
TEST_F(PdfSourceEntries, QelSavesIntoTheFileTheDocumentReads) {
    namespace Q = TarvQel;
    namespace F = TarvFiles;
    const std::pair<const char*, uint32_t> saves[] = {
        {"update", 0u}, {"update copied", kTarvQelSaveCopy}, {"whole", kTarvQelSaveFull}};
    const std::string longer(300 * 1024, 'q');
    for (auto [what, flags] : saves) {
        SCOPED_TRACE(what);
        const Layout l = WriteDocument(path);
        const std::string before = ReadFile(path);
        TarvPath p = PathOf(path);
        TarvQelOpenParams params{sizeof(TarvQelOpenParams), 0, nullptr, p, nullptr};
        TarvQelDoc qel = Entry<Q::OpenDocProc>("Qel", Q::kOpenDoc)(&params);
        tarv::pdf::Document& doc = *tarv::host::pdf::DocRec(qel).doc;
        const Object stream = doc.Get(l.stream);
        doc.Replace(l.pad, Object::String(longer)); // what follows it moves in a whole save
        TarvFile file = nullptr;
        ASSERT_EQ(Entry<F::OpenProc>("TarvSupport", F::kOpen)(
                      nullptr, p, kTarvFileRead | kTarvFileWrite, &file),
                  0);
        TarvQelSaveParams save{sizeof(TarvQelSaveParams), nullptr, 0, {}};
        Entry<TarvQelTool::SaveToFileProc>("CoreTool", TarvQelTool::kSaveToFile)(qel, file, flags,
                                                                                 &save);
        Entry<F::CloseProc>("TarvSupport", F::kClose)(file);
        ReleasePath(p);
        const std::string after = ReadFile(path);
        if (!(flags & kTarvQelSaveFull)) {
            EXPECT_EQ(after.compare(0, before.size(), before), 0);
        }
        auto check = Shell("qpdf --check " + path);
        EXPECT_EQ(check.status, 0) << check.out;
        auto data = Shell("qpdf --show-object=" + std::to_string(l.stream) + " --raw-stream-data " +
                          path);
        EXPECT_EQ(data.out, std::string(64 * 1024, 's'));
        EXPECT_TRUE(doc.Source()->IsMapped());
        EXPECT_EQ(doc.Source()->View(), (flags & kTarvQelSaveCopy) ? before : after);
        EXPECT_EQ(doc.StreamRaw(stream, l.stream), std::string(64 * 1024, 's'));
        EXPECT_EQ(doc.Get(l.dict).node->Find("Late")->i, 7);
        EXPECT_EQ(doc.Get(l.pad).Str(), longer);
        Entry<Q::CloseDocProc>("Qel", Q::kCloseDoc)(qel);
    }
}

} // namespace
