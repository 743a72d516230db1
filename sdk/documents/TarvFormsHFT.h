// The forms layer ("Forms"): the fields of a document's form (full names and the text
// attributes of their widgets), a page made into a form XObject, and form XObjects and texts
// drawn into a dialog item's drawing context, texts measured there.
#pragma once
#include "TarvBase.h"
#include "TarvPDModelHFT.h"
#include "TarvQelHFT.h"
#include "TarvSigAppearance.h"
#include "TarvTextHFT.h"

extern "C" {
// A field of a document's form as the forms layer knows it.  The handle stays valid while the
// document is open; the same field dictionary always gives the same handle.
typedef struct TarvFormsFieldRec* TarvFormsField;
// A widget's colour: count components (0 none, 1 grey, 3 RGB, 4 CMYK), 16.16 fixed values.
typedef struct TarvFormsColor {
    int32_t count;
    int32_t value[4];
} TarvFormsColor;
}

namespace TarvForms {
enum Entry : unsigned {
    // (object-layer dictionary) -> the terminal field of its document's form that the
    // dictionary is, or null when it is none (not a dictionary, or not reached from the
    // catalogue's /AcroForm /Fields).
    kFieldFromObject = 5,
    // (doc, zero-based page) -> a new form XObject of the document's object layer with the
    // page's contents and resources and its media box as /BBox.
    kPageToForm = 10,
    // (field, buffer or null, size) -> the byte length of the field's full name (the /T of
    // each ancestor and its own, joined with "."); at most size - 1 bytes of it are copied,
    // followed by a zero byte, when buffer is set and size is above 0.
    kFullName = 11,
    // (field, record): the text attributes of the field's widgets, read from its default
    // appearance (/DA, inherited, else the form's): font size, colour and the font's resource
    // name and full name (the /BaseFont of /DR /Font, else the resource name).  Atoms the /DA
    // does not name are left as the caller set them; a /DA that cannot be read leaves the
    // record as it was.
    kGetWidgetAttributes = 51,
    // (field, record): writes the field's /DA from the record's resource font, size and colour
    // ("/Helv 12 Tf 0 0 1 rg"); a record without a resource font keeps the font the /DA had.
    kSetWidgetAttributes = 52,
    // (widget annotation) -> its rotation from /MK /R: 0, 90, 180 or 270 (a multiple of 90
    // below the value, any sign taken round); 0 without one or for a widget that is no
    // dictionary.
    kWidgetRotation = 53,
    // (widget annotation, out border colour, out background colour): /MK /BC and /MK /BG;
    // a colour the widget does not give (or an array of another length than 1, 3 or 4) has
    // count 0.
    kWidgetColors = 54,
    // (widget annotation, out border): /BS /W and /S, else the third number of /Border, else
    // width 1 with no style.
    kWidgetBorder = 55,
    // (form XObject, drawing context, matrix): draws the form with the matrix from its space
    // to the context's (y grows downwards).
    kDrawForm = 60,
    // (doc, 8-bit title, out object) -> nonzero on success: the user chooses a file (an open
    // dialog with the title) and its first page becomes a form XObject of doc (contents and
    // resources copied, its media box as /BBox).  Cancelled, not a PDF, or a first page
    // without a content stream: 0, *out untouched.
    kImportGraphic = 42,
};
using FieldFromObjectProc = TarvFormsField (*)(TarvQelObj object);
using PageToFormProc = TarvQelObj (*)(TarvPDDoc doc, int32_t page);
using FullNameProc = int32_t (*)(TarvFormsField field, char* buffer, int32_t size);
using GetWidgetAttributesProc = void (*)(TarvFormsField field, TarvSigTextParams* record);
using SetWidgetAttributesProc = void (*)(TarvFormsField field, const TarvSigTextParams* record);
using WidgetRotationProc = int32_t (*)(TarvQelObj widget);
using WidgetColorsProc = void (*)(TarvQelObj widget, TarvFormsColor* border,
                                  TarvFormsColor* background);
using WidgetBorderProc = void (*)(TarvQelObj widget, TarvAPBorder* border);
using DrawFormProc = void (*)(TarvQelObj form, void* context, const TarvFixedMatrix* matrix);
using ImportGraphicProc = TarvBool32 (*)(TarvPDDoc doc, const char* title, TarvQelObj* out);
} // namespace TarvForms

// The signature plug-in's private table answers the same two questions of a signature
// dictionary's field: "TelvorPrivHFT" 5 as kFieldFromObject, 11 as kFullName.
namespace TarvTelvorPrivFields {
enum Entry : unsigned {
    kFieldFromObject = 5,
    kFullName = 11,
};
} // namespace TarvTelvorPrivFields

// Raised by the field entries for a null or unknown field handle, and by entries 51 and 52 for
// a field its document's form no longer reaches (entry 11 answers 0 for it).
constexpr uint32_t kTarvFormsErrBadField = 0x40000001;
