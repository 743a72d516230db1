// Host calls of the portable layer: the host exception frames of HostFrame.h under the
// layer's own names.  Jq_WithHostFrame runs body() in a frame and answers onRaise(code) when
// the host raises; Jq_HostCall turns a raise into asraise_error with the call's position.
#pragma once
#include "HostFrame.h"

#include <cstdint>
#include <utility>

template <class Body, class OnRaise> auto Jq_WithHostFrame(Body&& body, OnRaise&& onRaise) {
    return WithHostFrame(std::forward<Body>(body), std::forward<OnRaise>(onRaise));
}

template <class Body> auto Jq_HostCall(const char* source, int32_t line, Body&& body) {
    return HostCall(source, line, std::forward<Body>(body));
}

[[noreturn]] inline void Jq_ThrowHostError(uint32_t code, const char* source, int32_t line) {
    ThrowHostRaise(code, source, line);
}
