// The document layer's annotations ("PDModel" entries 17 to 19).  An annotation is its
// dictionary in the object layer (TarvQelHFT.h): a dictionary with a /Subtype name and a /Rect
// of four numbers.
#pragma once
#include "TarvBase.h"
#include "TarvPDModelHFT.h"
#include "TarvQelHFT.h"

namespace TarvPDAnnot {
enum Entry : unsigned {
    // (annotation, out rectangle): the /Rect, normalised (left below right, bottom below top);
    // raises kTarvPDErrBadAnnot for an object that is no valid annotation.
    kGetRect = 17,
    // (object) -> non-zero when the object is a valid annotation.
    kIsValid = 18,
    // (annotation, key atom, 0): the entry of the annotation named by the key (AP: its
    // appearance) changed and the annotation is drawn again; the document's flags stay as
    // they are.  Raises kTarvPDErrBadAnnot for an object that is no valid annotation.
    kNotifyChanged = 19,
};
using GetRectProc = void (*)(TarvQelObj annot, TarvFixedRect* rect);
using IsValidProc = TarvBool32 (*)(TarvQelObj object);
using NotifyChangedProc = void (*)(TarvQelObj annot, TarvAtom key, int32_t reserved);
} // namespace TarvPDAnnot

constexpr uint32_t kTarvPDErrBadAnnot = 0x40050010; // no valid annotation
