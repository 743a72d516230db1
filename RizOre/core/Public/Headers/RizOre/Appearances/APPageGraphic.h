// The graphic a page of the appearance file or of the logo file shows, as a form XObject.
#pragma once
#include "CPDDoc.h"
#include "CQelObj.h"

#include <TarvSigAppearance.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The dictionary of page index (the page handle given back at once).
CQelObj APPageDict(CPDDoc doc, int32_t index);

// The graphic of a page as a form XObject of the document: a copy of the page's own XObject
// (without /Type, /Subtype and /FormType) when its content, under 254 bytes, only draws that
// one ("q a b c d e f cm /Name Do Q"), else the page made into a form; null for a null or
// closed document.
CQelObj GetPageGraphic(CPDDoc doc, int32_t page);

// The bytes of a stream (kTarvQelStreamDecoded or kTarvQelStreamRaw), read until at least
// limit bytes are in or the stream ends.
std::string APStreamBytes(const CQelObj& stream, int32_t mode, size_t limit);

// A form's bounds: its /BBox through its /Matrix.
struct APBounds {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
APBounds GetXObjectBounds(const CQelObj& form);

// The matrix that draws a form XObject fitted into a dialog item (left, top, right, bottom;
// y grows downwards): its /BBox (through its /Matrix with useMatrix) scaled in proportion,
// centred, upright.
TarvFixedMatrix APFitMatrix(const CQelObj& form, const int32_t rect[4], bool useMatrix);
// Draws the form fitted into the item through the forms layer.
void DrawXObjectInRect(const CQelObj& form, void* context, const int32_t rect[4], bool useMatrix);
