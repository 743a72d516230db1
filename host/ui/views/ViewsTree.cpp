// Tree views ("TarvViewUserInterface" 190): numbered nodes under a hidden root, their expanded
// state and the selection, the plug-in's label and chosen procedures; and what tests and the
// scripted user do with a tree (Views.h).
#include "ViewsTables.h"

#include "ui/Ui.h"
#include "core/Host.h"
#include "text/HostTexts.h"

#include <algorithm>
#include <stdexcept>

namespace tarv::host::ui::views {
namespace detail {

// The node's label as the plug-in's procedure gives it; the text it answers is the host's.
std::string LabelOf(View& tree, int32_t node) {
    Tree& t = *tree.tree;
    // Without a procedure the label is empty, which is also the answer for a null or invalid text.
    if (!t.label) return {};
    TarvText text = t.label(node, t.client);
    if (!text || !text::IsText(text)) return {};
    // The characters are copied out first, because the text is destroyed on the next line.
    std::string out = Utf8Of(text);
    text::DestroyText(text);
    return out;
}

} // namespace detail

namespace {

using namespace detail;

View& TreeOf(TarvView h) {
    return Of(h, kTree);
}
// Raises for a number the tree does not hold, so callers may use the node without a further test.
// Several of them call it for this check alone.
TreeNode& NodeOf(View& v, int32_t node) {
    auto it = v.tree->nodes.find(node);
    if (it == v.tree->nodes.end()) Bad();
    return it->second;
}
bool IsSelected(const Tree& t, int32_t node) {
    return std::find(t.selection.begin(), t.selection.end(), node) != t.selection.end();
}
void Deselect(Tree& t, int32_t node) {
    t.selection.erase(std::remove(t.selection.begin(), t.selection.end(), node), t.selection.end());
}
// The node and every node under it, the node first.
void Subtree(Tree& t, int32_t node, std::vector<int32_t>& out) {
    // Children are read through at, so each number in a children list must have its node; Delete
    // keeps this true by unlinking the node from its parent first.
    out.push_back(node);
    for (int32_t c : t.nodes.at(node).children)
        Subtree(t, c, out);
}

int32_t Root(TarvView h, int32_t) {
    // Called for its check: a handle that is no tree raises even though the answer is constant.
    TreeOf(h);
    return 1;
}
int32_t InsertChild(TarvView h, int32_t where, int32_t parent) {
    View& v = TreeOf(h);
    NodeOf(v, parent);
    Store(v, kTree, TarvViewTree::kInsertChild, where);
    Tree& t = *v.tree;
    // The counter only goes up, so the number of a deleted node is not given to a later one, and
    // an old number kept by the plug-in does not come to mean another node.
    const int32_t node = t.next++;
    t.nodes[node].parent = parent;
    t.nodes[parent].children.push_back(node);
    return node;
}
// Relation 0 answers the first child, 1 the next sibling and 2 the parent; 0 stands for no such
// node, and other relations raise. With siblings 2, 3 and 5, relation 1 of 3 gives 5 and of 5
// gives 0.
int32_t Relative(TarvView h, int32_t relation, int32_t node) {
    View& v = TreeOf(h);
    const TreeNode& n = NodeOf(v, node);
    switch (relation) {
    case 0:
        return n.children.empty() ? 0 : n.children.front();
    case 1: {
        if (!n.parent) return 0;
        const auto& siblings = v.tree->nodes.at(n.parent).children;
        auto it = std::find(siblings.begin(), siblings.end(), node);
        return it + 1 == siblings.end() ? 0 : *(it + 1);
    }
    case 2:
        return n.parent;
    default:
        Bad();
    }
}
// The selection keeps the order in which nodes were selected, so this is the earliest one still
// selected, not the topmost in the tree.
int32_t Selected(TarvView h) {
    Tree& t = *TreeOf(h).tree;
    return t.selection.empty() ? 0 : t.selection.front();
}
int32_t SelectedCount(TarvView h) {
    return static_cast<int32_t>(TreeOf(h).tree->selection.size());
}
int32_t Delete(TarvView h, int32_t node) {
    View& v = TreeOf(h);
    TreeNode& n = NodeOf(v, node);
    // The root is the node without a parent, and it cannot be deleted.
    if (!n.parent) Bad();
    Tree& t = *v.tree;
    auto& siblings = t.nodes.at(n.parent).children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    // The numbers are collected before anything is erased, since Subtree needs the children lists.
    // If 4 lies under 2, deleting 2 gathers {2, 4}, and each leaves the selection before its node
    // goes.
    std::vector<int32_t> gone;
    Subtree(t, node, gone);
    for (int32_t g : gone) {
        Deselect(t, g);
        t.nodes.erase(g);
    }
    return 0;
}
int32_t Expand(TarvView h, int32_t node, int32_t expand, int32_t) {
    NodeOf(TreeOf(h), node).expanded = expand != 0;
    return 0;
}
// Adds to the selection or takes from it, leaving the other nodes selected, unlike ChooseNode,
// which replaces it.
int32_t Select(TarvView h, int32_t node, int32_t select) {
    View& v = TreeOf(h);
    NodeOf(v, node);
    Tree& t = *v.tree;
    if (!select) {
        Deselect(t, node);
        return 0;
    }
    // Selecting a node twice neither lists it twice nor calls the chosen procedure again.
    if (IsSelected(t, node)) return 0;
    t.selection.push_back(node);
    // Called last, so the procedure already sees the node as selected. Deselecting does not call
    // it.
    if (t.chosen) t.chosen(node, t.client);
    return 0;
}
// Clears the node and everything under it; selections elsewhere in the tree stay. Given the root,
// it clears them all.
int32_t ClearSelection(TarvView h, int32_t node) {
    View& v = TreeOf(h);
    NodeOf(v, node);
    std::vector<int32_t> under;
    Subtree(*v.tree, node, under);
    for (int32_t n : under)
        Deselect(*v.tree, n);
    return 0;
}
int32_t SetLabelProc(TarvView h, TarvTreeLabelProc proc) {
    TreeOf(h).tree->label = proc;
    return 0;
}
int32_t SetChosenProc(TarvView h, TarvTreeChosenProc proc) {
    TreeOf(h).tree->chosen = proc;
    return 0;
}
// One client pointer is shared by the label and chosen procedures.
int32_t SetClient(TarvView h, void* client) {
    TreeOf(h).tree->client = client;
    return 0;
}
int32_t IsExpanded(TarvView h, int32_t node) {
    return NodeOf(TreeOf(h), node).expanded ? 1 : 0;
}
TarvView CreateTree(TarvView parent, int32_t a, int32_t b) {
    View& v = Create(Cls::Tree, parent, kTree, TarvViewTree::kCreate, a);
    (void)b;
    v.tree = std::make_unique<Tree>();
    // Indexing creates the node and advances the counter in one step. Root and Walk use 1 for this
    // node, so it has to be made before any other.
    v.tree->nodes[v.tree->next++]; // the root
    return HandleOf(&v);
}

Table* TreeTable() {
    namespace T = TarvViewTree;
    // Every entry starts as a word operation, and the Set calls then replace those with a
    // behaviour of their own. The order matters, as filling the table later would overwrite them.
    Table* t = NewWordTable<kTree, T::kCount>();
    t->Set<&Root>(T::kRoot);
    t->Set<&InsertChild>(T::kInsertChild);
    t->Set<&Relative>(T::kRelative);
    t->Set<&Selected>(T::kSelected);
    t->Set<&SelectedCount>(T::kSelectedCount);
    t->Set<&Delete>(T::kDelete);
    t->Set<&Expand>(T::kExpand);
    t->Set<&Select>(T::kSelect);
    t->Set<&ClearSelection>(T::kClearSelection);
    t->Set<&SetLabelProc>(T::kSetLabelProc);
    t->Set<&SetChosenProc>(T::kSetChosenProc);
    t->Set<&SetClient>(T::kSetClient);
    t->Set<&CreateTree>(T::kCreate);
    t->Set<&IsExpanded>(T::kIsExpanded);
    return t;
}

void Install(Host& h) {
    DefineProcs<&TreeTable>(h, TarvViewUI::kTreeProcs);
}

const HostModule module("ui tree views", &Install);

// Goes depth first, a parent before its children, and lists the children of the start node, not
// that node itself. Nodes under a collapsed parent are listed too.
void Walk(View& v, int32_t node, int depth, std::vector<TreeNodeShown>& out) {
    // The children are copied because LabelOf runs plug-in code, which may insert or delete nodes
    // during the loop.
    for (int32_t c : std::vector<int32_t>(v.tree->nodes.at(node).children)) {
        if (!v.tree->nodes.count(c)) continue; // a label procedure removed it
        TreeNodeShown shown{c, depth, LabelOf(v, c), v.tree->nodes.at(c).expanded,
                            IsSelected(*v.tree, c)};
        out.push_back(std::move(shown));
        if (v.tree->nodes.count(c)) Walk(v, c, depth + 1, out);
    }
}

} // namespace

std::vector<TreeNodeShown> Nodes(TarvView tree) {
    View& v = LiveOf(tree, Cls::Tree);
    std::vector<TreeNodeShown> out;
    Walk(v, 1, 0, out);
    return out;
}

// Takes the first node in tree order whose label is exactly the text; later nodes with the same
// label can only be reached by number, through ChooseNode.
void SelectNode(TarvView tree, const std::string& text) {
    View& v = LiveOf(tree, Cls::Tree);
    for (const TreeNodeShown& n : Nodes(tree)) {
        if (n.text != text) continue;
        Tree& t = *v.tree;
        t.selection = {n.node};
        LogEvent("tree node chosen: \"" + text + "\"");
        if (t.chosen) t.chosen(n.node, t.client);
        return;
    }
    throw std::invalid_argument("the tree has no node \"" + text + "\"");
}

std::vector<int32_t> SelectedNodes(TarvView tree) {
    return LiveOf(tree, Cls::Tree).tree->selection;
}

void ChooseNode(TarvView tree, int32_t node) {
    View& v = LiveOf(tree, Cls::Tree);
    Tree& t = *v.tree;
    // Number 1 is the hidden root, which a user cannot see and so cannot choose.
    if (node <= 1 || !t.nodes.count(node)) throw std::invalid_argument("no such tree node");
    t.selection = {node};
    // The label procedure runs here, after the selection is set and before the chosen procedure.
    LogEvent("tree node chosen: \"" + LabelOf(v, node) + "\"");
    if (t.chosen) t.chosen(node, t.client);
}

void ExpandNode(TarvView tree, int32_t node, bool expand) {
    View& v = LiveOf(tree, Cls::Tree);
    auto it = v.tree->nodes.find(node);
    if (node <= 1 || it == v.tree->nodes.end()) throw std::invalid_argument("no such tree node");
    // Written before LabelOf runs the plug-in's procedure, so the iterator is not used after code
    // that may change the nodes.
    it->second.expanded = expand;
    LogEvent(std::string("tree node ") + (expand ? "expanded" : "collapsed") + ": \"" +
             LabelOf(v, node) + "\"");
}

} // namespace tarv::host::ui::views
