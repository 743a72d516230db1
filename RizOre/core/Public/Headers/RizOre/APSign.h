// The appearance a new visible signature gets: saved appearance N of the appearance file (or
// the standard one for -1) with the signer's items, the built-in logo behind, drawn into the
// widget as its normal appearance.
#pragma once
#include "RizOre/APData.h"
#include "RizOre/APIconFile.h"

// The item values of the signature being made, in the item order.
struct APSignerItems {
    std::string values[kAPItems]; // UTF-8
};

// Draws the appearance into the widget (its /AP /N) and answers it; a saved appearance that
// does not load throws file_error IDS_ErrSizeLimit for the file.
CQelObj DrawSignatureAppearance(CAPIconFile& file, int32_t index, TarvPDDoc doc, CQelObj field,
                                CQelObj widget, const APSignerItems& items,
                                IAPFieldAccess* access = nullptr);
