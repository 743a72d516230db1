// "Forms" entries 10, 12, 13 and 60: a page as a form XObject, forms and texts drawn into dialog
// items (the drawings are recorded: there is no screen), texts measured there.
#include "Forms.h"

#include "core/Host.h"
#include "pdf/Pages.h"
#include "pdf/QelHandles.h"
#include "text/HostTexts.h"
#include "ui/TextMetrics.h"

#include <TarvFormsHFT.h>

namespace tarv::host::sig {
namespace {

using tarv::pdf::Kind;
using tarv::pdf::Object;

// Built on first use and emptied by Install, so the drawings kept are those of the current host.
std::vector<FormDrawing>& Drawn() {
    static std::vector<FormDrawing> d;
    return d;
}

// Pages count from 0. Each call adds a new stream object to the document, even for a page that was
// converted before.
TarvQelObj PageToForm(TarvPDDoc pd, int32_t page) {
    TarvQelDocRec& doc = pdf::DocRec(pdf::PDRec(pd).qel);
    return pdf::Guard([&] {
        std::vector<tarv::pdf::PageRef> pages = tarv::pdf::ListPages(*doc.doc);
        // The negative case is tested before the cast, which would turn -1 into a huge unsigned
        // index.
        if (page < 0 || static_cast<size_t>(page) >= pages.size())
            Host::Get().Raise(kTarvPDErrNoPage);
        tarv::pdf::Document& d = *doc.doc;
        Object dict = d.Resolve(Object::Ref(pages[static_cast<size_t>(page)].num, 0));
        std::string content;
        if (const Object* c = dict.node->Find("Contents")) {
            Object v = d.Resolve(*c);
            auto add = [&](const Object& ref, const Object& s) {
                // The newline keeps the last token of one content stream from running into the
                // first of the next, since a page's streams are read as one. Parts that are not
                // streams are skipped.
                if (s.kind == Kind::Stream) content += d.StreamData(s, ref.num) + "\n";
            };
            if (v.kind == Kind::Stream) add(*c, v);
            if (v.kind == Kind::Array)
                for (const Object& part : v.Items())
                    add(part, d.Resolve(part));
        }
        auto form = std::make_shared<tarv::pdf::Node>(Kind::Dict);
        form->Put("Type", Object::Name("XObject"));
        form->Put("Subtype", Object::Name("Form"));
        // With the page's /MediaBox as its /BBox the form keeps the page's coordinates, so the
        // content needs no transformation.
        if (const Object* box = dict.node->Find("MediaBox")) form->Put("BBox", *box);
        if (const Object* res = dict.node->Find("Resources")) form->Put("Resources", *res);
        // The length has to be taken before the next line moves the content away.
        form->Put("Length", Object::Int(static_cast<int64_t>(content.size())));
        uint32_t num = d.Add(Object::Stream(form, std::move(content)));
        return pdf::EncodeIndirect(doc, num);
    });
}

void DrawForm(TarvQelObj form, void* context, const TarvFixedMatrix* matrix) {
    pdf::Value v = pdf::Decode(form);
    // The check stands before the record is made, so a refused call leaves no trace in the
    // drawings. The matrix is copied, and the caller's may go afterwards.
    if (v.obj.kind != Kind::Stream || !matrix) Host::Get().Raise(kTarvPDErrBadDoc);
    Drawn().push_back(FormDrawing{context, v.num, *matrix});
}

std::vector<TextDrawing>& TextsDrawn() {
    static std::vector<TextDrawing> d;
    return d;
}

// Checks shared by measuring and drawing; font 0 is valid. The result is a reference, so the
// callers use it at once, while the text is still held.
const std::u16string& TextOf(void* context, int32_t font, TarvText text) {
    if (!context || font < 0 || !text || !text::IsText(text)) Host::Get().Raise(kTarvPDErrBadDoc);
    return text::Units(text);
}

void MeasureText(void* context, int32_t font, TarvText text, int32_t* width, int32_t* height) {
    const std::u16string& units = TextOf(context, font, text);
    // Either result pointer may be null when the caller wants only the other value. The height is
    // the same for every text and font.
    if (width) *width = ui::TextWidth(units);
    if (height) *height = ui::kLineHeight;
}

void DrawText(void* context, int32_t font, TarvText text, int32_t x, int32_t y) {
    const std::u16string& units = TextOf(context, font, text);
    // The text is stored as a UTF-8 string of its own, so the record does not depend on the handle
    // after the call.
    TextsDrawn().push_back(TextDrawing{context, font, ui::ToUtf8(units), x, y});
}

void Install(Host& h) {
    Drawn().clear();
    TextsDrawn().clear();
    h.Define<&MeasureText>("Forms", TarvForms::kMeasureText);
    h.Define<&DrawText>("Forms", TarvForms::kDrawText);
    h.Define<&PageToForm>("Forms", TarvForms::kPageToForm);
    h.Define<&DrawForm>("Forms", TarvForms::kDrawForm);
}

const HostModule module("Forms", &Install);

} // namespace

// This is the live list, not a copy: a later drawing may move its elements and a new host empties
// it, so references to single elements should not be kept.
const std::vector<FormDrawing>& FormDrawings() {
    return Drawn();
}

const std::vector<TextDrawing>& TextDrawings() {
    return TextsDrawn();
}

} // namespace tarv::host::sig
