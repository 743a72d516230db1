// Failures of script members.  Inside a getter, setter or method they travel as exceptions;
// at the member's boundary ReportKsCallbackFailure turns the one being handled into a script
// error (the scripting layer's error entry), so nothing crosses into the host.
//
//     return KsMember(object, name, args, [&] { ...; return KsSuccess; });
#pragma once
#include "HxUtil/Base.h"
#include "HxUtil/Exception.h"

#include <TarvKsHFT.h>

#include <cstdint>

class asraise_error;

// A script error of a chosen code; with a message the script sees code 14 and the message.
class KsErrorException : public HxUtil::CBase {
public:
    explicit KsErrorException(uint32_t code, const char* message = nullptr)
        : code_(code), message_(message) {}
    uint32_t Code() const { return code_; }
    const char* Message() const { return message_; }

private:
    uint32_t code_;
    const char* message_; // a literal, or null
};

constexpr TarvKsBool16 KsSuccess = 1;
extern const char* const kKsExceptionsSource; // "CKsExceptions"
constexpr int32_t kKsLayerErrorLine = 29;
constexpr int32_t kKsScriptErrorLine = 35;

// A call into the scripting layer failed (a host error, a null handle, a refused call, a value
// that holds no object).
[[noreturn]] void ThrowKsScriptError();
// Script code threw while the plug-in read, wrote or called; the thrown value stays behind.
[[noreturn]] void ThrowKsScriptException();
bool IsKsScriptError(const HxUtil::ChainedException& e);
bool IsKsScriptException(const HxUtil::ChainedException& e);

// Throws KsErrorException(code) when the condition does not hold.
inline void RequireKsValue(bool condition, uint32_t code) {
    if (!condition) throw KsErrorException(code);
}
inline void KsErrorCheck(const void* pointer, uint32_t code) { RequireKsValue(pointer, code); }
// A host call made for a script failed.
[[noreturn]] inline void ThrowKsHostFailure() { throw KsErrorException(kTarvKsScriptHostError); }
// The error as a host error, or null.
const asraise_error* CastToHostError(const HxUtil::ChainedException& e);

// The scripting layer's error entry in a host frame (a host error there is swallowed); answers
// its status, which the member returns.
TarvKsBool16 RaiseKsError(TarvKsObject object, const char* member, TarvKsObject args,
                          uint32_t code, const char* message = nullptr);
// Call only inside a catch clause: raises the script error for the exception being handled
// (a family error: 12 when its innermost cause is a host error, else 14, with the chain's
// one-line text; KsErrorException: 14 with its message, else its code; anything else 14).
TarvKsBool16 ReportKsCallbackFailure(TarvKsObject object, const char* member,
                                     TarvKsObject args) noexcept;

// Runs a member's body; whatever it throws becomes the script error.
template <class Body>
TarvKsBool16 KsMember(TarvKsObject object, const char* member, TarvKsObject args,
                      Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return ReportKsCallbackFailure(object, member, args);
    }
}
