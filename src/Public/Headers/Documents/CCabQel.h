// CCabQel: converts between host cabinets and object-layer dictionaries and arrays.  A cabinet
// becomes a dictionary (or, with array detection, an array when its keys are "0", "1", ...);
// a dictionary or array becomes a new cabinet.  A host raise inside a conversion gives the
// null object or no cabinet; errors of the wrappers pass through.
//
// Documents are read as they come: the host follows indirect references, so a dictionary may
// hold itself, a page its parent that lists it again, or nesting without end.  QelToCab keeps
// the indirect objects on its current path and a count of what it has read; a value that
// would loop, nest deeper than kMaxNesting or go past kMaxValues is left out of the cabinet,
// as a value without a cabinet form is.
#pragma once
#include "CHxCab.h"
#include "CQelDoc.h"
#include "CQelObj.h"

#include <TarvCabHFT.h>

#include <cstdint>

class CCabQel {
public:
    CCabQel() = default;
    virtual ~CCabQel() = default;

    CQelObj CabToQel(const CHxCab& cab, CQelDoc doc, int16_t indirect, int16_t detectArrays);
    // A new cabinet the caller owns, or null.
    TarvCab QelToCab(CQelObj object, int16_t allStringsAsBytes);

    // The 16.16 fixed value nearest to d, saturated to the 32-bit range.
    static int32_t ToFixed(double d);

    // Levels of dictionaries and arrays one QelToCab call converts, the outermost included.
    static constexpr int kMaxNesting = 64;
    // Dictionary entries and array elements one QelToCab call reads; past them no further
    // dictionary or array is entered (objects shared many times over stay bounded).
    static constexpr int32_t kMaxValues = 1 << 16;

    int16_t detectArrays = 0;
    int16_t indirect = 0;
    // Atoms ended by 0xFFFF whose string values become byte strings; the caller's, or null.
    const TarvAtom* byteStringKeys = nullptr;

private:
    struct Walk; // one QelToCab call: its path and what it has read

    CQelObj Convert(const CHxCab& cab, CQelDoc doc);
    void StoreEntry(CQelObj container, const CHxCab& cab, const char* key, int32_t type,
                    CQelDoc doc);
    TarvCab ToCab(CQelObj object, int16_t allStringsAsBytes, Walk& walk);
    void StoreValue(TarvCab cab, const char* key, CQelObj value, bool asBytes, int16_t allBytes,
                    Walk& walk);
    bool IsByteStringKey(TarvAtom atom) const;

    friend struct CabQelAccess;
};
