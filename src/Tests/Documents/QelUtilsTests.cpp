// Numbers, matrices and rectangles in dictionaries, and the streams and form XObjects built
// over the object layer; what is written is read back by qpdf and pikepdf from a saved file.
#include "CPDDoc.h"
#include "CQelDoc.h"
#include "HostFrame.h"
#include "NewDocTest.h"
#include "miQelUtils.h"

#include <TarvPDModelHFT.h>

#include <string>

namespace {

using filetest::RunTool;
namespace U = miQelUtils;

// 1.0 in 16.16 fixed point. 0x8000 is a half, so 200 * kOne + 0x8000 is 200.5.
constexpr int32_t kOne = 0x10000;

class QelUtils : public filetest::NewDocTest {
protected:
    void SetUp() override {
        // Has to come first: it creates the PD document from which doc is taken, and dict is then
        // made in doc.
        NewDocTest::SetUp();
        doc = CQelDoc(pd.GetQelDoc());
        // A direct dictionary that hangs nowhere. It serves the checks made in memory; what
        // pikepdf is to see must be put under the catalog with Keep.
        dict = doc.NewDict(4, false);
    }
    static TarvAtom A(const char* name) { return QelAtom(name); }
    // Keeps an object under the catalog's key, saves, and answers what the command prints
    // about the saved file ("{}" stands for its path).
    std::string SavedAnd(const std::string& command) {
        // The document stays open, so a test can save and ask more than once; a later save
        // replaces out.pdf.
        pd.Save(PathOf("out.pdf"), kTarvPDSaveFull);
        std::string line = command;
        // The command must contain "{}": without it find gives npos and replace throws. Only the
        // first one is replaced, so an expression given to Pike must not contain "{}" of its own.
        line.replace(line.find("{}"), 2, "'" + Local("out.pdf") + "'");
        int status = 0;
        std::string out = RunTool(line, &status);
        EXPECT_EQ(status, 0) << out;
        return out;
    }
    // pikepdf's view of the saved file: the expression over `root`, printed.
    std::string Pike(const std::string& expression) {
        // The expression stands inside double quotes of a shell command, so its Python strings
        // have to use single quotes.
        return SavedAnd(
            "/usr/bin/python3 -c \"import pikepdf,sys; root = pikepdf.open(sys.argv[1])."
            "Root; print(" +
            expression + ")\" {}");
    }
    // The key becomes the attribute after root in a Pike expression: Keep("Form", form) is read as
    // root.Form.
    void Keep(const char* key, const CQelObj& object) { doc.GetRoot().DictPut(A(key), object); }
    // Fixed values are integers, so they are compared exactly, without a tolerance.
    static bool Same(const TarvFixedRect& a, const TarvFixedRect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    static bool Same(const TarvFixedMatrix& a, const TarvFixedMatrix& b) {
        return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.h == b.h && a.v == b.v;
    }

    // A second handle on the document that pd holds. The tests never close it; the base TearDown
    // closes pd.
    CQelDoc doc;
    CQelObj dict{TarvQelObj{}}; // made in SetUp, once there is a host
};

// Numbers of an array as pikepdf prints them, as floats.
std::string Floats(const std::string& array) {
    // pikepdf gives integers and reals different types. As floats they print alike, so 40 shows as
    // 40.0 however it was written.
    return "[float(x) for x in " + array + "]";
}

// The raise of a call made inside a frame of the test's own; 0 when it answers.
template <class F> uint32_t RaisedIn(F&& f) {
    // GetNumberAsFixed lets the host's raise through instead of turning it into a C++ exception,
    // so the call needs a host frame around it. The second function receives the code of the raise
    // and makes it the result.
    return WithHostFrame(
        [&] {
            f();
            return 0u;
        },
        [](uint32_t code) { return code; });
}

TEST_F(QelUtils, NumbersAsFixed) {
    // Integers are multiplied by 65536 and clamped. 32767 gives 0x7FFF0000 and still fits; 32768
    // would be 2^31, one past the largest value, and becomes 0x7FFFFFFF. -32768 is exactly the
    // smallest value, and -40000 is clamped to it. Fixed objects come back unscaled.
    struct Case {
        int32_t value;
        bool fixed;
        int32_t want;
    } cases[] = {
        {2, false, 0x20000},
        {0, false, 0},
        {-1, false, -kOne},
        {32767, false, 0x7FFF0000},
        {32768, false, 0x7FFFFFFF},
        {40000, false, 0x7FFFFFFF},
        {-32767, false, static_cast<int32_t>(0x80010000u)},
        {-32768, false, static_cast<int32_t>(0x80000000u)},
        {-40000, false, static_cast<int32_t>(0x80000000u)},
        {0x18000, true, 0x18000}, // 1.5 stays as it is
        {-0x4000, true, -0x4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        CQelObj o = c.fixed ? doc.NewFixed(c.value, false) : doc.NewInteger(c.value, false);
        EXPECT_EQ(U::GetNumberAsFixed(o), c.want);
    }
    // Other objects raise the host error itself, in the caller's frame.
    for (const CQelObj& other : {doc.NewName(A("Two"), false), CQelObj(), dict}) {
        int32_t got = 0;
        EXPECT_EQ(RaisedIn([&] { got = U::GetNumberAsFixed(other); }), U::kErrNotANumber);
    }
}

TEST_F(QelUtils, RectanglesRoundTripAndOddValuesReadAsZero) {
    // The structure's order is left, top, right, bottom, while the array puts the bottom second.
    // So element 1 must be -5, not 200.5.
    const TarvFixedRect r{10 * kOne, 200 * kOne + 0x8000, 300 * kOne, -5 * kOne};
    U::PutRect(dict, A("Box"), r);
    EXPECT_TRUE(Same(U::GetRect(dict, A("Box")), r));
    EXPECT_EQ(dict.Get(A("Box")).ArrayLength(), 4);
    EXPECT_EQ(dict.Get(A("Box")).ArrayGet(1).GetFixed(), -5 * kOne); // [left bottom right top]
    const TarvFixedRect zero{0, 0, 0, 0};
    // Three good numbers and a name in third place: one wrong element makes the whole rectangle
    // zero, not just its own side.
    CQelObj third = doc.NewArray(4, false);
    for (int i = 0; i < 4; ++i)
        third.ArrayInsert(i, i == 2 ? doc.NewName(A("Wide"), false) : doc.NewInteger(i, false));
    dict.DictPut(A("Named"), third);
    CQelObj shortOne = doc.NewArray(2, false);
    shortOne.ArrayInsert(0, doc.NewInteger(1, false));
    dict.DictPut(A("Short"), shortOne);
    dict.DictPut(A("Dict"), doc.NewDict(1, false));
    for (const char* key : {"Named", "Short", "Dict", "Missing"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(Same(U::GetRect(dict, A(key)), zero));
    }
    // Integers are scaled, past the fixed range clamped.
    CQelObj ints = doc.NewArray(4, false);
    // Inserting at the current length appends. Read as left, bottom, right, top, the array gives
    // left 0, bottom 2 (0x20000), right clamped to the largest value and top to the smallest.
    for (int32_t v : {0, 2, 40000, -40000})
        ints.ArrayInsert(ints.ArrayLength(), doc.NewInteger(v, false));
    EXPECT_TRUE(Same(U::GetRectFromArray(ints),
                     TarvFixedRect{0, static_cast<int32_t>(0x80000000u), 0x7FFFFFFF, 0x20000}));
    EXPECT_TRUE(Same(U::GetRectFromArray(doc.NewInteger(4, false)), zero));
}

TEST_F(QelUtils, MatricesReadAsIdentityUnlessAnArray) {
    // The members are a, b, c, d and then the shift h, v, so this one moves by -7 and 11.
    const TarvFixedMatrix m{2 * kOne, 0, 0x8000, 3 * kOne, -7 * kOne, 11 * kOne};
    U::PutMatrix(dict, A("M"), m);
    EXPECT_TRUE(Same(U::GetMatrix(dict, A("M")), m));
    dict.DictPut(A("D"), doc.NewDict(1, false));
    EXPECT_TRUE(Same(U::GetMatrix(dict, A("D")), U::kIdentity));
    EXPECT_TRUE(Same(U::GetMatrix(dict, A("Missing")), U::kIdentity));
    // The length is not looked at: a missing element is the host's range error.
    CQelObj four = doc.NewArray(4, false);
    // Four elements are enough for a, b, c and d, and reading the fifth raises. GetRect differs
    // here: it answers a short array with zeros.
    for (int i = 0; i < 4; ++i)
        four.ArrayInsert(i, doc.NewInteger(1, false));
    dict.DictPut(A("Four"), four);
    try {
        U::GetMatrix(dict, A("Four"));
        ADD_FAILURE() << "no error";
    } catch (const asraise_error& e) {
        EXPECT_EQ(e.Code(), kTarvQelErrRange);
    }
}

TEST_F(QelUtils, ArraysAndDictionariesKeptOrMade) {
    CQelObj list = doc.NewArray(1, false);
    dict.DictPut(A("List"), list);
    dict.DictPut(A("Wrong"), doc.NewInteger(5, false));
    EXPECT_TRUE(U::GetOrCreateArray(dict, A("List"), false).IsEqual(list));
    // The value under the key is an integer, so a new array takes its place in the dictionary. The
    // last argument makes that array indirect; for "List" above it had no effect, as the existing
    // array was kept.
    CQelObj made = U::GetOrCreateArray(dict, A("Wrong"), true);
    EXPECT_EQ(made.GetType(), 7);
    EXPECT_TRUE(made.IsIndirect());
    EXPECT_TRUE(dict.Get(A("Wrong")).IsEqual(made));
    CQelObj sub = U::GetOrCreateDict(dict, A("Sub"));
    EXPECT_EQ(sub.GetType(), 6);
    EXPECT_FALSE(sub.IsIndirect());
    // The second call finds what the first one stored and makes nothing new.
    EXPECT_TRUE(U::GetOrCreateDict(dict, A("Sub")).IsEqual(sub));
    EXPECT_EQ(U::GetOrCreateDict(dict, A("List")).GetType(), 6); // an array is replaced
}

// Compression starts above 300 bytes, and only when asked; the saved data reads back as it
// was given.
TEST_F(QelUtils, StreamsAroundTheCompressionThreshold) {
    struct Case {
        const char* key;
        size_t size;
        bool compress;
        const char* filter;
    } cases[] = {
        {"S300", 300, true, "None"},
        {"S301", 301, true, "/FlateDecode"},
        {"Plain301", 301, false, "None"},
    };
    std::string expression = "[";
    for (const auto& c : cases) {
        std::string content;
        // Adds ten characters at a time until there are enough, then cuts: for 301 the text grows
        // to 310. The Python side builds the same text from 31 repeats and cuts it to the same
        // size.
        while (content.size() < c.size)
            content += "0123456789";
        content.resize(c.size);
        CQelObj res;
        // The last argument receives the resource dictionary made for the stream. It is the very
        // object in the stream's dictionary, so entries added to it later belong to the stream.
        CQelObj s = U::NewStream(doc.Doc(), content.c_str(), static_cast<int32_t>(c.size),
                                 c.compress, nullptr, &res);
        EXPECT_TRUE(s.IsIndirect());
        EXPECT_TRUE(s.StreamDict().Get(A("Resources")).IsEqual(res));
        Keep(c.key, s);
        const std::string x = std::string("root.") + c.key;
        // A missing filter prints as None. read_bytes undoes the filter, so the comparison is with
        // the text as it was given, compressed or not.
        expression += "(str(" + x + ".get('/Filter')), " + x +
                      ".read_bytes() == (b'0123456789' * 31)[:" + std::to_string(c.size) + "]),";
    }
    // No box was passed, so the default of 100 by 100 is expected, with an empty resource
    // dictionary.
    expression += Floats("root.S300.BBox") + ", len(root.S300.Resources.keys())]";
    std::string out = Pike(expression);
    EXPECT_EQ(out, "[('None', True), ('/FlateDecode', True), ('None', True), "
                   "[0.0, 0.0, 100.0, 100.0], 0]\n");
    EXPECT_NE(SavedAnd("qpdf --check {}").find("No syntax or stream encoding errors"),
              std::string::npos);
}

TEST_F(QelUtils, StreamLengthFromTheContentsZeroByte) {
    const TarvFixedRect box{0, 20 * kOne, 40 * kOne, 0};
    // Length 0 means up to the zero byte, here 15 characters. The box has its top at 20 and its
    // right at 40, so it is written as [0 0 40 20].
    Keep("Short", U::NewStream(doc.Doc(), "0 0 m 10 10 l S", 0, true, &box, nullptr));
    EXPECT_EQ(Pike("root.Short.read_bytes(), " + Floats("root.Short.BBox")),
              "b'0 0 m 10 10 l S' [0.0, 0.0, 40.0, 20.0]\n");
}

TEST_F(QelUtils, FormDrawingsWithAndWithoutAMatrix) {
    CQelObj form =
        U::MakeFormXObject(U::NewStream(doc.Doc(), "0 0 5 5 re f", 0, false, nullptr, nullptr),
                           nullptr, nullptr, true);
    // 1.5, 0, 0, -1 and a shift of 12.25 and 1/65536. The last is the smallest fixed step, too
    // small for the digits written, and appears as 0.
    const TarvFixedMatrix odd{kOne + 0x8000, 0, 0, -kOne, 12 * kOne + 0x4000, 0x1};
    // Without a matrix the content is just the Do operator. A matrix that is given is written
    // between q and Q even when it is the identity.
    Keep("Plain", U::NewFormDrawing(form, nullptr, nullptr));
    Keep("Identity", U::NewFormDrawing(form, &U::kIdentity, nullptr));
    Keep("Odd", U::NewFormDrawing(form, &odd, nullptr));
    Keep("Form", form);
    EXPECT_EQ(Pike("[root[k].read_bytes() for k in ('/Plain', '/Identity', '/Odd')], "
                   "root.Plain.Resources.XObject.FRM.objgen == root.Form.objgen, "
                   "str(root.Form.Type), str(root.Form.Subtype)"),
              "[b'/FRM Do', b'q 1 0 0 1 0 0 cm /FRM Do Q', b'q 1.5 0 0 -1 12.25 0 cm /FRM Do Q'] "
              "True /XObject /Form\n");
}

TEST_F(QelUtils, FormXObjectsAndTheirMatrix) {
    // Makes a new stream for each call, because MakeFormXObject in place changes the one it is
    // given.
    auto stream = [&] { return U::NewStream(doc.Doc(), "q Q", 0, false, nullptr, nullptr); };
    const TarvFixedMatrix scale{2 * kOne, 0, 0, 2 * kOne, 0, 0};
    const TarvFixedMatrix shift{kOne, 0, 0, kOne, 10 * kOne, 20 * kOne};
    // Copied unless in place; the original stays as it was.
    CQelObj original = stream();
    // With false as the last argument the entries go into a copy; the original still lacks Type
    // afterwards.
    CQelObj copy = U::MakeFormXObject(original, &scale, nullptr, false);
    EXPECT_FALSE(copy.IsEqual(original));
    EXPECT_FALSE(original.StreamDict().DictKnown(A("Type")));
    EXPECT_TRUE(Same(U::GetMatrix(copy.StreamDict(), A("Matrix")), scale));
    CQelObj same = stream();
    EXPECT_TRUE(U::MakeFormXObject(same, nullptr, nullptr, true).IsEqual(same));
    EXPECT_FALSE(same.StreamDict().DictKnown(A("Matrix")));
    // An existing matrix: the identity leaves it, another matrix applies before it.
    CQelObj shifted = stream();
    U::PutMatrix(shifted.StreamDict(), A("Matrix"), shift);
    U::MakeFormXObject(shifted, &U::kIdentity, nullptr, true);
    EXPECT_TRUE(Same(U::GetMatrix(shifted.StreamDict(), A("Matrix")), shift));
    // The scale acts first and the old shift second: the point (1, 1) goes to (2, 2) and then to
    // (12, 22). The shift therefore stays 10 and 20; in the other order it would be doubled to 20
    // and 40.
    U::MakeFormXObject(shifted, &scale, nullptr, true);
    EXPECT_TRUE(Same(U::GetMatrix(shifted.StreamDict(), A("Matrix")),
                     TarvFixedMatrix{2 * kOne, 0, 0, 2 * kOne, 10 * kOne, 20 * kOne}));
    const TarvFixedRect box{0, 8 * kOne, 16 * kOne, 0};
    // A null matrix leaves the stored one alone while the box is written, as the values read back
    // from the file at the end confirm.
    U::MakeFormXObject(shifted, nullptr, &box, true);
    EXPECT_TRUE(Same(U::GetRect(shifted.StreamDict(), A("BBox")), box));
    // The null object comes back as it is, without a host change.
    EXPECT_TRUE(U::MakeFormXObject(CQelObj(), &scale, &box, false).IsNull());
    Keep("Shifted", shifted);
    EXPECT_EQ(Pike(Floats("root.Shifted.Matrix") + ", " + Floats("root.Shifted.BBox")),
              "[2.0, 0.0, 0.0, 2.0, 10.0, 20.0] [0.0, 0.0, 16.0, 8.0]\n");
}

} // namespace
