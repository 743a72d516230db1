// The signature field's status texts for the appearance code: the validity texts and the two
// icon entries the widget's status layers follow.
#include "RizOre/Fields/CSigField.h"
#include "RizOre/State/SigLayerState.h"

void CSigField::SetIconStateEntries() {
    results.EnsureCab();
    results.PutInt("ORVQ:sigIconState", sigInfo.Int("ORVQ:sigIconState", 1));
    int32_t display = 2;
    if (SigLayerStateExists()) {
        int32_t pref = SigPrefInt("RizOre:DisplayValidIcon", 2);
        display = pref == 0 || pref == 1 ? pref : 2;
    }
    results.PutInt("ORVQ:sigDisplayOnPageIcon", display);
}

void CSigField::BuildStatusTexts(const TarvSecurityHandlerRec* handler) {
    BuildValueTexts(handler);
    SetIconStateEntries();
}
