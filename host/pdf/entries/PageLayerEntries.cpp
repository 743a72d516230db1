// The page layer's entries of "PDModel" that reach into a page's dictionary: its content
// streams (152, 160) and its resources (158); see sdk/documents/TarvPDModelHFT.h.
#include "QelHandles.h"

namespace tarv::host::pdf {
namespace {

// Pages deeper than this below the root are taken as a broken tree.
constexpr int kMaxTreeDepth = 256;

struct PageAt {
    TarvQelDocRec& rec;
    tarv::pdf::Document& doc;
    uint32_t num;
};

PageAt PageOf(TarvPDPage page) {
    TarvPDPageRec& p = PageRec(page);
    TarvQelDocRec& rec = DocRec(PDRec(p.doc).qel);
    return {rec, *rec.doc, p.num};
}

tarv::pdf::Node& PageDict(PageAt& at) {
    const Object& page = at.doc.Get(at.num);
    if (page.kind != Kind::Dict) tarv::pdf::Fail(kTarvQelErrType, "page is not a dictionary");
    return *page.node;
}

TarvQelObj PageContent(TarvPDPage page, int32_t index) {
    PageAt at = PageOf(page);
    return Guard([&] {
        const Object* contents = PageDict(at).Find("Contents");
        if (!contents || index < 0) return Encode(&at.rec, Object::Null());
        Object target = at.doc.Resolve(*contents);
        if (target.kind == Kind::Stream)
            return Encode(&at.rec, index == 0 ? *contents : Object::Null());
        if (target.kind != Kind::Array || static_cast<size_t>(index) >= target.Items().size())
            return Encode(&at.rec, Object::Null());
        return Encode(&at.rec, target.Items()[static_cast<size_t>(index)]);
    });
}

TarvQelObj PageResources(TarvPDPage page) {
    PageAt at = PageOf(page);
    return Guard([&] {
        uint32_t num = at.num;
        for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
            const Object& node = at.doc.Get(num);
            if (node.kind != Kind::Dict) break;
            if (const Object* r = node.node->Find("Resources"); r && r->kind != Kind::Null)
                return Encode(&at.rec, *r);
            const Object* parent = node.node->Find("Parent");
            if (!parent || parent->kind != Kind::Ref) break;
            num = parent->num;
        }
        return Encode(&at.rec, Object::Null());
    });
}

void AddContent(TarvPDPage page, TarvQelObj stream) {
    PageAt at = PageOf(page);
    Value v = Decode(stream);
    if (v.doc != &at.rec) RaiseCode(kTarvQelErrParameter);
    if (!v.indirect || v.obj.kind != Kind::Stream) RaiseCode(kTarvQelErrType);
    Guard([&] {
        tarv::pdf::Node& dict = PageDict(at);
        Object added = Object::Ref(v.num, at.doc.Generation(v.num));
        const Object* contents = dict.Find("Contents");
        if (contents && contents->kind == Kind::Ref &&
            at.doc.Get(contents->num).kind == Kind::Array) {
            uint32_t list = contents->num;
            at.doc.Get(list).Items().push_back(added);
            at.doc.Touch(list);
            return;
        }
        if (!contents || contents->kind == Kind::Null) {
            dict.Put("Contents", added);
        } else if (contents->kind == Kind::Array) {
            contents->Items().push_back(added);
        } else {
            Object list = Object::Array();
            if (contents->kind == Kind::Ref) list.Items().push_back(*contents);
            list.Items().push_back(added);
            tarv::pdf::Adopt(list.node, at.num);
            dict.Put("Contents", list);
        }
        at.doc.Touch(at.num);
    });
}

void Install(Host& h) {
    using namespace TarvPDModel;
    h.Define<&PageContent>("PDModel", kPageContent);
    h.Define<&PageResources>("PDModel", kPageResources);
    h.Define<&AddContent>("PDModel", kAddContent);
}

const HostModule module("PDModel page contents", &Install);

} // namespace
} // namespace tarv::host::pdf
