#include "RizOre/State/SigLayerState.h"

namespace {
ISigLayerPrefs* gPrefs = nullptr;
}

ISigLayerPrefs* SigLayerPrefs() {
    return gPrefs;
}

ISigLayerPrefs* SetSigLayerPrefs(ISigLayerPrefs* prefs) {
    ISigLayerPrefs* old = gPrefs;
    gPrefs = prefs;
    return old;
}

bool SigLayerStateExists() {
    return gPrefs != nullptr;
}

int32_t SigPrefInt(const char* key, int32_t def) {
    int32_t v = def;
    return gPrefs && gPrefs->GetInt(key, &v) ? v : def;
}

ValidationTimePolicy SigValidationTime() {
    return ValidationTimePolicy(
        SigPrefInt(ValidationTimePolicy::kSettingKey, ValidationTimePolicy::kDefaultSetting),
        SigPrefBool(ValidationTimePolicy::kIgnoreStoredKey, false));
}

bool SigPrefBool(const char* key, bool def) {
    bool v = def;
    return gPrefs && gPrefs->GetBool(key, &v) ? v : def;
}

TarvAtom SigPrefAtom(const char* key, TarvAtom def) {
    TarvAtom v = def;
    return gPrefs && gPrefs->GetAtom(key, &v) ? v : def;
}
