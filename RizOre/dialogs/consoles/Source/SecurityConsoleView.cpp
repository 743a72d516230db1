/*
 * Shows a modal window with a tree of categories beside two content panes. Building it collects
 * the categories from the providers, gives each one a tree node, recorded in nodes_, and then
 * restores the open and selected categories from the preferences. The tree calls back with a node
 * number, which nodes_ turns into the category that supplies the label or fills the panes. Saving
 * writes the splitter bars, the selection and the open nodes back under the same preference keys.
 * The tree and nodes_ have to change together, since callbacks, saving and later additions all
 * look categories up there.
 */
#include "SecurityConsoleView.h"

#include "CaughtFailure.h"
#include "Consoles/SecurityConsole.h"
#include "ConsoleParts.h"

#include <CPrefsCab.h>
#include <CUtil.h>
#include <ErrorReport.h>
#include <SettingsCategories.h>
#include <StringTable.h>

#include <string>

using consoles::kClose;
using consoles::StringNamed;

namespace {

constexpr int32_t kWidth = 800, kHeight = 500, kDefaultBar = 170;
constexpr uint32_t kConsoleFlags = 0xC2000000u;

const char* const kSVS = "SecurityConsole:SVS";
const char* const kSHS = "SecurityConsole:SHS";
const char* const kCategory = "SecurityConsole:Category";
const char* const kOpenCategories = "SecurityConsole:OpenCategories";

// Puts what the providers give into the console's list.
class Inserter : public SCCategorySink {
public:
    explicit Inserter(std::vector<std::unique_ptr<SCCategoryHandler>>& to) : to_(to) {}
    SCCategorySink* Clone() const override { return new Inserter(to_); }
    void Put(SCCategoryHandler* const& category) override {
        // The list holds unique_ptr, so a category put here belongs to the console from now on.
        // Null entries are dropped, which lets build dereference each element unchecked.
        if (category) to_.emplace_back(category);
    }

private:
    std::vector<std::unique_ptr<SCCategoryHandler>>& to_;
};

// Equal means same length and same bytes. Category keys are compared this way because node numbers
// belong to one tree, while a key made from the identifier can be found again in a later session.
bool SameBytes(const HxUtil::IConstMem& a, const HxUtil::IConstMem& b) {
    if (a.Size() != b.Size()) return false;
    for (uint32_t i = 0; i < a.Size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

} // namespace

SecurityConsole::SecurityConsole(CPrefsCab& prefs) : prefs_(prefs) {}

SecurityConsole::~SecurityConsole() {
    // The window (and the tree calling back into this console) goes first.
    try {
        // The tree's callbacks hold a plain pointer to this object and read nodes_, so the window
        // has to go while the members still exist. An exception leaving a destructor would end the
        // program, hence the catch.
        destroyWindow();
    } catch (...) {
        LogCaughtFailure("SecurityConsole", __LINE__, "closing the console window");
    }
}

void SecurityConsole::build() {
    // A second call leaves the existing window alone; otherwise the providers would add their
    // categories again.
    if (window()) return;
    rightToLeft_ = IsRightToLeftUI();
    setWindow(createWindow(TarvUiWindows::kDialogKind, kConsoleFlags, "SecurityConsole"));
    const CHxText title = StringNamed("IDS_SC_Title");
    setTitle(title.Text());

    CWyTableContainerView table(CreateTableContainerView(window()));
    table.tableProc0(1);
    table.containerProc6(3);
    table.containerProc7(3);
    splitter_.attachHandle(CreateSplitterView(table.getHandle()));

    const int32_t svs = prefs_.GetInt(kSVS, kDefaultBar);
    const int32_t shs = prefs_.GetInt(kSHS, kDefaultBar);
    // The preference holds the bar's distance for a left-to-right layout, and right-to-left
    // mirrors it: a stored 170 is placed at 800 - 170 = 630. saveState turns 630 back into 170, so
    // the stored value does not depend on the direction.
    splitter_.splitterProc9(rightToLeft_ ? kWidth - svs : svs);
    splitter_.splitterProc10(shs);
    resize(kWidth, kHeight);

    consoles::AddCloseRow(table.getHandle());

    if (const auto* providers = SettingsCategories()) {
        Inserter sink(categories_);
        for (SettingsCategoryProc provider : *providers)
            provider(&sink);
    }

    consoles::PlaceTree(splitter_, tree_, rightToLeft_);
    // treeProc0 gives the parent for the top-level nodes; addCategoryNode then descends into the
    // children by itself.
    const int32_t root = tree_.treeProc0();
    for (auto& category : categories_)
        addCategoryNode(*category, root);
    consoles::InstallTreeProcs(tree_, this, &labelProc, &selectionProc);
    consoles::PlaceContentPanes(splitter_, top_, bottom_, rightToLeft_);

    // Both steps search nodes_ and act on the tree, so they follow the filling of the tree. The
    // panes are placed by then too, because selecting a category hands them to activate.
    reopenCategories();
    reselect();
}

void SecurityConsole::reopenCategories() {
    CHxCab open = CHxCab::Adopt(prefs_.GetCab(kOpenCategories));
    if (open.IsEmpty()) return;
    for (auto& [node, category] : nodes_) {
        const HxUtil::CMemBlob key = MakeCategoryKey(category->getIdentifier());
        // Keys run "0", "1", "2" without gaps, so the first missing number ends the search. With
        // two stored categories the loop looks at "0" and "1" and stops at "2". A stored key that
        // matches no present category is simply ignored.
        for (int32_t i = 0; open.HasKey(std::to_string(i).c_str()); ++i) {
            if (!SameBytes(open.GetBinary(std::to_string(i).c_str()), key)) continue;
            tree_.treeProc23(node, 1, 0);
            break;
        }
    }
}

void SecurityConsole::reselect() {
    const int32_t root = tree_.treeProc0();
    const HxUtil::CMemBlob stored = prefs_.GetBinary(kCategory);
    if (stored.Size() > 0)
        for (auto& [node, category] : nodes_) {
            if (!SameBytes(MakeCategoryKey(category->getIdentifier()), stored)) continue;
            tree_.treeProc33(root);
            tree_.treeProc26(node, 1);
            return;
        }
    // Reached when nothing is stored or the stored category no longer exists. The fallback is the
    // first entry of nodes_, which is the lowest node number because the map is ordered by it.
    tree_.treeProc33(root);
    if (nodes_.empty()) return;
    tree_.treeProc26(nodes_.begin()->first, 1);
    tree_.treeProc104(0);
}

void SecurityConsole::saveState() {
    // Without a built splitter and tree there is nothing to read, and the earlier preferences stay
    // as they are.
    if (!splitter_.isBound() || !tree_.isBound()) return;
    prefs_.PutInt(kSHS, splitter_.splitterProc13());
    const int32_t vertical = splitter_.splitterProc12();
    prefs_.PutInt(kSVS, rightToLeft_ ? kWidth - vertical : vertical);
    // If this test fails or the node is unknown, the previously stored category is kept rather
    // than cleared.
    if (tree_.treeProc17() == 1) {
        auto it = nodes_.find(tree_.treeProc16());
        if (it != nodes_.end()) prefs_.PutBinary(kCategory, MakeCategoryKey(it->second->getIdentifier()));
    }
    // A fresh cabinet is filled and replaces the old one whole, so categories closed since the
    // last save do not linger. The number advances per open node, not per node, which keeps the
    // keys free of gaps.
    CHxCab open;
    open.EnsureCab();
    int32_t next = 0;
    for (auto& [node, category] : nodes_)
        if (tree_.treeProc101(node))
            open.PutBinary(std::to_string(next++).c_str(), MakeCategoryKey(category->getIdentifier()));
    prefs_.PutCab(kOpenCategories, open);
}

void SecurityConsole::onCommand(int32_t kind, TarvViewEvent event) {
    if (kind == TarvUiWindows::kCommandEvent && commandOf(event) == kClose) endDialog(kClose);
}

void SecurityConsole::addCategoryNode(SCCategoryHandler& category, int32_t parent) {
    const int32_t node = tree_.treeProc8(1, parent);
    nodes_[node] = &category;
    auto it = category.beginChildren();
    const auto end = category.endChildren();
    // An iterator without an object means a category with no children; it is checked before the
    // comparison with the end.
    if (!it.Get()) return;
    for (; !(it == end); ++it)
        addCategoryNode(*it, node);
}

int32_t SecurityConsole::nodeOf(const SCCategoryHandler& category) const {
    // Searches by address, not by identifier, so the caller must pass the very object that was
    // added. Zero means not found, and the callers test for it.
    for (auto& [node, c] : nodes_)
        if (c == &category) return node;
    return 0;
}

void SecurityConsole::AddChildNode(SCCategoryHandler& parent, SCCategoryHandler& child) {
    const int32_t node = nodeOf(parent);
    if (!node || !tree_.isBound()) return;
    addCategoryNode(child, node);
    // An open parent is closed and opened again after the child is added; a closed one is left
    // closed.
    if (tree_.treeProc101(node)) {
        tree_.treeProc23(node, 0, 0);
        tree_.treeProc23(node, 1, 0);
    }
}

void SecurityConsole::RemoveNode(SCCategoryHandler& category) {
    const int32_t node = nodeOf(category);
    if (node && tree_.isBound()) removeNode(node);
}

void SecurityConsole::removeNode(int32_t node) {
    // Children go before their parent. Each recursive call takes one child out of the tree, so
    // asking again yields the next until 0 comes back. The category objects are not destroyed
    // here, just their nodes and map entries.
    while (const int32_t child = tree_.treeProc10(0, node))
        removeNode(child);
    tree_.treeProc22(node);
    nodes_.erase(node);
}

TarvText SecurityConsole::labelProc(int32_t node, void* client) {
    try {
        auto* self = static_cast<SecurityConsole*>(client);
        auto it = self->nodes_.find(node);
        // A node that is not in the map gets no label. Exceptions also end as a null label, so
        // none passes into the tree that made the call.
        if (it == self->nodes_.end()) return nullptr;
        CHxText title = it->second->getTitle();
        TarvText text = title.Handover();
        return text;
    } catch (...) {
        return nullptr;
    }
}

void SecurityConsole::selectionProc(int32_t node, void* client) {
    try {
        auto* self = static_cast<SecurityConsole*>(client);
        auto it = self->nodes_.find(node);
        if (it != self->nodes_.end()) it->second->activate(self->top_, self->bottom_);
    } catch (...) {
        CQvkError::Report(__LINE__, "SecurityConsole");
    }
}
