// The body of a procedure the host calls: runs inside a host exception frame, where a host
// error is swallowed; any other exception passes on.
#pragma once
#include "HostFrameCore.h"

#include <type_traits>

template <class Body> auto SwallowHostErrors(Body&& body) {
    using Result = std::invoke_result_t<Body&>;
    return WithHostFrame(body, [](uint32_t) -> Result {
        if constexpr (!std::is_void_v<Result>) return Result{};
    });
}

constexpr int32_t kRtkParamError = 0x5041524D; // 'PARM': the host object carries no object
