// What the signature layer reads of its global state: its preferences.  The global state
// supplies them once it exists; until then every read answers the default and the layer
// behaves as without a global state.
#pragma once
#include "ValidationTimePolicy.h"

#include <TarvBase.h>

#include <cstdint>

class ISigLayerPrefs {
public:
    virtual ~ISigLayerPrefs() = default;
    // Whether the key is stored, and its value.
    virtual bool GetInt(const char* key, int32_t* value) = 0;
    virtual bool GetBool(const char* key, bool* value) = 0;
    virtual bool GetAtom(const char* key, TarvAtom* value) = 0;
};

// The preferences of the global state, or null while there is none.
ISigLayerPrefs* SigLayerPrefs();
// Installs the global state's preferences (null: none); answers the earlier ones.
ISigLayerPrefs* SetSigLayerPrefs(ISigLayerPrefs* prefs);

bool SigLayerStateExists();
int32_t SigPrefInt(const char* key, int32_t def);
bool SigPrefBool(const char* key, bool def);
TarvAtom SigPrefAtom(const char* key, TarvAtom def);
// The validation-time policy of the layer's preferences (the defaults without a global state).
ValidationTimePolicy SigValidationTime();
