// Host access shared by the parts of CHxText: the text entries, the frame with the
// wrapper's source name, the encodings the host reports, host memory.
#pragma once
#include "HostFrame.h"

#include <TarvTextHFT.h>

#include <cstdint>

namespace hxtext {

constexpr const char* kSource = "CHxText";

template <class F> F Hx(unsigned n) {
    return HostEntry<F>(gHxExtraHFT, n);
}

template <class Body> auto Call(int32_t line, Body&& body) {
    return HostCall(kSource, line, body);
}

// The host's platform encoding (PDModel entry 306) and the viewer's (TarvView entry 384);
// called inside a frame.
inline int32_t PlatformEncoding() {
    return HostEntry<TarvPDModelText::GetPlatformEncodingProc>(
        gPDModelHFT, TarvPDModelText::kGetPlatformEncoding)();
}
inline int32_t ViewerEncoding() {
    return HostEntry<TarvViewText::GetUIEncodingProc>(gTarvViewHFT, TarvViewText::kGetUIEncoding)();
}

inline void* HostMalloc(uint32_t size) {
    return HostEntry<TarvSupport::MallocProc>(gTarvSupportHFT, TarvSupport::kMalloc)(size);
}
inline void HostRelease(void* block) {
    if (block) HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(block);
}

// Units of zero-terminated UTF-16 (either byte order) before the zero unit.
inline int32_t UnitCount(const void* units) {
    auto* b = static_cast<const uint8_t*>(units);
    int32_t n = 0;
    while (b[2 * n] || b[2 * n + 1])
        ++n;
    return n;
}

} // namespace hxtext
