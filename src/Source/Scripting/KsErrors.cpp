#include "KsErrors.h"

#include "CaughtFailure.h"
#include "CHxText.h"
#include "ErrorCab.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "KsValues.h"

#include <HxUtil/CastingVisitor.h>

#include <string>

const char* const kKsExceptionsSource = "CKsExceptions";

namespace {

bool IsKsLine(const HxUtil::ChainedException& e, int32_t line) {
    auto* err = dynamic_cast<const HxUtil::CErr*>(&e);
    return err && err->File() == kKsExceptionsSource && err->Line() == line &&
           typeid(*err) == typeid(HxUtil::CErr);
}

// The chain's one-line text as UTF-8.
std::string OneLine(const HxUtil::CErr& e) {
    return KsUtf8(CHxText::Adopt(FormatExceptionText(e, true)));
}

} // namespace

void ThrowKsScriptError() { throw HxUtil::CErr(kKsExceptionsSource, kKsLayerErrorLine); }
void ThrowKsScriptException() { throw HxUtil::CErr(kKsExceptionsSource, kKsScriptErrorLine); }
bool IsKsScriptError(const HxUtil::ChainedException& e) { return IsKsLine(e, kKsLayerErrorLine); }
bool IsKsScriptException(const HxUtil::ChainedException& e) {
    return IsKsLine(e, kKsScriptErrorLine);
}

const asraise_error* CastToHostError(const HxUtil::ChainedException& e) {
    HxUtil::CastingVisitor<const asraise_error*> asRaise;
    return asRaise.Cast(e);
}

TarvKsBool16 RaiseKsError(TarvKsObject object, const char* member, TarvKsObject args,
                          uint32_t code, const char* message) {
    try {
        return HX_HOST_CALL(kKsExceptionsSource,
                            HostEntry<TarvKs::RaiseErrorProc>(gKsHFT, TarvKs::kRaiseError)(
                                object, member, args, code, message));
    } catch (...) {
        return 0;
    }
}

TarvKsBool16 ReportKsCallbackFailure(TarvKsObject object, const char* member,
                                     TarvKsObject args) noexcept {
    try {
        throw;
    } catch (const HxUtil::CErr& e) {
        uint32_t code = CastToHostError(e.Innermost()) ? kTarvKsScriptHostError
                                                       : kTarvKsScriptGeneral;
        std::string text;
        try {
            text = OneLine(e);
        } catch (...) {
            LogCaughtFailure("KsErrors", __LINE__, "writing the error text");
        }
        return RaiseKsError(object, member, args, code, text.empty() ? nullptr : text.c_str());
    } catch (const KsErrorException& e) {
        if (e.Message()) return RaiseKsError(object, member, nullptr, kTarvKsScriptGeneral,
                                             e.Message());
        return RaiseKsError(object, member, args, e.Code());
    } catch (...) {
        return RaiseKsError(object, member, args, kTarvKsScriptGeneral);
    }
}
