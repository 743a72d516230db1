// The security handler chosen for an operation ("signFDF", "validateFDF", ...): the caller's
// preferred one, the one the user's preference names, the only one able to do it, or the one
// the user picks from the list of capable handlers.
#pragma once
#include <TarvSecurityHandler.h>

#include <cstdint>
#include <string>
#include <vector>

// The handler-choice dialog: a plain list of the capable handlers.
class IHandlerChoiceDialog {
public:
    virtual ~IHandlerChoiceDialog() = default;
    // The index of the chosen handler, or -1 when cancelled; remember set when the user asks
    // for the choice to be kept.
    virtual int32_t Choose(const std::string& text,
                           const std::vector<TarvSecurityHandlerRec*>& handlers,
                           bool& remember) = 0;
};
IHandlerChoiceDialog* HandlerChoiceDialog();
IHandlerChoiceDialog* SetHandlerChoiceDialog(IHandlerChoiceDialog* dialog); // the earlier one

// Preferences that can also be written: the global state's preferences implement this beside
// ISigLayerPrefs when they can keep a choice.
class ISigLayerPrefsWriter {
public:
    virtual ~ISigLayerPrefsWriter() = default;
    virtual void PutAtom(const char* key, TarvAtom value) = 0;
    virtual void Commit() = 0;
};

// prefKey and alwaysUseKey may be null; text empty shows the operation's name; namingKey is
// the naming key of preferred (null: no caller's choice).  Null when no handler fits.
TarvSecurityHandlerRec* ChooseSecurityHandler(const char* operation, const char* prefKey,
                                              const std::string& text, bool interactive,
                                              const char* alwaysUseKey, TarvAtom preferred,
                                              const char* namingKey);

// The handler that validates an FDF signature naming the handler stored: the choice for
// "validateFDF" ("Handlers:Verify", the signature's handler unless "Handlers:VerifyUseAlways"
// says otherwise).  The FDF layer asks it once the signature layer is installed.
TarvSecurityHandlerRec* ChooseFDFValidationHandler(TarvAtom stored, bool interactive);
