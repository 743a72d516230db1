// The wrapping rule of the OCSP and time-stamp codecs: a failure beneath is raised again
// under the operation's own code, chained to its innermost cause, while the user's cancel
// ends the operation quietly with what it has so far (an empty encoding for an encoder).
#pragma once
#include "ASN1/CodecGuard.h"

#include <HxCrypt/BER/Decoder.h>
#include <HxUtil/Exception.h>

namespace ASN1 {

template <class Body>
auto QuietCancel(uint32_t code, const char* file, int line, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const HxUtil::SimpleException& e) {
        if (e.Code() == kCancelCode) return decltype(body())();
        RethrowWrapped(code, file, line);
    } catch (...) {
        RethrowWrapped(code, file, line);
    }
}

inline void EnterSequence(BER::CDecoder& d) {
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
}
inline void LeaveSequence(BER::CDecoder& d) {
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
}

} // namespace ASN1
