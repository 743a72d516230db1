#include "RizOre/Callbacks/ChooseSecurityHandler.h"

#include "RizOre/State/SigLayerState.h"

#include "SecurityHandlerLookup.h"

namespace {
IHandlerChoiceDialog* gDialog = nullptr;
}

IHandlerChoiceDialog* HandlerChoiceDialog() {
    return gDialog;
}

IHandlerChoiceDialog* SetHandlerChoiceDialog(IHandlerChoiceDialog* dialog) {
    IHandlerChoiceDialog* old = gDialog;
    gDialog = dialog;
    return old;
}

TarvSecurityHandlerRec* ChooseSecurityHandler(const char* operation, const char* prefKey,
                                              const std::string& text, bool interactive,
                                              const char* alwaysUseKey, TarvAtom preferred,
                                              const char* namingKey) {
    const char* storeKey = prefKey ? prefKey : operation;
    const bool state = SigLayerStateExists();
    TarvAtom stored = state ? SigPrefAtom(storeKey, kTarvNullAtom) : kTarvNullAtom;

    if (state && alwaysUseKey && !SigPrefBool(alwaysUseKey, false) && preferred != kTarvNullAtom &&
        namingKey) {
        TarvSecurityHandlerRec* r = FindSecurityHandler(preferred, namingKey);
        if (r && SecurityHandlerSupports(r, operation)) return r;
    }
    if (stored != kTarvNullAtom) {
        TarvSecurityHandlerRec* r = FindSecurityHandler(stored, "RizOreHandlerName");
        if (r && SecurityHandlerSupports(r, operation)) return r;
    }

    std::vector<TarvSecurityHandlerRec*> capable;
    for (TarvSecurityHandlerRec* r = NextSecurityHandler(nullptr); r; r = NextSecurityHandler(r))
        if (SecurityHandlerSupports(r, operation)) capable.push_back(r);
    if (capable.size() == 1) return capable.front();
    if (capable.empty() || !interactive || !gDialog) return nullptr;

    bool remember = false;
    int32_t i = gDialog->Choose(text.empty() ? std::string(operation) : text, capable, remember);
    if (i < 0 || i >= static_cast<int32_t>(capable.size())) return nullptr;
    TarvSecurityHandlerRec* chosen = capable[static_cast<size_t>(i)];
    if (remember) {
        TarvAtom name = SecurityHandlerName(chosen, "RizOreHandlerName");
        auto* writer = dynamic_cast<ISigLayerPrefsWriter*>(SigLayerPrefs());
        if (writer && name != stored) {
            writer->PutAtom(storeKey, name);
            writer->Commit();
        }
    }
    return chosen;
}

TarvSecurityHandlerRec* ChooseFDFValidationHandler(TarvAtom stored, bool interactive) {
    return ChooseSecurityHandler("validateFDF", "Handlers:Verify",
                                 "IDS_ExportData_HdlrReasonValidate", interactive,
                                 "Handlers:VerifyUseAlways", stored, "TelvorHandlerName");
}
