/*
 * Lists, inserts and deletes the pages of a document's page tree. Walk flattens the tree into
 * PageRefs, each with the page's number, its parent node and its position in that node's /Kids.
 * InsertPage and DeletePages work from this list, change the parent's /Kids and then let Recount
 * correct /Count up to the root. The tree comes from the file, so visited numbers are remembered
 * to keep loops from running on.
 */
#include "Pages.h"

#include <set>

namespace tarv::pdf {
namespace {

bool IsType(const Object& o, const char* type) {
    const Object* t = DictFind(o, "Type");
    return t && t->kind == Kind::Name && t->name == type;
}

void Walk(Document& doc, uint32_t node, std::set<uint32_t>& seen, std::vector<PageRef>& out,
          int depth) {
    if (depth > kMaxDepth) return;
    Object n = doc.Get(node);
    if (n.kind != Kind::Dict) return;
    const Object* kids = n.node->Find("Kids");
    if (!kids) return;
    Object k = doc.Resolve(*kids);
    if (k.kind != Kind::Array) return;
    for (size_t i = 0; i < k.Items().size(); ++i) {
        const Object& kid = k.Items()[i];
        // Direct objects and numbers already seen are skipped, so a page listed twice appears
        // once, at its first place, and a node listing its ancestor does not loop.
        if (kid.kind != Kind::Ref || !seen.insert(kid.num).second) continue;
        Object child = doc.Get(kid.num);
        if (child.kind != Kind::Dict) continue;
        // A kid without /Kids counts as a page whatever its /Type; one with /Kids is entered
        // unless it calls itself a page.
        if (child.node->Find("Kids") && !IsType(child, "Page"))
            Walk(doc, kid.num, seen, out, depth + 1);
        else
            out.push_back({kid.num, node, i});
    }
}

// Adds delta to /Count of node and every ancestor.
void Recount(Document& doc, uint32_t node, int64_t delta) {
    std::set<uint32_t> seen;
    // Ends at a node without a /Parent reference, or at one already visited when the parents form
    // a loop.
    while (node && seen.insert(node).second) {
        Object n = doc.Get(node);
        if (n.kind != Kind::Dict) return;
        const Object* c = n.node->Find("Count");
        // A missing or non-integer /Count is taken as 0, and the result never goes below 0.
        int64_t count = c && c->kind == Kind::Int ? c->i : 0;
        // The count comes from the file: saturate rather than overflow.
        int64_t next;
        if (__builtin_add_overflow(count, delta, &next)) next = delta > 0 ? INT64_MAX : 0;
        n.node->Put("Count", Object::Int(std::max<int64_t>(0, next)));
        doc.Touch(node);
        const Object* p = n.node->Find("Parent");
        node = p && p->kind == Kind::Ref ? p->num : 0;
    }
}

} // namespace

uint32_t PageTreeRoot(Document& doc) {
    Object root = doc.Root();
    if (root.kind != Kind::Dict) Fail(kErrNoRoot, "no catalog");
    const Object* p = root.node->Find("Pages");
    // An existing tree is used only if the reference leads to a dictionary; otherwise an empty
    // tree is made and the catalog is pointed at it.
    if (p && p->kind == Kind::Ref && doc.Get(p->num).kind == Kind::Dict) return p->num;
    Object tree = Object::Dict();
    tree.node->Put("Type", Object::Name("Pages"));
    tree.node->Put("Kids", Object::Array());
    tree.node->Put("Count", Object::Int(0));
    uint32_t num = doc.Add(tree);
    root.node->Put("Pages", Object::Ref(num, 0));
    doc.Touch(*root.node);
    return num;
}

std::vector<PageRef> ListPages(Document& doc) {
    std::vector<PageRef> out;
    Object root = doc.Root();
    const Object* p = DictFind(root, "Pages");
    if (!p || p->kind != Kind::Ref) return out;
    // Starting with the root in the set keeps a kid that refers back to it from being walked
    // again.
    std::set<uint32_t> seen{p->num};
    Walk(doc, p->num, seen, out, 0);
    return out;
}

uint32_t InsertPage(Document& doc, int after, double left, double bottom, double right,
                    double top) {
    std::vector<PageRef> pages = ListPages(doc);
    // The size is cast to int because against an unsigned size -1 would turn into a huge number
    // and be refused.
    if (after < -1 || after >= static_cast<int>(pages.size())) Fail(kErrRange, "no such page");
    uint32_t parent;
    size_t index;
    // after counts pages from 0, and -1 puts the new page in front of the first. Otherwise it
    // becomes the next sibling of page after, in the same parent: a page at position 2 of its
    // /Kids gives index 3.
    if (after == -1) {
        parent = pages.empty() ? PageTreeRoot(doc) : pages[0].parent;
        index = pages.empty() ? 0 : pages[0].index;
    } else {
        parent = pages[static_cast<size_t>(after)].parent;
        index = pages[static_cast<size_t>(after)].index + 1;
    }
    Object page = Object::Dict();
    page.node->Put("Type", Object::Name("Page"));
    page.node->Put("Parent", Object::Ref(parent, doc.Generation(parent)));
    Object box = Object::Array();
    for (double v : {left, bottom, right, top})
        box.Items().push_back(Object::Real(v));
    page.node->Put("MediaBox", box);
    page.node->Put("Resources", Object::Dict());
    uint32_t num = doc.Add(page);
    Object node = doc.Get(parent);
    Object* kids = node.node->Find("Kids");
    if (!kids || kids->kind != Kind::Array) {
        node.node->Put("Kids", Object::Array());
        kids = node.node->Find("Kids");
    }
    auto& items = kids->Items();
    index = std::min(index, items.size());
    items.insert(items.begin() + static_cast<ptrdiff_t>(index), Object::Ref(num, 0));
    Recount(doc, parent, 1);
    return num;
}

void DeletePages(Document& doc, int first, int last) {
    std::vector<PageRef> pages = ListPages(doc);
    // Both ends are inclusive and checked before anything changes, so a bad range leaves the
    // document as it was.
    if (first < 0 || last < first || last >= static_cast<int>(pages.size()))
        Fail(kErrRange, "no such page");
    // With first 2 and last 4 the pages go in the order 4, 3, 2, all taken from the list made at
    // the start.
    for (int k = last; k >= first; --k) {
        const PageRef& p = pages[static_cast<size_t>(k)];
        Object node = doc.Get(p.parent);
        Object* kids = node.node->Find("Kids");
        Object list = doc.Resolve(*kids);
        auto& items = list.Items();
        for (size_t i = 0; i < items.size(); ++i) {
            // Found by object number, so the position stored in the list is not relied on.
            if (items[i].kind == Kind::Ref && items[i].num == p.num) {
                items.erase(items.begin() + static_cast<ptrdiff_t>(i));
                break;
            }
        }
        // An array that is an object of its own must be touched itself; a direct one belongs to
        // the parent, which Recount touches.
        if (kids->kind == Kind::Ref) doc.Touch(kids->num);
        Recount(doc, p.parent, -1);
        doc.Free(p.num);
    }
}

} // namespace tarv::pdf
