// The records of the signature plug-in's appearance builders ("TelvorHFT", TarvTelvorAP in
// TarvTelvorHFT.h): a signature widget's appearance is a form XObject of sub-forms "n0" to "n4";
// the plug-in's own layer (the saved appearance) is a form XObject built from a chain of layer
// records, each a graphic or a text placed into a rectangle.
//
// Rectangles are four 16.16 fixed values left, top, right, bottom (TarvFixedRect); matrices six
// 16.16 fixed values a, b, c, d, h, v.
#pragma once
#include "TarvBase.h"
#include "TarvCabHFT.h"
#include "TarvFixedHFT.h"
#include "TarvPDModelHFT.h"
#include "TarvQelHFT.h"
#include "TarvTextHFT.h"

#include <cstddef>
#include <cstdint>

extern "C" {

// One layer of a layered form: the object (a form XObject) or, when the object is null, the
// text is placed into rect.  Records are zero-filled before use.
struct TarvAPLayerRec {
    TarvAPLayerRec* next; // null ends the chain
    TarvQelObj object;    // a form XObject of the target document, or null
    TarvFixedRect rect;   // where the layer goes, in the form's space
    TarvText text;        // lines separated by carriage returns; directional marks are dropped
    uint32_t reserved32;  // 0
    uint32_t scale;       // 1: the object is scaled into rect
    uint32_t keepAspect;  // 1: with its width and height in proportion, centred
    uint16_t reserved48;
    uint16_t ownObject; // 1: the object was made for this appearance; 0: a shared one (a logo
                        // file's), drawn through a sub-form of its own
};

// A signature field's text parameters (its default appearance), 104 bytes.
struct TarvSigTextParams {
    int32_t fontSize;     // 16.16 fixed; 0: sized to fit
    int32_t textColor[3]; // 16.16 fixed RGB
    uint32_t colorCount;  // 0 none (black), 1 gray (textColor[0]), 3 RGB
    uint32_t drawFlags;   // cleared before a saved appearance is drawn
    uint8_t reserved24[66];
    uint16_t direction; // 0 left to right, 2 right to left
    TarvAtom fullFont;  // the font's full name ("Helvetica"), 0xFFFF when not set
    TarvAtom resFont;   // its resource name ("Helv"), 0xFFFF when not set
    uint32_t flags;     // bit 0: right to left
    uint32_t zeroDigit; // the character of the digit zero
};
static_assert(sizeof(TarvSigTextParams) == 104, "the text-parameter block has 104 bytes");
static_assert(offsetof(TarvSigTextParams, drawFlags) == 20);
static_assert(offsetof(TarvSigTextParams, direction) == 90);
static_assert(offsetof(TarvSigTextParams, fullFont) == 92);
static_assert(offsetof(TarvSigTextParams, resFont) == 94);
static_assert(offsetof(TarvSigTextParams, flags) == 96);
static_assert(offsetof(TarvSigTextParams, zeroDigit) == 100);

constexpr uint32_t kTarvSigTextRightToLeft = 1;

// A widget's border: width (16.16 fixed) and style ("S", "D", "B", "I", "U" as an atom, or
// 0xFFFF for solid).
struct TarvAPBorder {
    int32_t width;
    TarvAtom style;
    uint16_t reserved6;
};

// What a handler's callback is told of a signature widget: the summary the properties and
// validation-result requests point to (PropertiesRequest's document field, told apart from a
// SignTargetRecord by its size).  Zero-filled before use.
struct TarvSigSummaryRec {
    uint32_t size; // sizeof(TarvSigSummaryRec)
    TarvPDDoc document;
    TarvQelObj field;
    TarvQelObj widget;
    int32_t width;     // 16.16 fixed, of the widget's rectangle
    int32_t height;    // 16.16 fixed
    TarvCab apOptions; // the field's appearance options
    uint32_t reserved;
};

} // extern "C"
