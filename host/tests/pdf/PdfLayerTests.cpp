// The pure object layer: documents of three producers, repair, saving checked by qpdf,
// revisions, headers of user data files and hostile input.
#include "ClassicPdf.h"
#include "PdfTestSupport.h"

#include "pdf/model/Document.h"
#include "pdf/model/Filters.h"
#include "pdf/model/Pages.h"
#include "pdf/model/Writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace tarv::pdf;
using namespace tarv::testing::pdf;
using tarv::testing::ClassicPdf;

namespace {

// Loads every object and decodes every stream whose filters the layer undoes.
size_t WalkAll(Document& doc) {
    size_t n = 0;
    for (uint32_t num : doc.ObjectNumbers()) {
        const Object& o = doc.Get(num);
        // CanDecode must be asked first: StreamData raises the filter error for a filter the layer
        // does not undo, such as DCTDecode, and that would end the walk on a perfectly valid
        // image.
        if (o.kind == Kind::Stream && CanDecode(*o.node->dict)) doc.StreamData(o, num);
        ++n;
    }
    return n;
}

// Saves, then moves the document onto the saved bytes, so the next call can append to them. An
// incremental save writes the old source first and the result is the whole new file; with a source
// of 1000 bytes and an update of 300, the sink holds 1300 and Rebase gets only the last 300. A
// full save, or a document without a source, has prefix 0 and hands over everything.
std::string SaveTo(Document& doc, const SaveOptions& opt) {
    StringSink sink;
    size_t prefix = opt.full || !doc.Source() ? 0 : doc.Source()->size();
    SaveResult r = Save(doc, sink, opt);
    doc.Rebase(std::string_view(sink.out).substr(prefix), r.written, r.xrefOffset, r.xrefStream,
               r.end, opt.full);
    return sink.out;
}

int QpdfPages(const std::string& path) {
    // Output that does not begin with a number gives 0, so a failure of qpdf shows up as a wrong
    // page count and not as an exception.
    return std::atoi(Shell("qpdf --show-npages " + path).out.c_str());
}

bool QpdfCheck(const std::string& path, std::string* out = nullptr) {
    // qpdf ends with a status other than 0 for warnings too, so this check demands a file without
    // complaints, not just a readable one. The report is filled in either way for the failure
    // message.
    auto r = Shell("qpdf --check " + path);
    if (out) *out = r.out;
    return r.status == 0;
}

struct Producer {
    const char* file;
    // What LastXrefIsStream must answer for the file: true if its last cross-reference section is
    // a stream, false if it is a classic table.
    bool xrefStream;
};

class Producers : public ::testing::TestWithParam<Producer> {};

TEST_P(Producers, OpenWalkAndSaveBothWays) {
    TempDir tmp;
    std::string src = (DataDir() / GetParam().file).string();
    // Two separate documents are opened from the same fixture. This one is walked and then updated
    // incrementally, and copy is saved in full; one document could not serve both, because SaveTo
    // rebases it onto the output.
    auto doc = Document::Open(Fixture(GetParam().file));
    EXPECT_FALSE(doc->WasRepaired());
    EXPECT_GT(WalkAll(*doc), 5u);
    EXPECT_EQ(static_cast<int>(ListPages(*doc).size()), QpdfPages(src));
    EXPECT_EQ(doc->LastXrefIsStream(), GetParam().xrefStream);

    // A full save of every object passes qpdf's check and keeps the pages.
    auto copy = Document::Open(Fixture(GetParam().file));
    SaveOptions full;
    full.full = true;
    WriteFile(tmp / "full.pdf", SaveTo(*copy, full));
    std::string report;
    EXPECT_TRUE(QpdfCheck(tmp / "full.pdf", &report)) << report;
    EXPECT_EQ(QpdfPages(tmp / "full.pdf"), QpdfPages(src));

    // An incremental update keeps the original bytes as a prefix and adds a revision.
    Object root = doc->Root();
    root.node->Put("TarvMark", Object::String("incremental"));
    doc->Touch(*root.node);
    std::string original(doc->Source()->View());
    std::string updated = SaveTo(*doc, SaveOptions{});
    ASSERT_GT(updated.size(), original.size());
    EXPECT_EQ(updated.compare(0, original.size(), original), 0);
    WriteFile(tmp / "inc.pdf", updated);
    EXPECT_TRUE(QpdfCheck(tmp / "inc.pdf", &report)) << report;
    auto xref = Shell("qpdf --show-xref " + (tmp / "inc.pdf"));
    // The catalog's number comes from the trailer, since the four producers number their objects
    // differently.
    const Object* r = doc->Trailer().node->Find("Root");
    ASSERT_TRUE(r);
    std::string rootLine = std::to_string(r->num) + "/0: uncompressed; offset = ";
    size_t at = xref.out.find(rootLine);
    ASSERT_NE(at, std::string::npos) << xref.out;
    // The offset qpdf uses for the catalog must lie at or past the old end, for example at 1000 or
    // more if the original had 1000 bytes. This proves that the new section's entry replaced the
    // old one and that the catalog stands on its own, not in an object stream.
    EXPECT_GE(std::stoll(xref.out.substr(at + rootLine.size())),
              static_cast<long long>(original.size()));
    auto shown = Shell("qpdf --show-object=" + std::to_string(r->num) + " " + (tmp / "inc.pdf"));
    EXPECT_NE(shown.out.find("incremental"), std::string::npos) << shown.out;
    // The comparison is with a fresh opening and not with a fixed number, because the linearized
    // file already starts with two ends.
    ASSERT_EQ(doc->RevisionEnds().size(),
              1 + Document::Open(Fixture(GetParam().file))->RevisionEnds().size());
    EXPECT_EQ(doc->RevisionEnds().front(), static_cast<int64_t>(updated.size()));
}

INSTANTIATE_TEST_SUITE_P(Files, Producers,
                         ::testing::Values(Producer{"cairo.pdf", false}, Producer{"gs.pdf", false},
                                           Producer{"qpdf-objstm.pdf", true},
                                           Producer{"qpdf-linear.pdf", false}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the two files with a hyphen need a spelling of their own;
                             // the others use the file name up to the dot.
                             std::string n = info.param.file;
                             return n.substr(0, n.find('.')) == "qpdf-objstm"
                                        ? std::string("qpdfObjStm")
                                    : n.substr(0, n.find('.')) == "qpdf-linear"
                                        ? std::string("qpdfLinear")
                                        : n.substr(0, n.find('.'));
                         });

TEST(PdfRepair, ShiftedOffsetsOpenThroughRepairWithTheSameContent) {
    auto good = Document::Open(Fixture("cairo.pdf"));
    auto shifted = Document::Open(Fixture("shifted.pdf"));
    // Opening succeeds, but only because the objects were found again by the repair; the strict
    // opening further down must throw for the same file.
    EXPECT_TRUE(shifted->WasRepaired());
    auto a = ListPages(*good), b = ListPages(*shifted);
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
        // Pages are compared through their decoded contents and not through object numbers or
        // offsets. The same page count alone would not show that the repair joined the right
        // objects.
        const Object* ca = DictFind(good->Get(a[k].num), "Contents");
        const Object* cb = DictFind(shifted->Get(b[k].num), "Contents");
        ASSERT_TRUE(ca && cb);
        EXPECT_EQ(good->StreamData(good->Resolve(*ca), ca->num),
                  shifted->StreamData(shifted->Resolve(*cb), cb->num));
    }
    EXPECT_THROW(Document::Open(Fixture("shifted.pdf"), OpenOptions{"%PDF-", false}), Error);

    // An incremental save of the repaired file lists every object, so the result is sound.
    TempDir tmp;
    Object root = shifted->Root();
    // The source still has the wrong offsets and an incremental save may not change those bytes,
    // so the new section alone has to lead a reader to the right places.
    root.node->Put("TarvMark", Object::Int(1));
    shifted->Touch(*root.node);
    std::string original(shifted->Source()->View());
    std::string updated = SaveTo(*shifted, SaveOptions{});
    EXPECT_EQ(updated.compare(0, original.size(), original), 0);
    WriteFile(tmp / "fixed.pdf", updated);
    std::string report;
    // The text is searched for warnings as well, since a reader that had to rebuild the table
    // would say so there.
    EXPECT_EQ(Shell("qpdf --check " + (tmp / "fixed.pdf")).out.find("WARNING"), std::string::npos);
    EXPECT_TRUE(QpdfCheck(tmp / "fixed.pdf", &report)) << report;
}

TEST(PdfUserFile, HeaderLineIsWrittenExactlyAndReadBack) {
    auto doc = Document::Create();
    Object root = doc->Root();
    root.node->Put("Version", Object::Int(2));
    SaveOptions opt;
    opt.full = true;
    opt.header = "%QVKLINE-2.1";
    StringSink sink;
    // Save is called directly, without Rebase, because the bytes are opened as a new document
    // below.
    Save(*doc, sink, opt);
    EXPECT_EQ(sink.out.substr(0, 13), "%QVKLINE-2.1\n");
    auto bytes = std::make_shared<const std::string>(sink.out);
    // The option is only the beginning of the header: "%QVKLINE-" accepts version 2.1, and
    // HeaderLine then gives the full line without its line break.
    auto back = Document::Open(bytes, OpenOptions{"%QVKLINE-", true});
    EXPECT_FALSE(back->WasRepaired());
    const Object* v = DictFind(back->Root(), "Version");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->i, 2);
    EXPECT_EQ(back->HeaderLine(), "%QVKLINE-2.1");
    try {
        // With the default options the same bytes are refused for their header. ADD_FAILURE is
        // reached only if the opening did not throw, so a missing error cannot pass unnoticed.
        Document::Open(bytes);
        ADD_FAILURE() << "opened as PDF";
    } catch (const Error& e) {
        EXPECT_EQ(e.code, kErrHeader);
    }
    // A header with a line break or without "%" is refused.
    for (const char* bad : {"%QVKLINE-2.1\n1 0 obj", "QVKLINE-2.1", ""}) {
        opt.header = bad;
        if (!*bad) continue;
        EXPECT_THROW(Save(*doc, sink, opt), Error) << bad;
    }
    auto fdf = Document::Open(Fixture("small.fdf"), OpenOptions{"%FDF-", true});
    EXPECT_TRUE(DictFind(fdf->Root(), "FDF"));
}

TEST(PdfRevisions, EndOffsetsOfThreeRevisionsNewestFirst) {
    auto doc = Document::Create(true);
    SaveOptions full;
    full.full = true;
    // SaveTo gives the whole file, old bytes included, so the size after a save is directly the
    // offset at which that revision ends.
    size_t e1 = SaveTo(*doc, full).size();
    std::vector<size_t> sizes{e1};
    for (int k = 0; k < 2; ++k) {
        uint32_t num = doc->Add(Object::String("revision " + std::to_string(k + 2)));
        Object root = doc->Root();
        root.node->Put("R" + std::to_string(k), Object::Ref(num, 0));
        // Only the catalog needs Touch. The new string was made by Add, which gave it a number,
        // and the catalog changed by gaining the reference to it.
        doc->Touch(*root.node);
        sizes.push_back(SaveTo(*doc, SaveOptions{}).size());
    }
    std::vector<int64_t> want{static_cast<int64_t>(sizes[2]), static_cast<int64_t>(sizes[1]),
                              static_cast<int64_t>(sizes[0])};
    EXPECT_EQ(doc->RevisionEnds(), want);
    // The first list was kept up by Rebase while saving; this one is worked out from the bytes
    // alone. Both must agree, or a document would report other revisions after it is reopened.
    auto reread = Document::Open(doc->Source());
    EXPECT_EQ(reread->RevisionEnds(), want);
    EXPECT_EQ(DictFind(reread->Root(), "R1")->num, DictFind(doc->Root(), "R1")->num);

    // The same in a file whose sections are cross-reference streams.
    auto xs = Document::Create(true);
    full.xrefStream = true;
    std::vector<int64_t> ends{static_cast<int64_t>(SaveTo(*xs, full).size())};
    Object root = xs->Root();
    root.node->Put("Mark", Object::Bool(true));
    xs->Touch(*root.node);
    // The update uses default options, without xrefStream, and the reopened file must still end in
    // a cross-reference stream: the update follows the kind of section the file already has.
    ends.insert(ends.begin(), static_cast<int64_t>(SaveTo(*xs, SaveOptions{}).size()));
    auto xr = Document::Open(xs->Source());
    EXPECT_TRUE(xr->LastXrefIsStream());
    EXPECT_EQ(xr->RevisionEnds(), ends);
    TempDir tmp;
    WriteFile(tmp / "xs.pdf", std::string(xs->Source()->View()));
    std::string report;
    EXPECT_TRUE(QpdfCheck(tmp / "xs.pdf", &report)) << report;
}

TEST(PdfFilters, FlateRoundTripPredictorsAndLimits) {
    std::string data(100000, 'a');
    for (size_t k = 0; k < data.size(); k += 7)
        data[k] = static_cast<char>(k);
    EXPECT_EQ(FlateDecode(FlateEncode(data), kMaxDecoded), data);
    // The data inflates to 100,000 bytes, so a limit of 1000 must throw; the result is not cut off
    // at the limit without a word.
    EXPECT_THROW(FlateDecode(FlateEncode(data), 1000), Error);
    // PNG "Up" rows of two columns: each row adds to the one above.
    std::string rows = std::string("\x02\x01\x02", 3) + std::string("\x02\x01\x01", 3);
    Node dict(Kind::Dict);
    dict.Put("Filter", Object::Name("FlateDecode"));
    Object parms = Object::Dict();
    parms.node->Put("Predictor", Object::Int(12));
    parms.node->Put("Columns", Object::Int(2));
    dict.Put("DecodeParms", parms);
    EXPECT_EQ(DecodeStream(FlateEncode(rows), dict), std::string("\x01\x02\x02\x03", 4));
    Node hex(Kind::Dict);
    hex.Put("Filter", Object::Name("ASCIIHexDecode"));
    // Spaces between hex digits are skipped, even when the pairs are grouped unevenly, and ">"
    // ends the data.
    EXPECT_EQ(DecodeStream("48 65 6C6C 6F>", hex), "Hello");
    Node a85(Kind::Dict);
    a85.Put("Filter", Object::Name("ASCII85Decode"));
    EXPECT_EQ(DecodeStream("87cURD]i,\"Ebo80~>", a85), "Hello World!");
    Node dct(Kind::Dict);
    dct.Put("Filter", Object::Name("DCTDecode"));
    // Image data stays packed; callers ask this before they decode, as WalkAll does.
    EXPECT_FALSE(CanDecode(dct));
}

// Hostile files: each opens (perhaps through repair) or fails with a layer error, and walking
// what opened never crashes or hangs.
struct Hostile {
    const char* name;
    // A function and not a ready string, so the large inputs, among them 50 MiB of zeros, are
    // built when their test runs and not while the program starts.
    std::function<std::string()> make;
    // Opened without repair, the file is refused as a syntax error.
    bool refusedStrictly = false;
};

// This object comes right after the nine bytes of "%PDF-1.7\n" in the files built below, so its
// offset there is 9, and the pages object follows at 9 plus this text's length.
const std::string kCatalog = "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
const std::string kPages = "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";

// Packs inner as object stream number self. The caller must make n and first fit the text: n pairs
// of number and offset come first, and first is where the first value begins.
std::string ObjStm(const std::string& inner, int n, int first, int self) {
    std::string z = FlateEncode(inner);
    return std::to_string(self) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(n) + " /First " +
           std::to_string(first) + " /Filter /FlateDecode /Length " + std::to_string(z.size()) +
           " >>\nstream\n" + z + "\nendstream\nendobj\n";
}

// A file whose cross-reference stream puts each object stream of streams (number: the number
// of the stream its entry names) inside an object stream.
std::string ObjStmsInObjStms(const std::map<uint32_t, uint32_t>& streams) {
    // Builds the file in order: header, catalog, pages, the object streams, then a cross-reference
    // stream that describes them. The map must not be empty, because its largest key fixes the
    // number of the cross-reference stream.
    std::string f = "%PDF-1.7\n" + kCatalog + kPages;
    // A text such as "3 0 << /A 1 >>" has its value at offset 4, which is the First given here.
    // That holds for numbers of one digit; 10 would need 5.
    for (auto& [num, in] : streams)
        f += ObjStm(std::to_string(num) + " 0 << /A 1 >>", 1, 4, static_cast<int>(num));
    const uint32_t xref = streams.rbegin()->first + 1;
    std::string entries;
    // Writes one entry of six bytes, matching /W [1 4 1]: the type, four bytes with the highest
    // first, and one last byte. put(1, 9, 0) gives 01 00 00 00 09 00, an object at offset 9.
    auto put = [&](int t, uint32_t a, int b) {
        entries.push_back(static_cast<char>(t));
        for (int s = 24; s >= 0; s -= 8)
            entries.push_back(static_cast<char>((a >> s) & 0xFF));
        entries.push_back(static_cast<char>(b));
    };
    // Where the cross-reference stream will begin. The offset is taken before the object is
    // appended, and it is used twice: in the stream's own entry and after startxref.
    const size_t x = f.size();
    // One entry for every number from 0 to the cross-reference stream's own. Type 1 gives an
    // offset, type 2 gives the containing object stream and an index in it, and type 0 is free.
    // With {3, 4} object 3 is said to be in stream 4, although its bytes also stand in the file.
    for (uint32_t n = 0; n <= xref; ++n) {
        if (n == 1 || n == 2)
            put(1, static_cast<uint32_t>(n == 1 ? 9 : 9 + kCatalog.size()), 0);
        else if (streams.count(n))
            put(2, streams.at(n), 0);
        else if (n == xref)
            put(1, static_cast<uint32_t>(x), 0);
        else
            put(0, 0, n == 0 ? 255 : 0);
    }
    f += std::to_string(xref) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(xref + 1) +
         " /W [1 4 1] /Root 1 0 R /Length " + std::to_string(entries.size()) + " >>\nstream\n" +
         entries + "\nendstream\nendobj\nstartxref\n" + std::to_string(x) + "\n%%EOF\n";
    return f;
}

// Each row becomes one test of Hostiles. The name is used as the test's name, so it may hold only
// letters and digits, and no two rows may share one.
const Hostile kHostile[] = {
    {"truncated",
     [] {
         std::string f = ClassicPdf({kCatalog, kPages}, "");
         return f.substr(0, f.size() / 2);
     }},
    {"empty", [] { return std::string("%PDF-1.7\n"); }},
    {"prevLoop",
     [] {
         return ClassicPdf({kCatalog, kPages}, "/Prev 9");
     }},
    {"prevOutside",
     [] {
         return ClassicPdf({kCatalog, kPages}, "/Prev 99999999");
     }},
    {"startxrefOutside",
     [] {
         return ClassicPdf({kCatalog, kPages}, "", 99999999);
     }},
    {"offsetsOutside",
     [] {
         std::string f = ClassicPdf({kCatalog, kPages}, "");
         // The first entry in use has its offset in the ten digits before this text. Ten digits
         // replace ten, so nothing else in the file moves and only this offset is wrong.
         size_t p = f.find(" 00000 n");
         return f.replace(p - 10, 10, "9999999999");
     }},
    {"absurdLength",
     [] {
         return ClassicPdf(
             {kCatalog, kPages,
              "3 0 obj\n<< /Length 999999999999 >>\nstream\nabc\nendstream\nendobj\n"},
             "");
     }},
    {"lengthSelf",
     [] {
         // The stream's length is a reference to the stream itself: reading the object needs the
         // length, and finding the length needs the object.
         return ClassicPdf(
             {kCatalog, kPages, "3 0 obj\n<< /Length 3 0 R >>\nstream\nabc\nendstream\nendobj\n"},
             "");
     }},
    {"deepArrays",
     [] {
         // Meant for the parser's nesting limit: 100,000 open arrays would need as many nested
         // calls if depth were not bounded. The next row does the same with dictionaries.
         return ClassicPdf(
             {kCatalog, kPages, "3 0 obj\n" + std::string(100000, '[') + "\nendobj\n"}, "");
     }},
    {"deepDicts",
     [] {
         std::string s;
         for (int k = 0; k < 20000; ++k)
             s += "<</A ";
         return ClassicPdf({kCatalog, kPages, "3 0 obj\n" + s + "\nendobj\n"}, "");
     }},
    // Object 3 is said to lie inside object stream 3.
    {"objStmSelf", [] { return ObjStmsInObjStms({{3, 3}}); }},
    {"objStmPair", [] { return ObjStmsInObjStms({{3, 4}, {4, 3}}); }},
    {"xrefStreamHugeIndex",
     [] {
         std::string f = "%PDF-1.7\n" + kCatalog + kPages;
         size_t x = f.size();
         f += "3 0 obj\n<< /Type /XRef /Size 8388607 /W [1 4 1] /Index [0 8388607] /Root 1 0 R "
              "/Length 6 >>\nstream\n"
              "\x01\x00\x00\x00\x09\x00\nendstream\nendobj\nstartxref\n" +
              std::to_string(x) + "\n%%EOF\n";
         return f;
     }},
    {"xrefStreamZeroWidths",
     [] {
         // With all widths 0 an entry takes no bytes, so 100 entries fit into an empty stream. A
         // reader that divides the data size by the entry size would divide by zero here.
         std::string f = "%PDF-1.7\n" + kCatalog + kPages;
         size_t x = f.size();
         f += "3 0 obj\n<< /Type /XRef /Size 100 /W [0 0 0] /Root 1 0 R /Length 0 "
              ">>\nstream\n\nendstream\nendobj\nstartxref\n" +
              std::to_string(x) + "\n%%EOF\n";
         return f;
     }},
    {"flateBomb",
     [] {
         // Fifty MiB of zeros deflated twice make a small file. It claims to be an object stream
         // as well, so it may be unpacked while objects are looked up and not only when the stream
         // is read.
         std::string z = FlateEncode(std::string(50u << 20, '\0'));
         return ClassicPdf({kCatalog, kPages,
                            "3 0 obj\n<< /Type /ObjStm /N 1 /First 0 /Filter [/FlateDecode "
                            "/FlateDecode] /Length " +
                                std::to_string(FlateEncode(z).size()) + " >>\nstream\n" +
                                FlateEncode(z) + "\nendstream\nendobj\n"},
                           "");
     }},
    {"pageTreeCycle",
     [] {
         // Node 2 lists itself and node 3, and node 3 lists node 2 again, so a walk must remember
         // the nodes it has been to; the nesting alone never ends.
         return ClassicPdf({kCatalog,
                            "2 0 obj\n<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>\nendobj\n",
                            "3 0 obj\n<< /Type /Pages /Kids [2 0 R] /Count 1 >>\nendobj\n"},
                           "");
     }},
    // Damage that would make a scan read the rest of the file again for every object.
    {"manyUnterminatedStrings",
     [] {
         // Nine bytes repeated up to 1 MiB make over 116,000 objects, each with a string that runs
         // to the end of the file. Reading that far for each of them would take time with the
         // square of the size.
         std::string f = "%PDF-1.7\n";
         while (f.size() < (1u << 20))
             f += "1 0 obj (";
         return f;
     }},
    {"manyStreamsWithoutEnd",
     [] {
         // The same with streams: about 52,000 of them with no end marker, so a search for the end
         // starts again for each and finds nothing.
         std::string f = "%PDF-1.7\n";
         while (f.size() < (1u << 20))
             f += "1 0 obj <<>> stream\n";
         return f;
     }},
    {"manyTrailers",
     [] {
         std::string f = "%PDF-1.7\n" + kCatalog;
         while (f.size() < (1u << 20))
             f += "trailer (";
         return f;
     }},
    {"garbage",
     [] {
         // The explicit length carries the text past its zero byte, where a plain C string would
         // end. It also ends the text inside the trailer dictionary, after "/R".
         return std::string(
             "%PDF-1.4\n\x00\xff obj obj 1 0 obj << /Root >> endobj trailer << /Root 1 0 R >>", 60);
     }},
    // Numbers at the ends of the 64-bit range where the reader adds or counts.
    {"xrefSubsectionFirstOverflows",
     [] {
         std::string f = ClassicPdf({kCatalog, kPages}, "");
         // Nine characters are replaced at the start of the section. The first number is the
         // largest 64-bit value, so adding the count 1 to it would overflow. The objects stand
         // before the table, so their offsets are still right.
         return f.replace(f.find("xref\n0 3\n"), 9, "xref\n9223372036854775807 1\n");
     },
     true},
    {"xrefSubsectionCountOverflows",
     [] {
         std::string f = ClassicPdf({kCatalog, kPages}, "");
         // The other way round: the first number is small and the count is the largest value, so 1
         // plus the count overflows.
         return f.replace(f.find("xref\n0 3\n"), 9, "xref\n1 9223372036854775807\n");
     },
     true},
    {"xrefStreamIndexOverflows",
     [] {
         std::string f = "%PDF-1.7\n" + kCatalog + kPages;
         size_t x = f.size();
         f += "3 0 obj\n<< /Type /XRef /Size 4 /W [1 4 1] /Index [9223372036854775807 1] /Root 1 0 "
              "R "
              "/Length 6 >>\nstream\n"
              "\x01\x00\x00\x00\x09\x00\nendstream\nendobj\nstartxref\n" +
              std::to_string(x) + "\n%%EOF\n";
         return f;
     },
     true},
    {"pageCountAtTheTop",
     [] {
         // Reading this count is harmless by itself; the page that the test inserts would raise it
         // by one, past the end of the range.
         return ClassicPdf({kCatalog,
                            "2 0 obj\n<< /Type /Pages /Kids [] /Count 9223372036854775807 "
                            ">>\nendobj\n"},
                           "");
     }},
    {"startxrefAtTheTop",
     [] {
         std::string f = ClassicPdf({kCatalog, kPages}, "");
         // The offset begins after the ten characters of "startxref\n" and ends at the next line
         // break. Only these digits are replaced, so the rest of the file is intact.
         size_t s = f.rfind("startxref\n") + 10;
         return f.replace(s, f.find('\n', s) - s, "9223372036854775807");
     },
     true},
};

// Object streams inside object streams (one inside itself, two inside each other): where the
// file defines their objects is a damage named as such, not a walk without end.
TEST(PdfLayer, ObjectStreamsInObjectStreamsAreDamage) {
    const std::map<uint32_t, uint32_t> cycles[] = {{{3, 3}}, {{3, 4}, {4, 3}}};
    for (const auto& cycle : cycles) {
        auto doc = Document::Open(std::make_shared<const std::string>(ObjStmsInObjStms(cycle)));
        // The damage stays with the objects concerned: the file opens, and the catalog still has
        // its place at offset 9.
        EXPECT_EQ(doc->DefinedAt(1), 9);
        for (auto& [num, in] : cycle) {
            try {
                doc->DefinedAt(num);
                ADD_FAILURE() << "object " << num << " has a place";
            } catch (const Error& e) {
                EXPECT_EQ(e.code, kErrSyntax);
                // For the pair, object 3 names stream 4 and object 4 names stream 3. The message
                // gives the containing stream, so a reader of it can see where the table goes
                // wrong.
                EXPECT_EQ(std::string(e.what()), "object " + std::to_string(num) +
                                                     " is damaged: its object stream " +
                                                     std::to_string(in) +
                                                     " lies in an object stream");
            }
            EXPECT_THROW(doc->Get(num), Error);
        }
    }
}

class Hostiles : public ::testing::TestWithParam<Hostile> {};

// There are two accepted outcomes: the file opens and can be walked, edited, saved and read again,
// or some step throws the layer's Error with a code other than 0. Another kind of exception is not
// caught here and fails the test.
TEST_P(Hostiles, FailCleanlyOrOpen) {
    auto bytes = std::make_shared<const std::string>(GetParam().make());
    try {
        auto doc = Document::Open(bytes);
        for (uint32_t num : doc->ObjectNumbers()) {
            // Each lookup has its own catch, so a damaged object does not keep the ones after it
            // from being tried.
            try {
                doc->DefinedAt(num);
            } catch (const Error&) {
            }
            try {
                const Object& o = doc->Get(num);
                if (o.kind == Kind::Stream && CanDecode(*o.node->dict)) doc->StreamData(o, num);
            } catch (const Error&) {
            }
        }
        ListPages(*doc);
        // The page is inserted before the deletion, so a document whose page tree was empty has a
        // page 0 to delete.
        InsertPage(*doc, -1, 0, 0, 612, 792);
        DeletePages(*doc, 0, 0);
        StringSink sink;
        SaveOptions full;
        full.full = true;
        Save(*doc, sink, full);
        // What was saved from a damaged file must open again; a full save may not pass the damage
        // on in a form the layer itself refuses.
        EXPECT_TRUE(Document::Open(std::make_shared<const std::string>(sink.out)));
    } catch (const Error& e) {
        EXPECT_NE(e.code, 0u);
    }
    // The first half allows repair, which can hide that the reader noticed the bad number. Without
    // repair the number itself has to be refused, with the syntax code and not, say, a limit.
    if (GetParam().refusedStrictly) {
        try {
            Document::Open(bytes, OpenOptions{"%PDF-", false});
            ADD_FAILURE() << "opened without repair";
        } catch (const Error& e) {
            EXPECT_EQ(e.code, kErrSyntax) << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, Hostiles, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// A key given twice keeps its last value, as qpdf reads it: qpdf shows the same catalog in the
// file and in the layer's rewrite of it, which has each key once.
TEST(PdfObjects, RepeatedKeysKeepTheirLastValue) {
    // Twenty further keys stand between the two Contents entries, so the repeated key is not next
    // to its first one when the parser meets it again.
    std::string keys;
    for (int k = 0; k < 20; ++k)
        keys += "/K" + std::to_string(k) + " " + std::to_string(k) + " ";
    std::string file =
        ClassicPdf({"1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Contents 3 0 R " + keys +
                        "/Contents 4 0 R /K7 (seven) /Inner << /A 1 /B 2 /A (again) "
                        ">> /Q 5 /Q >>\nendobj\n",
                    kPages, "3 0 obj\n(first)\nendobj\n", "4 0 obj\n(second)\nendobj\n"},
                   "");
    auto doc = Document::Open(std::make_shared<const std::string>(file));
    Object root = doc->Root();
    ASSERT_EQ(root.kind, Kind::Dict);
    // The second value replaces the first: 4 and not 3. The same holds for K7, which even changes
    // from a number to a string, and inside the nested dictionary.
    EXPECT_EQ(DictFind(root, "Contents")->num, 4u);
    EXPECT_EQ(DictFind(root, "K7")->Str(), "seven");
    EXPECT_EQ(DictFind(*DictFind(root, "Inner"), "A")->Str(), "again");
    // The last Q has no value before the dictionary ends. It reads as null and thereby also
    // replaces the earlier 5.
    EXPECT_EQ(DictFind(root, "Q")->kind, Kind::Null);
    size_t contents = 0;
    // Looking a key up would hide a duplicate, so the entries themselves are counted; the
    // comparison adds 1 for each match.
    for (auto& [k, v] : root.node->entries)
        contents += k == "Contents";
    EXPECT_EQ(contents, 1u);

    TempDir tmp;
    WriteFile(tmp / "repeated.pdf", file);
    SaveOptions full;
    full.full = true;
    WriteFile(tmp / "rewritten.pdf", SaveTo(*doc, full));
    // qpdf warns about the repeated keys; only its reading of the catalog is compared.
    auto show = [&](const char* name) {
        // The error output is dropped inside a subshell, so warnings do not get into the text that
        // is compared. Both calls ask for object 1, which relies on the full save keeping the
        // catalog's number.
        return Shell("(qpdf --show-object=1 " + (tmp / name) + " 2>/dev/null)");
    };
    auto original = show("repeated.pdf");
    auto rewritten = show("rewritten.pdf");
    EXPECT_NE(original.out.find("/Contents 4 0 R"), std::string::npos) << original.out;
    // Only the rewritten file must give status 0; the original's status is left unchecked because
    // of its warnings.
    EXPECT_EQ(rewritten.status, 0) << rewritten.out;
    EXPECT_EQ(rewritten.out, original.out);
}

// Two cross-reference sections before one "%%EOF" end one revision: each end is listed once,
// and qpdf reads the file and the first revision alone.
TEST(PdfRevisions, SectionsSharingAnEndOfFileMarkEndOneRevision) {
    std::string file = ClassicPdf({kCatalog, kPages}, "");
    int64_t first = static_cast<int64_t>(file.size());
    // The search includes the line break before the word, so it cannot match the end of
    // "startxref"; adding 1 moves from that line break to the section itself.
    size_t firstXref = file.rfind("\nxref\n") + 1;
    // Appends one object and a section with a single entry for it, and returns the section's
    // offset so the next update can name it as /Prev. Without end, no startxref and no end mark
    // are written, and the section can be reached only through a later one.
    auto update = [&](int num, const std::string& body, size_t prev, bool end) {
        size_t at = file.size();
        file += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
        size_t x = file.size();
        char line[32];
        // A table entry has exactly 20 bytes: ten digits, a space, five digits, a space, the
        // letter, a space and the line break. A different size would make readers miss the entries
        // that follow.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
        file += "xref\n" + std::to_string(num) + " 1\n" + line + "trailer\n<< /Size " +
                std::to_string(num + 1) + " /Root 1 0 R /Prev " + std::to_string(prev) + " >>\n";
        if (end) file += "startxref\n" + std::to_string(x) + "\n%%EOF\n";
        return x;
    };
    size_t middle = update(3, "(three)", firstXref, false);
    update(4, "(four)", middle, true);
    auto doc = Document::Open(std::make_shared<const std::string>(file));
    EXPECT_FALSE(doc->WasRepaired());
    // There are three sections but two ends. Those of objects 3 and 4 both lead to the last end
    // mark, and the first section has its own.
    EXPECT_EQ(doc->RevisionEnds(),
              (std::vector<int64_t>{static_cast<int64_t>(file.size()), first}));
    // Object 3 is listed only in the middle section, so finding it shows that the section is read
    // although it has no end of its own.
    EXPECT_EQ(doc->Get(3).Str(), "three");

    TempDir tmp;
    WriteFile(tmp / "shared.pdf", file);
    WriteFile(tmp / "first.pdf", file.substr(0, static_cast<size_t>(first)));
    std::string report;
    EXPECT_TRUE(QpdfCheck(tmp / "shared.pdf", &report)) << report;
    EXPECT_TRUE(QpdfCheck(tmp / "first.pdf", &report)) << report;
    EXPECT_EQ(Shell("qpdf --show-object=3 " + (tmp / "shared.pdf")).out, "(three)\n");
}

TEST(PdfObjects, DirectCyclesAreRefusedAndChangesTracked) {
    auto bytes = Fixture("cairo.pdf");
    auto doc = Document::Open(bytes);
    EXPECT_TRUE(doc->Changed().empty());
    Object a = Object::Array();
    Object b = Object::Array();
    b.Items().push_back(a);
    // b holds a: putting b into a would make a loop.
    EXPECT_THROW(Adopt(b.node, 0, a.node.get()), Error);
    Object root = doc->Root();
    uint32_t rootNum = doc->Trailer().node->Find("Root")->num;
    Object inner = Object::Dict();
    // Ties the new dictionary to the catalog's object number. This has to come before Touch below,
    // which is given only the inner node and has to find the object to be written from it.
    Adopt(inner.node, rootNum);
    root.node->Put("Inner", inner);
    inner.node->Put("Deep", Object::Int(1));
    doc->Touch(*inner.node);
    // The catalog is listed once, although the change was made one level further down: a direct
    // dictionary has no number and is saved as part of the object that holds it.
    EXPECT_EQ(doc->Changed(), std::vector<uint32_t>{rootNum});
}

// An object dropped from what a document read is read again as it was, in the files of both
// kinds of table; an object of an object stream and a changed object stay as they are.
TEST(PdfObjects, DroppedObjectsAreReadAgainAsTheyWere) {
    for (const char* file : {"cairo.pdf", "qpdf-objstm.pdf"}) {
        SCOPED_TRACE(file);
        auto doc = Document::Open(Fixture(file));
        // A value's bytes; a stream's raw data.
        auto text = [&](const Object& o, uint32_t num) {
            // A stream is compared by its raw bytes, taken by number, and any other value by its
            // serialized text, so equal text means equal content whatever node holds it.
            if (o.kind == Kind::Stream) return doc->StreamRaw(o, num);
            std::string out;
            Serialize(*doc, o, num, doc->Generation(num), out);
            return out;
        };
        size_t reread = 0;
        for (uint32_t num : doc->ObjectNumbers()) {
            // A copy and not a reference, because DropLoaded removes what a reference would point
            // to. The copy also keeps the old node alive, so a newly read node cannot get the same
            // address and the comparison of the two below is reliable.
            const Object before = doc->Get(num);
            const std::string was = text(before, num);
            doc->DropLoaded(num);
            const Object after = doc->Get(num);
            EXPECT_EQ(text(after, num), was) << "object " << num;
            // Counts the objects whose node is a new one. Without this count the test would also
            // pass if DropLoaded did nothing at all.
            reread += before.node && after.node != before.node;
        }
        EXPECT_GT(reread, 0u);
        const uint32_t rootNum = doc->Trailer().node->Find("Root")->num;
        Object root = doc->Root();
        root.node->Put("TarvMark", Object::Int(1));
        doc->Touch(*root.node);
        doc->DropLoaded(rootNum);
        // The same node must still be there: reading the catalog again from the file would lose
        // TarvMark.
        EXPECT_EQ(doc->Get(rootNum).node, root.node);
    }
    // In an object stream, every object but the stream itself is kept.
    auto doc = Document::Open(Fixture("qpdf-objstm.pdf"));
    size_t kept = 0;
    for (uint32_t num : doc->ObjectNumbers()) {
        const Object before = doc->Get(num);
        doc->DropLoaded(num);
        // The opposite count: these kept their node after the drop, as the objects unpacked from
        // an object stream do.
        kept += before.node && doc->Get(num).node == before.node;
    }
    EXPECT_GT(kept, 0u);
}

// Values nested far deeper than a file may hold (made through the host's entries, which add
// one level at a time) are released without one destructor call per level on the stack, and
// the writer refuses them with the layer's limit.
TEST(PdfObjects, DeeplyNestedValuesAreReleasedAndRefusedByTheWriter) {
    auto doc = Document::Create(true);
    Object top = Object::Array();
    Object shared = Object::Dict();
    shared.node->Put("Kept", Object::Int(1));
    Object at = top;
    // Each round puts a new array into the one before and moves one level in. The shared
    // dictionary goes in at the array made in round 500, so it hangs deep in the chain and is held
    // by the variable here as well.
    for (int k = 0; k < 100000; ++k) {
        Object inner = Object::Array();
        if (k == 500) inner.Items().push_back(shared);
        at.Items().push_back(inner);
        at = inner;
    }
    // Gives up the handle on the innermost array, so the chain is held only from its top.
    at = Object::Null();
    Object root = doc->Root();
    root.node->Put("Deep", top);
    doc->Touch(*root.node);
    StringSink sink;
    try {
        Save(*doc, sink, SaveOptions{true});
        ADD_FAILURE() << "saved a value nested 100,000 deep";
    } catch (const Error& e) {
        // The writer stops at its own depth limit and reports it, instead of recursing through
        // 100,000 levels.
        EXPECT_EQ(e.code, kErrLimit);
    }
    // Two holders are left, this variable and the catalog's entry, so the chain is released only
    // when both are gone. A destructor calling itself for each level could use up the stack at
    // that point.
    top = Object::Null();
    root.node->Remove("Deep");
    // A part still held elsewhere keeps what it holds.
    EXPECT_EQ(DictFind(shared, "Kept")->i, 1);
}

} // namespace

namespace {

// A linearized file has two sections: the first page's, near the start, is the newest; the
// main one ends the file.  Reported newest first, the second end is larger than the first,
// which the plug-in's revision count does not take as a revision of its own.
TEST(PdfRevisions, LinearizedFileReportsTheFirstPageSectionFirst) {
    auto bytes = Fixture("qpdf-linear.pdf");
    auto doc = Document::Open(bytes);
    // One save by the producer, yet two ends. The order of ends is therefore the order of the
    // sections and not a promise of falling offsets, and code that walks the list has to handle a
    // rise.
    ASSERT_EQ(doc->RevisionEnds().size(), 2u);
    EXPECT_LT(doc->RevisionEnds()[0], doc->RevisionEnds()[1]);
    EXPECT_EQ(doc->RevisionEnds()[1], static_cast<int64_t>(bytes->size()));
}

} // namespace
