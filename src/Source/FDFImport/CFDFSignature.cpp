// The signature of an opened FDF: validated by the signature plug-in over the byte range of the
// file, through the handler chosen for the one the signature names.
#include "CFDF.h"

#include "Errors.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "SecurityHandlerLookup.h"
#include "StringTable.h"

#include <TarvTelvorHFT.h>

namespace {

const char* const kHostSource = "RizOre:CFDF";
FDFValidationHandlerChooser gChooser = nullptr;

[[noreturn]] void NoHandler(int line) {
    throw general_error(static_cast<uint32_t>(StringTableNumber("IDS_ErrParameter")), "CFDF", line);
}

} // namespace

void SetFDFValidationHandlerChooser(FDFValidationHandlerChooser chooser) {
    gChooser = chooser;
}

void CFDF::ValidateFDFSignature(bool interactive) const {
    if (!HasSignature()) return;
    results_ = CHxCab();
    results_.EnsureCab();
    Validate(interactive);
}

void CFDF::ShowSignatureProperties(int32_t& answer) const {
    const int32_t start = answer;
    // Whatever did not show the properties to the end answers "done".
    answer = 0;
    if (!HasSignature()) return;
    results_ = CHxCab();
    results_.EnsureCab();
    results_.PutInt(kPropertiesAnswerKey, start);
    if (Validate(true) == 1) answer = results_.GetInt(kPropertiesAnswerKey, 0);
    results_.RemoveKey(kPropertiesAnswerKey);
}

int32_t CFDF::Validate(bool interactive) const {
    CQelObj sig = Root().DictGet(QelAtom("Sig"));
    // The handler the signature names, then the one chosen for validating it.
    CQelObj filter = sig.DictGet(QelAtom("Filter"));
    const TarvAtom stored = filter.GetType() == 4 ? filter.GetName() : kTarvNullAtom; // 4: a name
    if (stored == kTarvNullAtom) NoHandler(__LINE__);
    // Without a chooser (no signature layer) the host validates with the handler named.
    TarvAtom handler = stored;
    if (gChooser) {
        TarvSecurityHandlerRec* chosen = gChooser(stored, interactive);
        if (!chosen) NoHandler(__LINE__);
        handler = SecurityHandlerName(chosen, "TelvorHandlerName");
        if (handler == kTarvNullAtom || handler == 0xFFFF) NoHandler(__LINE__);
    }
    using Proc = TarvTelvorFDF::ValidateWithProc;
    TarvCab results = results_.Cab();
    int32_t answer =
        HX_HOST_CALL(kHostSource, HostEntry<Proc>(gTelvorPrivHFT, TarvTelvorFDF::kValidateWith)(
                                      sig.Value(), results, interactive ? 1 : 0, handler));
    // The chosen handler is not the signature plug-in's: the signature cannot be validated here.
    if (answer == -1) NoHandler(__LINE__);
    return answer;
}

bool CFDF::HasValidationStatus() const {
    return !results_.IsEmpty() && results_.HasKey("status");
}
