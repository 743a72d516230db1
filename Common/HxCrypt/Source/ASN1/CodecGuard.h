// How the codecs of the library report a failure beneath them: raised again under the
// codec's own code, file and line, with the caught failure chained as the cause.  The
// user's cancel (0x10000014) is never wrapped: it passes unchanged.
#pragma once
#include <cstdint>

namespace ASN1 {

constexpr uint32_t kCancelCode = 0x10000014u;

enum class Chain {
    Innermost, // the cause is the innermost link of a caught SimpleException chain
    Caught,    // the cause is the caught exception itself
};

// Call inside a catch handler.
[[noreturn]] void RethrowWrapped(uint32_t code, const char* file, int line,
                                 Chain chain = Chain::Innermost);

template <class Body>
auto Guarded(uint32_t code, const char* file, int line, Body&& body, Chain chain = Chain::Innermost)
    -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        RethrowWrapped(code, file, line, chain);
    }
}

} // namespace ASN1
