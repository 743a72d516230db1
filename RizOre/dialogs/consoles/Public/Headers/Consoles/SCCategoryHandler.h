// A category of the security settings console: a node of the console's tree that answers its
// label, its stable key and its children, and fills the console's list and detail panes when
// it is selected.  The console owns the categories the factories put into its sink.
#pragma once
#include "CHxText.h"

#include <HxUtil/Iterator.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/OutputIterator.h>

class CWyBaseView;

class SCCategoryHandler {
public:
    SCCategoryHandler() = default;
    SCCategoryHandler(const SCCategoryHandler&) = delete;
    SCCategoryHandler& operator=(const SCCategoryHandler&) = delete;
    virtual ~SCCategoryHandler() = default;

    // The label of the category's node, a new text.
    virtual CHxText getTitle() = 0;
    // The children in order; two empty handles (the base's) mean none.
    virtual HxUtil::CIterator<SCCategoryHandler> beginChildren() { return {}; }
    virtual HxUtil::CIterator<SCCategoryHandler> endChildren() { return {}; }
    // Fills the list pane and the detail pane; the category makes its list on the first call.
    virtual void activate(CWyBaseView& listPane, CWyBaseView& detailPane) = 0;
    // The key under which the console remembers the category between runs.
    virtual HxUtil::CMemBlob getIdentifier() = 0;
};

// Where a category factory puts the categories it makes; the console owns what it receives.
using SCCategorySink = HxUtil::IOutputIterator<SCCategoryHandler*>;
