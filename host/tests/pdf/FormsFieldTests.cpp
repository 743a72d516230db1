// The forms layer's field entries ("Forms" 5, 11, 51, 52) and the document layer's annotation
// entries ("PDModel" 17 to 19) at the table: full names copied into buffers of every size,
// handles that are no fields, objects that are no annotations.
#include "ClassicPdf.h"
#include "PdfTestSupport.h"

#include "pdf/entries/QelHandles.h"

#include <TarvFormsHFT.h>
#include <TarvPDAnnotHFT.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace tarv::testing::pdf;
using tarv::pdf::Object;
namespace F = TarvForms;
namespace N = TarvPDAnnot;

namespace {

// Object 5 is a field and a widget annotation in one dictionary, so the same object serves the
// forms entries and the annotation entries. gtest builds a new fixture for each test, so a test
// may change the document, as the one that empties /Fields does.
class FormsFields : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The form lists object 4 alone; object 5 is reached through its /Kids and again through
        // the page's /Annots. The /Rect names its corners in the reverse order on purpose, upper
        // right first.
        auto bytes = std::make_shared<const std::string>(tarv::testing::ClassicPdf({
            "1 0 obj << /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >> endobj\n",
            "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n",
            "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R] >> "
            "endobj\n",
            "4 0 obj << /T (Outer) /Kids [5 0 R] >> endobj\n",
            "5 0 obj << /Type /Annot /Subtype /Widget /FT /Sig /T (Inner) /Parent 4 0 R "
            "/Rect [90 60 10 20] >> endobj\n",
        }));
        qel = tarv::host::pdf::AddDoc(tarv::pdf::Document::Open(bytes));
        // Obj() and Field() read this pointer, so they work only once SetUp has run.
        rec = &tarv::host::pdf::DocRec(qel);
    }
    TarvQelObj Obj(uint32_t num) { return tarv::host::pdf::EncodeIndirect(*rec, num); }
    // Gives null for an object that is no terminal field, so tests assert on the result before
    // they use it as a handle.
    TarvFormsField Field(uint32_t num) {
        return Entry<F::FieldFromObjectProc>("Forms", F::kFieldFromObject)(Obj(num));
    }
    TarvQelDoc qel = nullptr;
    TarvQelDocRec* rec = nullptr;
};

TEST_F(FormsFields, TheSignaturePluginsPrivateTableAnswersAsTheFormsLayer) {
    namespace P = TarvTelvorPrivFields;
    TarvFormsField inner = Field(5);
    ASSERT_NE(inner, nullptr);
    // Both tables have to give the same handle, because the handle taken from "Forms" is passed to
    // the other table's full name entry below.
    EXPECT_EQ(Entry<F::FieldFromObjectProc>("TelvorPrivHFT", P::kFieldFromObject)(Obj(5)), inner);
    char forms[32] = {}, priv[32] = {};
    // 11 is "Outer" (5), the dot (1) and "Inner" (5); the closing null is not counted.
    EXPECT_EQ(Entry<F::FullNameProc>("Forms", F::kFullName)(inner, forms, sizeof forms), 11);
    EXPECT_EQ(Entry<F::FullNameProc>("TelvorPrivHFT", P::kFullName)(inner, priv, sizeof priv), 11);
    EXPECT_STREQ(priv, forms);
    // Object 1 is the catalog. The check compares the two answers with each other and does not say
    // what the answer is.
    EXPECT_EQ(Entry<F::FieldFromObjectProc>("TelvorPrivHFT", P::kFieldFromObject)(Obj(1)),
              Entry<F::FieldFromObjectProc>("Forms", F::kFieldFromObject)(Obj(1)));
}

TEST_F(FormsFields, FullNamesFitTheBufferTheyAreGiven) {
    TarvFormsField inner = Field(5);
    ASSERT_NE(inner, nullptr);
    auto name = Entry<F::FullNameProc>("Forms", F::kFullName);
    struct Case {
        int32_t size;
        // The size counts the closing null: 6 bytes hold "Outer" and its null, 11 lose the last
        // letter, and 12 is the first size that holds the whole name.
        const char* copied; // null: nothing written
    } cases[] = {
        {0, nullptr},        {1, ""}, {6, "Outer"}, {11, "Outer.Inne"}, {12, "Outer.Inner"},
        {40, "Outer.Inner"},
    };
    for (const Case& c : cases) {
        char buffer[48];
        // The fill makes untouched bytes recognisable. The array is larger than the largest size,
        // 40, so buffer[c.size] below stays inside it.
        std::memset(buffer, 'x', sizeof buffer);
        // The answer is the full length even when the copy is cut short, so a caller can compare
        // it with the size to notice the cut.
        EXPECT_EQ(name(inner, buffer, c.size), 11) << c.size;
        if (c.copied)
            EXPECT_STREQ(buffer, c.copied) << c.size;
        else
            EXPECT_EQ(buffer[0], 'x');
        EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer of " << c.size;
    }
    // A null buffer with a size other than zero still yields the length, which lets a caller
    // measure first.
    EXPECT_EQ(name(inner, nullptr, 12), 11);
}

TEST_F(FormsFields, ObjectsThatAreNoFieldsAndHandlesThatAreNone) {
    // The parent, the page, a number: no terminal field.
    EXPECT_EQ(Field(4), nullptr);
    EXPECT_EQ(Field(3), nullptr);
    // A direct number, encoded as a value and not through an object number as Obj() does.
    TarvQelObj number = tarv::host::pdf::Encode(rec, Object::Int(5));
    EXPECT_EQ(Entry<F::FieldFromObjectProc>("Forms", F::kFieldFromObject)(number), nullptr);
    // A handle the forms layer never gave, and a null record, raise.
    auto bogus = reinterpret_cast<TarvFormsField>(&number);
    TarvSigTextParams p{};
    EXPECT_EQ(RaisedBy([&] { Entry<F::FullNameProc>("Forms", F::kFullName)(bogus, nullptr, 0); }),
              kTarvFormsErrBadField);
    EXPECT_EQ(RaisedBy([&] {
                  Entry<F::GetWidgetAttributesProc>("Forms", F::kGetWidgetAttributes)(bogus, &p);
              }),
              kTarvFormsErrBadField);
    // The field is a good one here, so the null record alone causes the raise; it gives the same
    // error code as a bad handle.
    EXPECT_EQ(RaisedBy([&] {
                  Entry<F::SetWidgetAttributesProc>("Forms", F::kSetWidgetAttributes)(Field(5),
                                                                                      nullptr);
              }),
              kTarvFormsErrBadField);
    // A field without any /DA leaves the record alone.
    TarvFormsField inner = Field(5);
    // The 3 is a marker: with no /DA to read, the call has to return without writing it over.
    p.fontSize = 3;
    Entry<F::GetWidgetAttributesProc>("Forms", F::kGetWidgetAttributes)(inner, &p);
    EXPECT_EQ(p.fontSize, 3);
    // Taken out of the form, the field has no name and its attributes are out of reach.
    Object root = rec->doc->Root();
    Object form = rec->doc->Resolve(*root.node->Find("AcroForm"));
    // Object 5 hangs from the form only through object 4, so an empty /Fields cuts off both. The
    // handle was taken earlier, which shows that the entries look at the form as it stands at the
    // time of the call.
    form.node->Put("Fields", Object::Array());
    // A handle once given answers with length 0 here, while the bogus one above raised.
    EXPECT_EQ(Entry<F::FullNameProc>("Forms", F::kFullName)(inner, nullptr, 0), 0);
    EXPECT_EQ(RaisedBy([&] {
                  Entry<F::GetWidgetAttributesProc>("Forms", F::kGetWidgetAttributes)(inner, &p);
              }),
              kTarvFormsErrBadField);
    EXPECT_EQ(RaisedBy([&] {
                  Entry<F::SetWidgetAttributesProc>("Forms", F::kSetWidgetAttributes)(inner, &p);
              }),
              kTarvFormsErrBadField);
    // The refused write must not have left a /DA behind in the widget.
    EXPECT_EQ(rec->doc->Resolve(Object::Ref(5, 0)).node->Find("DA"), nullptr);
}

TEST_F(FormsFields, AnnotationsHaveASubtypeAndFourNumbers) {
    TarvFixedRect r{};
    // The rectangle comes back in order: from [90 60 10 20] left is the smaller x, 10, and bottom
    // the smaller y, 20. Values are fixed point with 16 fraction bits, so 10 reads as 655360.
    Entry<N::GetRectProc>("PDModel", N::kGetRect)(Obj(5), &r);
    EXPECT_EQ(r.left, 10 << 16);
    EXPECT_EQ(r.bottom, 20 << 16);
    EXPECT_EQ(r.right, 90 << 16);
    EXPECT_EQ(r.top, 60 << 16);
    EXPECT_NE(Entry<N::IsValidProc>("PDModel", N::kIsValid)(Obj(5)), 0);
    // The page and the parent field are both dictionaries, so being one is not enough to pass as
    // an annotation.
    for (uint32_t notAnnot : {3u, 4u}) {
        EXPECT_EQ(Entry<N::IsValidProc>("PDModel", N::kIsValid)(Obj(notAnnot)), 0);
        EXPECT_EQ(
            RaisedBy([&] { Entry<N::GetRectProc>("PDModel", N::kGetRect)(Obj(notAnnot), &r); }),
            kTarvPDErrBadAnnot);
        EXPECT_EQ(RaisedBy([&] {
                      Entry<N::NotifyChangedProc>("PDModel", N::kNotifyChanged)(Obj(notAnnot),
                                                                                Atom("AP"), 0);
                  }),
                  kTarvPDErrBadAnnot);
    }
    Entry<N::NotifyChangedProc>("PDModel", N::kNotifyChanged)(Obj(5), Atom("AP"), 0);
    // Two refused calls from the loop and the accepted one make three: a call that raises is
    // counted too.
    EXPECT_EQ(tarv::host::Host::Get().CallCount("PDModel", N::kNotifyChanged), 3u);
}

} // namespace
