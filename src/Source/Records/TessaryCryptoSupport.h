// What the entries of "TessaryCrypto" share: the guard that turns every failure into 0, host
// memory outputs, digests by name, and the crypto entries by number.
#pragma once
#include "HostFrameCore.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxUtil/ConstMem.h>

#include <TarvBase.h>

#include <cstdint>
#include <utility>

namespace tessary {

// The body's answer inside a host exception frame of its own (a sibling plug-in calls without
// one); 0 when anything throws or the host raises.
template <class Body> TarvBool32 Guarded(Body&& body) noexcept {
    try {
        return WithHostFrame([&]() -> TarvBool32 { return body() ? 1 : 0; },
                             [](uint32_t) -> TarvBool32 { return 0; });
    } catch (...) {
        return 0;
    }
}

// The bytes copied to new host memory, handed out with their length.
bool Put(const HxUtil::IConstMem& bytes, uint8_t** out, uint32_t* length);
void Clear(uint8_t** out, uint32_t* length);
HxUtil::CConstMem In(const uint8_t* data, uint32_t length);
// The digest of the name; the empty identifier for a name of none.
HxCrypt::CAlgorithmID DigestNamed(const char* name);
// Entries 1 to 6 and 11 to 16; null for the others.
TarvProc CryptoEntry(unsigned n);

} // namespace tessary
