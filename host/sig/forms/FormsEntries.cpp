// "Forms" entries 10, 42 and 60: a page as a form XObject (of the document, or of a PDF the
// user chooses), and forms drawn into dialog items (the drawings are recorded: there is no
// screen).
#include "Forms.h"

#include "core/Host.h"
#include "pdf/model/Pages.h"
#include "pdf/entries/QelHandles.h"
#include "ui/script/ScriptedUser.h"
#include "ui/Ui.h"

#include <fstream>
#include <map>
#include <sstream>

#include <TarvFormsHFT.h>

namespace tarv::host::sig {
namespace {

using tarv::pdf::Kind;
using tarv::pdf::Object;

// A local static exists from its first use, whatever the order in which files are initialised.
// FormDrawings hands out this same vector, so a later DrawForm may invalidate references to its
// elements, and Install empties it.
std::vector<FormDrawing>& Drawn() {
    static std::vector<FormDrawing> d;
    return d;
}

// Joins the page's decoded content into one new stream object and answers its handle. The page
// itself is not changed.
TarvQelObj PageToForm(TarvPDDoc pd, int32_t page) {
    TarvQelDocRec& doc = pdf::DocRec(pdf::PDRec(pd).qel);
    return pdf::Guard([&] {
        std::vector<tarv::pdf::PageRef> pages = tarv::pdf::ListPages(*doc.doc);
        if (page < 0 || static_cast<size_t>(page) >= pages.size())
            Host::Get().Raise(kTarvPDErrNoPage);
        tarv::pdf::Document& d = *doc.doc;
        Object dict = d.Resolve(Object::Ref(pages[static_cast<size_t>(page)].num, 0));
        std::string content;
        if (const Object* c = dict.node->Find("Contents")) {
            Object v = d.Resolve(*c);
            auto add = [&](const Object& ref, const Object& s) {
                // The line break keeps the last token of one part from running into the first of
                // the next: "q" and "BT" would otherwise read as "qBT". Parts that are not streams
                // are passed over.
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
        // The values are put in as they stand, references included, which works because page and
        // form belong to the same document.
        if (const Object* box = dict.node->Find("MediaBox")) form->Put("BBox", *box);
        if (const Object* res = dict.node->Find("Resources")) form->Put("Resources", *res);
        // The size must be read before content is moved into the stream. The data is already
        // decoded, so the dictionary gets no /Filter.
        form->Put("Length", Object::Int(static_cast<int64_t>(content.size())));
        uint32_t num = d.Add(Object::Stream(form, std::move(content)));
        return pdf::EncodeIndirect(doc, num);
    });
}

void DrawForm(TarvQelObj form, void* context, const TarvFixedMatrix* matrix) {
    pdf::Value v = pdf::Decode(form);
    if (v.obj.kind != Kind::Stream || !matrix) Host::Get().Raise(kTarvPDErrBadDoc);
    // The matrix is copied, so the caller's need not outlive the call. The context is only kept as
    // a pointer, never followed here.
    Drawn().push_back(FormDrawing{context, v.num, *matrix});
    // Drawn while a picture of a dialog is kept: the form shows in the picture.
    ui::Rect clip;
    if (auto* sink = ui::PictureSink(context, &clip)) sink->push_back({"form " + std::to_string(v.num), clip});
}

// Copies a value of one document into another: each indirect object once (cycles kept),
// streams with their filters undone.
class CrossCopy {
public:
    CrossCopy(tarv::pdf::Document& from, tarv::pdf::Document& to) : from_(from), to_(to) {}
    // Walks the value recursively. References become new objects in the target through done_,
    // arrays and dictionaries are rebuilt, and simple values are returned as they are, since they
    // hold no references.
    Object Copy(const Object& o, int depth = 0) {
        // The depth grows through references as well as nesting, so a long chain of objects also
        // counts against the limit.
        if (depth > tarv::pdf::kMaxDepth) Host::Get().Raise(kTarvPDErrBadDoc);
        if (o.kind == Kind::Ref) {
            if (auto it = done_.find(o.num); it != done_.end()) return Object::Ref(it->second, 0);
            // The number is reserved with a null object and noted in done_ before the value is
            // copied. If object 5 refers to 7 and 7 back to 5, the inner visit finds 5's new
            // number and returns; noted later, the copy would run round the cycle until the depth
            // limit.
            const uint32_t num = to_.Add(Object::Null());
            done_[o.num] = num;
            Object v = from_.Resolve(o);
            if (v.kind == Kind::Stream) {
                Object dict;
                dict.kind = Kind::Dict;
                dict.node = v.node->dict;
                // Copy builds a new dictionary node, so the removals below leave the source
                // stream's own dictionary as it was.
                Object d = Copy(dict, depth + 1);
                // The data is stored decoded, so a filter left here would make readers decode it a
                // second time; /Length is set to the decoded size for the same reason.
                d.node->Remove("Filter");
                d.node->Remove("DecodeParms");
                std::string data = from_.StreamData(v, o.num);
                d.node->Put("Length", Object::Int(static_cast<int64_t>(data.size())));
                to_.Replace(num, Object::Stream(d.node, std::move(data)));
            } else {
                to_.Replace(num, Copy(v, depth + 1));
            }
            return Object::Ref(num, 0);
        }
        if (!o.node || (o.kind != Kind::Array && o.kind != Kind::Dict)) return o;
        Object c = o.kind == Kind::Array ? Object::Array() : Object::Dict();
        for (const Object& item : o.node->items)
            c.node->items.push_back(Copy(item, depth + 1));
        for (const auto& [k, v] : o.node->entries)
            c.node->entries.emplace_back(k, Copy(v, depth + 1));
        return c;
    }

private:
    tarv::pdf::Document& from_;
    tarv::pdf::Document& to_;
    std::map<uint32_t, uint32_t> done_;
};

// Answers 1 and sets out only when a form was made. A cancelled dialog, a file that does not open,
// a document without pages or page content, and a PDF error all answer 0 with out left alone.
TarvBool32 ImportGraphic(TarvPDDoc pd, const char* title, TarvQelObj* out) {
    TarvQelDocRec& target = pdf::DocRec(pdf::PDRec(pd).qel);
    if (!out) Host::Get().Raise(kTarvPDErrBadDoc);
    const std::string path = ui::detail::AskOpenPath(title ? title : "", "PDF Files", "pdf");
    if (path.empty()) return 0;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A file that could not be opened has left the stream in a failed state, which is noticed
    // here.
    if (!in) return 0;
    try {
        auto source =
            tarv::pdf::Document::Open(std::make_shared<const std::string>(bytes.str()));
        std::vector<tarv::pdf::PageRef> pages = tarv::pdf::ListPages(*source);
        if (pages.empty()) return 0;
        Object page = source->Resolve(Object::Ref(pages[0].num, 0));
        const Object* contents = page.node->Find("Contents");
        if (!contents) return 0;
        std::string content;
        Object v = source->Resolve(*contents);
        auto add = [&](const Object& ref) {
            Object s = source->Resolve(ref);
            if (s.kind == Kind::Stream) content += source->StreamData(s, ref.num) + "\n";
        };
        if (v.kind == Kind::Stream) add(*contents);
        if (v.kind == Kind::Array)
            for (const Object& part : v.Items())
                add(part);
        // Up to here the target document has not been changed; copying into it starts below.
        if (content.empty()) return 0;
        tarv::pdf::Document& to = *target.doc;
        // One copier serves box and resources, so an object that both reach is copied once.
        CrossCopy copy(*source, to);
        auto form = std::make_shared<tarv::pdf::Node>(Kind::Dict);
        form->Put("Type", Object::Name("XObject"));
        form->Put("Subtype", Object::Name("Form"));
        if (const Object* box = page.node->Find("MediaBox"))
            form->Put("BBox", copy.Copy(source->Resolve(*box)));
        if (const Object* res = page.node->Find("Resources")) form->Put("Resources", copy.Copy(*res));
        form->Put("Length", Object::Int(static_cast<int64_t>(content.size())));
        const uint32_t num = to.Add(Object::Stream(form, std::move(content)));
        *out = pdf::EncodeIndirect(target, num);
        return 1;
    } catch (const tarv::pdf::Error&) {
        return 0;
    }
}

void Install(Host& h) {
    // The drawings outlive a host otherwise, as the vector is static.
    Drawn().clear();
    h.Define<&PageToForm>("Forms", TarvForms::kPageToForm);
    h.Define<&DrawForm>("Forms", TarvForms::kDrawForm);
    h.Define<&ImportGraphic>("Forms", TarvForms::kImportGraphic);
}

const HostModule module("Forms", &Install);

} // namespace

const std::vector<FormDrawing>& FormDrawings() {
    return Drawn();
}

} // namespace tarv::host::sig
