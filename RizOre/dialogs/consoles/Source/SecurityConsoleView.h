// The security console's window: the tree of categories in the splitter's side pane, the
// selected category's two panes, the button row; its state in the preferences.
#pragma once
#include "CWyDialogView.h"
#include "CWyTreeView.h"
#include "CWyViewClasses.h"

#include <Consoles/SCCategoryHandler.h>
#include <Consoles/OpenSecurityConsole.h>

#include <map>
#include <memory>
#include <vector>

class CPrefsCab;

class SecurityConsole : public CWyDialogView, public ISecurityConsole {
public:
    explicit SecurityConsole(CPrefsCab& prefs);
    ~SecurityConsole() override;

    void build() override;
    void saveState() override;
    void onCommand(int32_t kind, TarvViewEvent event) override;

    // ISecurityConsole: the categories' changes while the console is open.
    void AddChildNode(SCCategoryHandler& parent, SCCategoryHandler& child) override;
    void RemoveNode(SCCategoryHandler& category) override;

    static TarvText labelProc(int32_t node, void* client);
    static void selectionProc(int32_t node, void* client);

    // The tree's view (null before build) and its node of a category (0 for none).
    TarvView treeView() const { return tree_.getHandle(); }
    int32_t nodeOf(const SCCategoryHandler& category) const;

private:
    void addCategoryNode(SCCategoryHandler& category, int32_t parent);
    void removeNode(int32_t node);
    void reopenCategories();
    void reselect();

    CPrefsCab& prefs_;
    bool rightToLeft_ = false;
    CWySplitterView splitter_;
    CWyTreeViewClass tree_;
    CWyFlipContainerView top_;
    CWyFlipContainerView bottom_;
    std::vector<std::unique_ptr<SCCategoryHandler>> categories_; // top level, provider order
    std::map<int32_t, SCCategoryHandler*> nodes_;                 // every node's category
};
