#include "SecurityHandlerCSign.h"

#include <array>
#include <iterator>

namespace {

// Neutral answers: 0 for the signing steps and queries, 1 ("unknown") for the validity.
extern "C" int32_t Neutral_AnswerZero() {
    return 0;
}
extern "C" int32_t Neutral_Validity() {
    return 1;
}
extern "C" int32_t Neutral_ValidateField() {
    return 1;
}
extern "C" int32_t Neutral_CanSign() {
    return 0;
}
extern "C" void Neutral_Nothing() {}

TarvProc P(auto f) {
    return reinterpret_cast<TarvProc>(f);
}

using R = TarvTelvorHandlerRec;
const TelvorSlot kSlots[] = {
    {&R::prepareSigDict, P(&Neutral_AnswerZero), false},
    {&R::endSign, P(&Neutral_AnswerZero), false},
    {&R::freeSigData, P(&Neutral_Nothing), false},
    {&R::getValidity, P(&Neutral_Validity), false},
    {&R::hideStatus, P(&Neutral_Nothing), false},
    {&R::refreshStatus, P(&Neutral_Nothing), false},
    {&R::refreshAppearance, P(&Neutral_Nothing), false},
    {&R::getStatusText, P(&Neutral_AnswerZero), false},
    {&R::validateField, P(&Neutral_ValidateField), false},
    {&R::setSignatureInfo, P(&Neutral_Nothing), false},
    {&R::newScriptHandler, P(&Neutral_AnswerZero), false},
    {&R::getErrorText, P(&Neutral_AnswerZero), false},
    {&R::beginSign, P(&Neutral_AnswerZero), false},
    {&R::runFollowUp, P(&Neutral_Nothing), false},
    {&R::signSigDict, P(&Neutral_AnswerZero), false},
    {&R::validate, P(&Neutral_AnswerZero), false},
    {&R::isSigned, P(&Neutral_AnswerZero), false},
    {&R::showStatus, P(&Neutral_Nothing), false},
    {&R::exportSeedValue, P(&Neutral_AnswerZero), true},
    {&R::importSeedValue, P(&Neutral_AnswerZero), true},
    {&R::canSign, P(&Neutral_CanSign), false},
    {&R::getStateCab, P(&Neutral_AnswerZero), false},
    {&R::isSignedByMyID, P(&Neutral_AnswerZero), false},
    {&R::beginDataSig, P(&Neutral_AnswerZero), false},
    {&R::endDataSig, P(&Neutral_AnswerZero), false},
    {&R::validateDataSig, P(&Neutral_AnswerZero), false},
};
static_assert(sizeof kSlots / sizeof kSlots[0] == kTarvTelvorCallbackSlots);

// The slots' fields alone: constant-initialized, so that a callback may be set before the
// slot table above is made.
std::array<TarvProc, kTarvTelvorCallbackSlots>& Overrides() {
    static std::array<TarvProc, kTarvTelvorCallbackSlots> procs{};
    return procs;
}

constexpr TarvCallback R::*kFields[] = {
    &R::prepareSigDict, &R::endSign,          &R::freeSigData,       &R::getValidity,
    &R::hideStatus,     &R::refreshStatus,    &R::refreshAppearance, &R::getStatusText,
    &R::validateField,  &R::setSignatureInfo, &R::newScriptHandler,  &R::getErrorText,
    &R::beginSign,      &R::runFollowUp,      &R::signSigDict,       &R::validate,
    &R::isSigned,       &R::showStatus,       &R::exportSeedValue,   &R::importSeedValue,
    &R::canSign,        &R::getStateCab,      &R::isSignedByMyID,    &R::beginDataSig,
    &R::endDataSig,     &R::validateDataSig,
};
static_assert(std::size(kFields) == kTarvTelvorCallbackSlots);

} // namespace

void SetTelvorSlotProc(TarvCallback TarvTelvorHandlerRec::*field, TarvProc proc) {
    for (size_t i = 0; i < std::size(kFields); ++i)
        if (kFields[i] == field) Overrides()[i] = proc;
}

const TelvorSlot* TelvorSlots(size_t* count) {
    static TelvorSlot merged[kTarvTelvorCallbackSlots];
    for (size_t i = 0; i < kTarvTelvorCallbackSlots; ++i) {
        merged[i] = kSlots[i];
        if (Overrides()[i]) merged[i].proc = Overrides()[i];
    }
    *count = kTarvTelvorCallbackSlots;
    return merged;
}
