// The signature of an opened FDF: validated by the signature plug-in over the byte range of the
// file, through the handler the signature names.
#include "CFDF.h"

#include "Errors.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "StringTable.h"

#include <TarvTelvorHFT.h>

namespace {

const char* const kHostSource = "RizOre:CFDF";

} // namespace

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
    using Proc = TarvTelvorFDF::ValidateProc;
    TarvCab results = results_.Cab();
    int32_t answer =
        HX_HOST_CALL(kHostSource, HostEntry<Proc>(gTelvorPrivHFT, TarvTelvorFDF::kValidate)(
                                      sig.Value(), results, interactive ? 1 : 0));
    // No handler of the signature's name: the signature cannot be validated here.
    if (answer == -1)
        throw general_error(static_cast<uint32_t>(StringTableNumber("IDS_ErrParameter")), "CFDF",
                            __LINE__);
    return answer;
}

bool CFDF::HasValidationStatus() const {
    return !results_.IsEmpty() && results_.HasKey("status");
}
