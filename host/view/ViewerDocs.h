// What tests and tarvix do with the viewer's documents and its busy cursor ("TarvView"
// entries 47, 48, 50, 161, 247, 358 and 386, sdk/ui/TarvViewDocHFT.h).
#pragma once
#include <TarvViewDocHFT.h>

#include <string>
#include <vector>

namespace tarv::host::view {

// Shows the PD document in a new viewer window (it takes one use of the document); inBrowser
// is what entry 247 answers for it.
TarvWyDoc ShowDocument(TarvPDDoc doc, bool inBrowser = false);
// The viewer documents open now, in the order opened.
std::vector<TarvWyDoc> OpenDocumentsInOrder();
// Viewer documents open now.
size_t OpenViewerDocuments();
// The viewer document opened last of those still open (the front window); null when none is.
TarvWyDoc FrontDocument();
// Whether the busy cursor is on, and how often it was switched on.
bool BusyCursorOn();
unsigned BusyCursorStarts();

// The title a window was opened with ("TarvView" 486; empty for others), and the titles of
// the windows brought to the front ("TarvViewUserInterface" 642), in order.
std::string DocumentWindowTitle(TarvWyDoc doc);
const std::vector<std::string>& WindowsBroughtToFront();

} // namespace tarv::host::view
