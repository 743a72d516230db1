// Objects destroyed with a marker: a direct dictionary keeps /DestroyFlag true where it stands,
// an indirect dictionary, a stream with its indirect /Length and another object are gone from
// a saved copy, as qpdf shows them.
#include "CQelDoc.h"
#include "CQelObj.h"
#include "FileTestSupport.h"
#include "PluginUtils.h"

#include <string>
#include <vector>

using tarv::host::Host;

namespace {

std::string Fixture(const std::string& name) {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/../testdata/utils/" + name;
}

// The numbers of marked.pdf's objects (make_marked.py prints them).
constexpr int kCatalog = 1, kArray = 2, kDict = 3, kPages = 4, kStream = 5, kLength = 6;

class DestroyWithMarkerTest : public filetest::FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        doc_.Open(CHxPathName(Fixture("marked.pdf").c_str(), true), "%PDF-", 0);
    }
    void TearDown() override {
        if (!doc_.IsEmpty()) doc_.Close();
        FileTest::TearDown();
    }
    CQelObj Entry(const char* key) { return doc_.GetRoot().DictGet(QelAtom(key)); }
    std::string Tool(const std::string& command, int want = 0) {
        int status = 0;
        std::string out = filetest::RunTool(command, &status);
        EXPECT_EQ(status, want) << command << "\n" << out;
        return out;
    }
    std::string Show(const std::string& file, int object) {
        return Tool("qpdf --show-object=" + std::to_string(object) + " '" + file + "'");
    }
    // Which object-layer calls destroyed and marked objects, in order: "put" and "destroy".
    static std::vector<std::string> MarkAndDestroyCalls() {
        std::vector<std::string> out;
        for (auto& c : Host::Get().Calls())
            if (c.table == "Qel" && (c.entry == TarvQel::kDictPut || c.entry == TarvQel::kDestroy))
                out.push_back(c.entry == TarvQel::kDictPut ? "put" : "destroy");
        return out;
    }
    CQelDoc doc_;
};

TEST_F(DestroyWithMarkerTest, TheFixtureHoldsWhatTheCasesNeed) {
    std::string original = Fixture("marked.pdf");
    EXPECT_NE(Show(original, kCatalog).find("/Stream 5 0 R"), std::string::npos);
    EXPECT_NE(Show(original, kStream).find("/Length 6 0 R"), std::string::npos);
    EXPECT_EQ(Show(original, kLength), "12\n");
    EXPECT_EQ(Show(original, kDict), "<< /B 2 >>\n");
    EXPECT_EQ(Show(original, kArray), "[ 1 2 3 ]\n");
}

TEST_F(DestroyWithMarkerTest, EachKindIsMarkedAndDestroyedAsItShouldBe) {
    struct Case {
        const char* key;
        std::vector<std::string> calls;
    } cases[] = {
        {"Direct", {"put", "destroy"}},
        {"Dict", {"put", "destroy"}},
        {"Stream", {"put", "destroy", "destroy"}}, // the length, then the stream
        {"Array", {"destroy"}},
    };
    for (auto& c : cases) {
        Host::Get().ClearLogs();
        DestroyWithMarker(Entry(c.key));
        EXPECT_EQ(MarkAndDestroyCalls(), c.calls) << c.key;
    }
    doc_.SaveAs(PathOf("copy.pdf"), "%PDF-1.7", 6, 0x50444620);
    std::string copy = Local("copy.pdf");

    // The direct dictionary stays in the catalog, marked.
    std::string catalog = Show(copy, kCatalog);
    EXPECT_NE(catalog.find("/Direct << /A 1 /DestroyFlag true >>"), std::string::npos) << catalog;
    // The copy keeps the numbers: its catalog still names the objects (qpdf leaves references
    // to missing objects out of its listing, so the file's own bytes are read), which are gone,
    // the stream's length among them; the rest stays.
    std::string bytes = ReadLocal("copy.pdf");
    EXPECT_NE(bytes.find("/Dict 3 0 R"), std::string::npos);
    EXPECT_NE(bytes.find("/Stream 5 0 R"), std::string::npos);
    for (const char* header : {"\n2 0 obj", "\n3 0 obj", "\n5 0 obj", "\n6 0 obj"})
        EXPECT_EQ(bytes.find(header), std::string::npos) << header + 1;
    for (int gone : {kArray, kDict, kStream, kLength})
        EXPECT_EQ(Tool("qpdf --show-object=" + std::to_string(gone) + " '" + copy +
                       "' 2>/dev/null || true"),
                  "null\n")
            << gone;
    EXPECT_NE(Show(copy, kPages).find("/Type /Pages"), std::string::npos);
}

TEST_F(DestroyWithMarkerTest, AStreamWithADirectLengthDestroysOnlyItself) {
    CHxStm data("direct", 6);
    CQelObj stream = doc_.NewStream(data, doc_.NewDict(1, false), CQelObj(), 0, -1, 1);
    data.Close();
    doc_.GetRoot().DictPut(QelAtom("Made"), stream);
    Host::Get().ClearLogs();
    DestroyWithMarker(stream);
    EXPECT_EQ(MarkAndDestroyCalls(), (std::vector<std::string>{"put", "destroy"}));
    doc_.SaveAs(PathOf("made.pdf"), "%PDF-1.7", 6, 0x50444620);
    std::string copy = Local("made.pdf");
    EXPECT_EQ(Show(copy, kLength), "12\n"); // the other stream's length is untouched
}

} // namespace
