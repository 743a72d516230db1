#include "SecurityHandlerCSign.h"

namespace {

// Neutral answers: 0 for the signing steps and queries, 1 ("unknown") for the validity.
extern "C" int32_t CSign_AnswerZero() {
    return 0;
}
extern "C" int32_t CSign_GetValidity() {
    return 1;
}
extern "C" int32_t CSign_ValidateField() {
    return 1;
}
extern "C" int32_t CSign_CanSign() {
    return 0;
}
extern "C" void CSign_Nothing() {}

TarvProc P(auto f) {
    return reinterpret_cast<TarvProc>(f);
}

using R = TarvTelvorHandlerRec;
const TelvorSlot kSlots[] = {
    {&R::prepareSigDict, P(&CSign_AnswerZero), false},
    {&R::endSign, P(&CSign_AnswerZero), false},
    {&R::freeSigData, P(&CSign_Nothing), false},
    {&R::getValidity, P(&CSign_GetValidity), false},
    {&R::hideStatus, P(&CSign_Nothing), false},
    {&R::refreshStatus, P(&CSign_Nothing), false},
    {&R::refreshAppearance, P(&CSign_Nothing), false},
    {&R::getStatusText, P(&CSign_AnswerZero), false},
    {&R::validateField, P(&CSign_ValidateField), false},
    {&R::setSignatureInfo, P(&CSign_Nothing), false},
    {&R::newScriptHandler, P(&CSign_AnswerZero), false},
    {&R::getErrorText, P(&CSign_AnswerZero), false},
    {&R::beginSign, P(&CSign_AnswerZero), false},
    {&R::runFollowUp, P(&CSign_Nothing), false},
    {&R::signSigDict, P(&CSign_AnswerZero), false},
    {&R::validate, P(&CSign_AnswerZero), false},
    {&R::isSigned, P(&CSign_AnswerZero), false},
    {&R::showStatus, P(&CSign_Nothing), false},
    {&R::exportSeedValue, P(&CSign_AnswerZero), true},
    {&R::importSeedValue, P(&CSign_AnswerZero), true},
    {&R::canSign, P(&CSign_CanSign), false},
    {&R::getStateCab, P(&CSign_AnswerZero), false},
    {&R::isSignedByMyID, P(&CSign_AnswerZero), false},
    {&R::beginDataSig, P(&CSign_AnswerZero), false},
    {&R::endDataSig, P(&CSign_AnswerZero), false},
    {&R::validateDataSig, P(&CSign_AnswerZero), false},
};
static_assert(sizeof kSlots / sizeof kSlots[0] == kTarvTelvorCallbackSlots);

} // namespace

const TelvorSlot* TelvorSlots(size_t* count) {
    *count = kTarvTelvorCallbackSlots;
    return kSlots;
}
