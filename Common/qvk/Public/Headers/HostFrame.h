// The host raise error: a host function that raises inside a wrapper's frame becomes an
// asraise_error with the host's code and the wrapper's source position.
//
//     TarvAtom a = HX_HOST_CALL("CHxCab", HostAtom(name));
//
// runs the expression in a host frame; on a raise the frame is popped and
// asraise_error(code, "CHxCab", <this line>) is thrown.  Any other exception passes out
// unchanged, after the pop.
#pragma once
#include "HostFrameCore.h"
#include "HxUtil/Exception.h"

#include <cstdint>
#include <type_traits>
#include <utility>

class asraise_error : public HxUtil::CErr {
public:
    asraise_error(uint32_t code, const char* file, int32_t line) noexcept
        : HxUtil::CErr(file, line), code_(code) {}
    asraise_error(const asraise_error&) noexcept = default;

    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    HxUtil::ChainedException* Clone() const override;
    // Another asraise_error with the same host code; positions are not compared.
    bool Matches(const HxUtil::ChainedException* other) const override;

    uint32_t Code() const { return code_; }

private:
    uint32_t code_;
};

[[noreturn]] void ThrowHostRaise(uint32_t code, const char* source, int32_t line);

// Runs body() inside a host frame; a raise throws asraise_error(code, source, line).
template <class Body> auto HostCall(const char* source, int32_t line, Body&& body) {
    using Result = std::invoke_result_t<Body&>;
    return WithHostFrame(
        body, [source, line](uint32_t code) -> Result { ThrowHostRaise(code, source, line); });
}

#define HX_HOST_CALL(source, ...) HostCall((source), __LINE__, [&] { return __VA_ARGS__; })
