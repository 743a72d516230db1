// CCabQel: converts between host cabinets and object-layer dictionaries and arrays.  A cabinet
// becomes a dictionary (or, with array detection, an array when its keys are "0", "1", ...);
// a dictionary or array becomes a new cabinet.  A host raise inside a conversion gives the
// null object or no cabinet; errors of the wrappers pass through.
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

    int16_t detectArrays = 0;
    int16_t indirect = 0;
    // Atoms ended by 0xFFFF whose string values become byte strings; the caller's, or null.
    const TarvAtom* byteStringKeys = nullptr;

private:
    CQelObj Convert(const CHxCab& cab, CQelDoc doc);
    void StoreEntry(CQelObj container, const CHxCab& cab, const char* key, int32_t type,
                    CQelDoc doc);
    void StoreValue(TarvCab cab, const char* key, CQelObj value, bool asBytes, int16_t allBytes);
    bool IsByteStringKey(TarvAtom atom) const;

    friend struct CabQelAccess;
};
