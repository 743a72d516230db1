/*
 * Gives appearance code one view of a signature field, taking the rectangle from the annotation
 * and the text attributes from the field.
 */
#include "RizOre/Fields/CSigFieldAccess.h"

#include "FixedGeometry.h"

#include <algorithm>
#include <cmath>

CSigFieldAccess::CSigFieldAccess(TarvPDDoc document, const CQelObj& field, const CQelObj& widget)
    : CAPWidgetAccess(widget) {
    // Set before Attach, which would otherwise derive the document from the field.
    field_.document = document;
    field_.Attach(field, widget);
    annot_.Attach(document, widget);
}

TarvFixedRect CSigFieldAccess::GetRect() {
    double r[4] = {0, 0, 0, 0};
    annot_.GetRect(r);
    auto fixed = [](double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); };
    TarvFixedRect box;
    // Sorting the edges accepts rectangles with swapped corners; an invalid widget gives an empty
    // rectangle at 0.
    FixedRectSet(&box, fixed(std::min(r[0], r[2])), fixed(std::min(r[1], r[3])),
                 fixed(std::max(r[0], r[2])), fixed(std::max(r[1], r[3])));
    return box;
}

void CSigFieldAccess::GetTextParams(TarvSigTextParams& params) {
    field_.GetWidgetAttributes(&params);
}

void CSigFieldAccess::SetTextParams(const TarvSigTextParams& params) {
    field_.SetWidgetAttributes(&params);
}
