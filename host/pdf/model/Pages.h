// The page tree: listing, inserting and deleting pages.
#pragma once
#include "Document.h"

#include <vector>

namespace tarv::pdf {

struct PageRef {
    uint32_t num;    // the page dictionary
    uint32_t parent; // the page-tree node whose /Kids holds it
    size_t index;    // its place in that /Kids
};

// The pages in order; a tree with cycles or missing nodes gives the pages it can reach.
std::vector<PageRef> ListPages(Document& doc);
// The tree's root node, made (with the catalog's /Pages) when missing.
uint32_t PageTreeRoot(Document& doc);
// A new page after page `after` (-1: first) with the media box [left bottom right top].
uint32_t InsertPage(Document& doc, int after, double left, double bottom, double right, double top);
// Removes the pages first to last (zero-based, inclusive).
void DeletePages(Document& doc, int first, int last);

} // namespace tarv::pdf
