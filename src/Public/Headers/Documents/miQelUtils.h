// miQelUtils: numbers, matrices and rectangles in object-layer dictionaries, and the content
// streams and form XObjects that the signature appearances draw with.  Rectangles hold
// left, top, right, bottom (16.16 fixed) and are written into arrays as
// [left bottom right top]; matrices are [a b c d h v].  Host raises become asraise_error
// ("miQelUtils") unless an operation says otherwise.
#pragma once
#include "CQelObj.h"

#include <TarvFixedHFT.h>
#include <TarvPDModelHFT.h>

namespace miQelUtils {

constexpr TarvFixedMatrix kIdentity = {0x10000, 0, 0, 0x10000, 0, 0};
// What GetNumberAsFixed raises for an object that is no number.
constexpr uint32_t kErrNotANumber = 0x20010010;
// Content longer than this many bytes is compressed when NewStream is asked to.
constexpr int32_t kCompressAbove = 300;

// The names used as keys and values, made into atoms on first use and kept.
enum class Name { Filter, FlateDecode, BBox, Resources, Type, XObject, Subtype, Form, Matrix, FRM };
TarvAtom AtomOf(Name name);
// Forgets the atoms kept, as for a plug-in inside a new host (a new host is noticed by its
// core table too).
void ForgetAtoms();

// An integer i as i * 65536, 0x7FFFFFFF from 32768 up and 0x80000000 from -32768 down; a fixed
// number as it is.  Another object raises kErrNotANumber.  Opens no host frame: a raise goes
// to the caller's frame as it is.
int32_t GetNumberAsFixed(const CQelObj& object);

// The array (dictionary) under key; when the value is missing or of another kind, a new one
// (indirect when asked) is put under the key and answered.
CQelObj GetOrCreateArray(CQelObj dict, TarvAtom key, bool indirect);
CQelObj GetOrCreateDict(CQelObj dict, TarvAtom key, bool indirect = false);

void PutMatrix(CQelObj dict, TarvAtom key, const TarvFixedMatrix& matrix);
// The identity, unless the value under key is an array: then its elements 0 to 5.
TarvFixedMatrix GetMatrix(const CQelObj& dict, TarvAtom key);
void PutRect(CQelObj dict, TarvAtom key, const TarvFixedRect& rect);
// The rectangle of an array's elements 0 to 3 (left, bottom, right, top); (0, 0, 0, 0) for
// another object, and when reading it raises (an element that is no number, for one).
TarvFixedRect GetRectFromArray(const CQelObj& array);
TarvFixedRect GetRect(const CQelObj& dict, TarvAtom key);

// A new indirect stream of content (length bytes; below 1: up to its zero byte), compressed
// with FlateDecode when asked and longer than kCompressAbove; its /BBox is the box, or
// [0 0 100 100] without one, and its /Resources a new dictionary, handed out when asked.
CQelObj NewStream(TarvQelDoc doc, const char* content, int32_t length, bool compress,
                  const TarvFixedRect* box, CQelObj* resources);
// The stream as a form XObject (a copy of it unless inPlace; the null object as it is): /Type
// /XObject, /Subtype /Form, /BBox when a box is given, and a matrix other than the identity
// written as /Matrix, or combined with the one there (the given one applies first).
CQelObj MakeFormXObject(const CQelObj& stream, const TarvFixedMatrix* matrix,
                        const TarvFixedRect* box, bool inPlace);
// A new form XObject of the form's document that draws the form, named /FRM in its resources:
// "/FRM Do", or with a matrix "q a b c d h v cm /FRM Do Q".
CQelObj NewFormDrawing(const CQelObj& form, const TarvFixedMatrix* matrix,
                       const TarvFixedRect* box);

} // namespace miQelUtils
