// New signature fields added to documents of several producers: saved as an incremental update,
// judged by qpdf, and found again by the form walk once the saved file is read back.
#include "PdfTestSupport.h"

#include "pdf/model/Document.h"
#include "pdf/model/Pages.h"
#include "pdf/model/Writer.h"
#include "sig/forms/FormFields.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tarv::testing::pdf;
using tarv::pdf::Document;
using tarv::pdf::Kind;
using tarv::pdf::Object;
namespace sig = tarv::host::sig;

namespace {

std::shared_ptr<const std::string> FormFixture() {
    return std::make_shared<const std::string>(
        ReadFile(DataDir() / "../../../RizOre/core/Tests/testdata/form.pdf"));
}

// The document's form dictionary (the null object when there is none).
Object Form(Document& doc) {
    const Object* form = doc.Root().node->Find("AcroForm");
    return form ? doc.Resolve(*form) : Object::Null();
}

// The file with the update appended, read back.
std::unique_ptr<Document> SaveAndReopen(Document& doc, const std::string& original, TempDir& tmp,
                                        const char* name) {
    tarv::pdf::StringSink sink;
    tarv::pdf::Save(doc, sink, tarv::pdf::SaveOptions{});
    EXPECT_EQ(sink.out.compare(0, original.size(), original), 0) << "the original bytes kept";
    auto bytes = std::make_shared<const std::string>(sink.out);
    std::filesystem::path path = tmp.Path() / name;
    WriteFile(path, *bytes);
    RunResult check = Shell("qpdf --check " + path.string());
    EXPECT_EQ(check.status, 0) << name << ": " << check.out;
    return Document::Open(bytes);
}

TEST(SigFieldAdd, FieldsAreAddedToDocumentsOfEveryProducerAndFoundAgain) {
    TempDir tmp;
    const struct Case {
        const char* name;
        std::shared_ptr<const std::string> bytes;
        std::vector<std::string> before; // the form's signature fields
        size_t page;
    } cases[] = {
        {"cairo, no form", Fixture("cairo.pdf"), {}, 0},
        {"qpdf, object streams", Fixture("qpdf-objstm.pdf"), {}, 0},
        {"a form with two signature fields", FormFixture(), {"Sig1", "Sig2"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = Document::Open(c.bytes);
        ASSERT_TRUE(doc);
        // The names beside the form's own, and the second one once the first is taken.
        EXPECT_EQ(sig::FreeSignatureFieldName(*doc), "Signature1");
        const double visible[4] = {100, 600, 300, 680};
        const double none[4] = {0, 0, 0, 0};
        uint32_t a = sig::AddSignatureField(*doc, "Signature1", c.page, visible);
        ASSERT_NE(a, 0u);
        EXPECT_EQ(sig::FreeSignatureFieldName(*doc), "Signature2");
        ASSERT_NE(sig::AddSignatureField(*doc, "Signature2", c.page, none), 0u);

        auto back = SaveAndReopen(*doc, *c.bytes, tmp, "added.pdf");
        ASSERT_TRUE(back);
        std::vector<std::string> names;
        for (const auto& f : sig::ListFields(*back))
            if (f.type == "Sig") names.push_back(f.name);
        std::vector<std::string> want = c.before;
        want.push_back("Signature1");
        want.push_back("Signature2");
        EXPECT_EQ(names, want);
        // The widget is on its page, at its rect, pointing back at the page.
        auto pages = tarv::pdf::ListPages(*back);
        Object page = back->Resolve(Object::Ref(pages[c.page].num, 0));
        Object annots = back->Resolve(*page.node->Find("Annots"));
        bool listed = false;
        for (const Object& r : annots.Items())
            listed = listed || (r.kind == Kind::Ref && r.num == a);
        EXPECT_TRUE(listed);
        Object field = back->Resolve(Object::Ref(a, 0));
        const Object* rect = field.node->Find("Rect");
        ASSERT_TRUE(rect && rect->kind == Kind::Array && rect->Items().size() == 4);
        EXPECT_EQ(rect->Items()[2].Number(), 300);
        const Object* p = field.node->Find("P");
        ASSERT_TRUE(p);
        EXPECT_EQ(p->num, pages[c.page].num);
    }
}

// A widget on a turned page turns back by the page's /Rotate (its own or inherited from the
// page tree), so that its appearance stands upright; on an upright page it has no /MK.
TEST(SigFieldAdd, WidgetsOnTurnedPagesTurnBack) {
    const struct Case {
        const char* name;
        Object rotate; // null: none
        bool onTree;   // given on the page-tree node instead of the page
        int64_t turn;  // /MK /R, 0 for no /MK
    } cases[] = {
        {"upright", Object::Null(), false, 0},
        {"90", Object::Int(90), false, 90},
        {"-90", Object::Int(-90), false, 270},
        {"450", Object::Int(450), false, 90},
        {"180 inherited", Object::Int(180), true, 180},
        {"a name", Object::Name("Ninety"), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = Document::Open(Fixture("cairo.pdf"));
        ASSERT_TRUE(doc);
        tarv::pdf::PageRef ref = tarv::pdf::ListPages(*doc)[0];
        Object holder = doc->Resolve(Object::Ref(c.onTree ? ref.parent : ref.num, 0));
        if (c.rotate.kind != Kind::Null) holder.node->Put("Rotate", c.rotate);
        const double box[4] = {100, 600, 300, 680};
        uint32_t a = sig::AddSignatureField(*doc, "Signature1", 0, box);
        ASSERT_NE(a, 0u);
        Object field = doc->Resolve(Object::Ref(a, 0));
        const Object* mk = field.node->Find("MK");
        if (!c.turn) {
            EXPECT_EQ(mk, nullptr);
            continue;
        }
        ASSERT_TRUE(mk && mk->kind == Kind::Dict);
        const Object* r = mk->node->Find("R");
        ASSERT_TRUE(r && r->kind == Kind::Int);
        EXPECT_EQ(r->i, c.turn);
    }
}

// A signed field's form says that signatures exist and that changes append: /SigFlags gets
// bits 1 and 2 and keeps its others, in the saved update; flags already set change nothing, and
// a document without a form is left as it is.
TEST(SigFieldAdd, TheFormsSigFlagsSaySignaturesExist) {
    TempDir tmp;
    const struct Case {
        const char* name;
        std::function<void(Document&)> before;
        int64_t want; // -1: no form afterwards
        bool changed;
    } cases[] = {
        {"no /SigFlags", [](Document& d) { Form(d).node->Remove("SigFlags"); }, 3, true},
        {"SignaturesExist only", [](Document& d) { Form(d).node->Put("SigFlags", Object::Int(1)); },
         3, true},
        {"another bit", [](Document& d) { Form(d).node->Put("SigFlags", Object::Int(4)); }, 7,
         true},
        {"both already", [](Document& d) { Form(d).node->Put("SigFlags", Object::Int(3)); }, 3,
         false},
        {"an indirect 1",
         [](Document& d) { Form(d).node->Put("SigFlags", Object::Ref(d.Add(Object::Int(1)), 0)); },
         3, true},
        {"a name", [](Document& d) { Form(d).node->Put("SigFlags", Object::Name("Three")); }, 3,
         true},
        {"no form", [](Document& d) { d.Root().node->Remove("AcroForm"); }, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = FormFixture();
        auto doc = Document::Open(bytes);
        ASSERT_TRUE(doc);
        c.before(*doc);
        doc->SetDirty(false);
        sig::MarkSignaturesExist(*doc);
        EXPECT_EQ(doc->IsDirty(), c.changed);
        if (!c.changed) continue;
        auto back = SaveAndReopen(*doc, *bytes, tmp, "flags.pdf");
        ASSERT_TRUE(back);
        Object flags = back->Resolve(*Form(*back).node->Find("SigFlags"));
        ASSERT_EQ(flags.kind, Kind::Int);
        EXPECT_EQ(flags.i, c.want);
    }
}

// What is there and damaged, or a page that is not there: no field, and nothing changed.
TEST(SigFieldAdd, DamagedFormsAndMissingPagesAddNothing) {
    const std::pair<const char*, std::function<void(Document&)>> cases[] = {
        {"no such page", [](Document&) {}},
        {"/Annots not an array",
         [](Document& d) {
             Object page = d.Resolve(Object::Ref(tarv::pdf::ListPages(d)[0].num, 0));
             page.node->Put("Annots", Object::Int(3));
         }},
        {"/AcroForm not a dictionary",
         [](Document& d) { d.Root().node->Put("AcroForm", Object::Name("X")); }},
        {"/Fields not an array",
         [](Document& d) {
             Object form = Object::Dict();
             form.node->Put("Fields", Object::Dict());
             d.Root().node->Put("AcroForm", form);
         }},
    };
    for (const auto& [what, damage] : cases) {
        SCOPED_TRACE(what);
        auto doc = Document::Open(Fixture("cairo.pdf"));
        damage(*doc);
        doc->SetDirty(false);
        const size_t objects = doc->ObjectNumbers().size();
        const double box[4] = {0, 0, 10, 10};
        const size_t page = std::string(what) == "no such page" ? 99 : 0;
        EXPECT_EQ(sig::AddSignatureField(*doc, "Signature1", page, box), 0u);
        EXPECT_EQ(doc->ObjectNumbers().size(), objects);
        EXPECT_FALSE(doc->IsDirty());
    }
}

} // namespace
