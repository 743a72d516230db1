// The forms layer ("Forms"): a page made into a form XObject, and form XObjects drawn into a
// dialog item's drawing context.
#pragma once
#include "TarvBase.h"
#include "TarvPDModelHFT.h"
#include "TarvQelHFT.h"
#include "TarvSigAppearance.h"

namespace TarvForms {
enum Entry : unsigned {
    // (doc, zero-based page) -> a new form XObject of the document's object layer with the
    // page's contents and resources and its media box as /BBox.
    kPageToForm = 10,
    // (form XObject, drawing context, matrix): draws the form with the matrix from its space
    // to the context's (y grows downwards).
    kDrawForm = 11,
};
using PageToFormProc = TarvQelObj (*)(TarvPDDoc doc, int32_t page);
using DrawFormProc = void (*)(TarvQelObj form, void* context, const TarvFixedMatrix* matrix);
} // namespace TarvForms
