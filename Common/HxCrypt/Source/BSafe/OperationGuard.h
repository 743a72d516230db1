// The failure wrapping of every public operation of the crypto layer: a user's cancel ends the
// operation quietly with its empty result; any other failure becomes the operation's code with
// the failure chained as its cause.
#pragma once
#include <HxUtil/Exception.h>

#include <cstdint>
#include <utility>

namespace HxCrypt::BSafe {

// The source name the layer's failures carry.
inline constexpr const char* kLayerFile = "BSafe_CryptImpl";
inline constexpr uint32_t kCancelCode = 0x10000014;

[[noreturn]] void RethrowAsOperation(uint32_t code, int line);

template <class R, class F> R GuardOperation(uint32_t code, int line, R empty, F&& body) {
    try {
        return std::forward<F>(body)();
    } catch (const HxUtil::SimpleException& e) {
        if (e.Code() == kCancelCode) return empty;
        RethrowAsOperation(code, line);
    } catch (...) {
        RethrowAsOperation(code, line);
    }
}

template <class F> void GuardOperation(uint32_t code, int line, F&& body) {
    try {
        std::forward<F>(body)();
    } catch (const HxUtil::SimpleException& e) {
        if (e.Code() == kCancelCode) return;
        RethrowAsOperation(code, line);
    } catch (...) {
        RethrowAsOperation(code, line);
    }
}

// Throws HxUtil::SimpleException(code) at the layer's source position.
[[noreturn]] void ThrowLayer(uint32_t code, int line);
// ThrowLayer when the condition is false.
inline void RequireLayer(bool condition, uint32_t code, int line) {
    if (!condition) ThrowLayer(code, line);
}
// checkBSafeStatus at the layer's source position.
void CheckKit(uint32_t status, int line);

} // namespace HxCrypt::BSafe
