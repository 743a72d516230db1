// What the signature layer keeps per open document, by the document's handle: each keeper
// registers how to forget a document once, and when the document closes every keeper forgets
// it, each on its own (one that fails leaves only its own state behind), before the host may
// give the handle to the next document.
#pragma once
#include <TarvPDModelHFT.h>

using ForgetDocumentProc = void (*)(TarvPDDoc document);

// Adds a keeper (once per name; a second registration of a name replaces the first).
void RegisterDocumentState(const char* keeper, ForgetDocumentProc forget);
// Every keeper forgets the document, in the order they registered.
void ForgetDocumentStates(TarvPDDoc document);
