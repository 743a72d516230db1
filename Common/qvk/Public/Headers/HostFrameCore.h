// Host exception frames: a host call that can raise runs inside a frame; the host's raise
// reaches the plug-in as _miExceptionInfo, which only the frame's own handler catches.
#pragma once
#include "HostAccess.h"

#include <type_traits>
#include <utility>

// The plug-in's host-error exception, thrown by the raise procedure.
struct _miExceptionInfo {
    uint32_t word;
};

extern "C" void HostFrameRaiseProc(uint32_t code);

inline void HostPushFrame() {
    HostEntry<TarvCore::PushExceptionFrameProc>(gCoreHFT, TarvCore::kPushExceptionFrame)(
        nullptr, &HostFrameRaiseProc);
}
inline void HostPopFrame() {
    HostEntry<TarvCore::PopExceptionFrameProc>(gCoreHFT, TarvCore::kPopExceptionFrame)();
}
inline uint32_t HostPendingCode() {
    return HostEntry<TarvCore::GetExceptionErrorCodeProc>(gCoreHFT,
                                                          TarvCore::kGetExceptionErrorCode)();
}

// Runs body inside a host frame.  When the host raises, the frame is popped and onRaise is
// called with the pending code (its result is returned); any other exception passes through
// after the frame has been popped.
template <class Body, class OnRaise> auto WithHostFrame(Body&& body, OnRaise&& onRaise) {
    HostPushFrame();
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            HostPopFrame();
        } else {
            auto r = body();
            HostPopFrame();
            return r;
        }
    } catch (const _miExceptionInfo&) {
        HostPopFrame();
        return onRaise(HostPendingCode());
    } catch (...) {
        HostPopFrame();
        throw;
    }
}
