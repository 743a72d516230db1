// Whether a document lets its user make any change at all.
#pragma once
#include <TarvPDModelHFT.h>

// Whether the host grants any of the editing requests on the document.
bool IsDocumentEditable(TarvPDDoc doc);
