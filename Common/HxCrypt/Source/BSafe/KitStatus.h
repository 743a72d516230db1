// Status words of the back-end calls: 0 is success, anything else a failure.
#pragma once
#include <cstdint>

namespace HxCrypt::BSafe {

using KitStatus = uint32_t;

constexpr KitStatus kKitOK = 0;
constexpr KitStatus kKitFailure = 0x200;        // a call failed without a more precise reason
constexpr KitStatus kKitNoContext = 0x201;      // the library context could not be made
constexpr KitStatus kKitUnsupported = 0x202;    // the algorithm is not available
constexpr KitStatus kKitBadInput = 0x203;       // input the call cannot take
constexpr KitStatus kKitOutputTooSmall = 0x204; // the output buffer is too small
constexpr KitStatus kKitNotInitialised = 0x205; // the object was used before it was set up
constexpr KitStatus kKitVerifyFailed = 0x21C;   // a signature does not verify

// The status of the last OpenSSL failure (the error queue is cleared); `fallback` when the
// queue is empty.  Never 0.
KitStatus TakeKitError(KitStatus fallback = kKitFailure);

// Discards whatever OpenSSL left in its error queue.
void ClearKitErrors();

} // namespace HxCrypt::BSafe
