// The document-restriction test the status texts of the security layers share.
#pragma once
#include <TarvPDModelHFT.h>

// Whether the host grants any of the editing requests (page, annotation, form, signature and
// document edits) on the document.
bool IsDocumentEditable(TarvPDDoc doc);
