// What a viewer document's window shows in front ("TarvViewUserInterface" entries 733 and 734,
// sdk/ui/TarvViewDocHFT.h), as tests and tarvix set it.
#pragma once
#include <TarvViewDocHFT.h>

namespace tarv::host::view {

// The window of doc shows embedded in front of its own document; null goes back to its own.
// The window takes no use of embedded: the caller keeps it open while it is shown.
void ShowEmbedded(TarvWyDoc doc, TarvPDDoc embedded);

} // namespace tarv::host::view
