// Test support for the host's cabinets and preferences: a host with an exception frame
// pushed whose raise throws Raised, and short forms of the cabinet entries.
#pragma once
#include "core/Host.h"

#include <TarvCabHFT.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

namespace cabtest {

struct Raised {
    uint32_t code;
};
inline void ThrowRaise(uint32_t code) {
    throw Raised{code};
}

class CabHostTest : public ::testing::Test {
protected:
    void SetUp() override { StartHost(); }
    void TearDown() override { host->PopFrame(); }

    // A new host (the next run of the program), with the frame pushed.
    void StartHost() {
        if (host) host->PopFrame();
        host = &tarv::host::Host::Reset();
        host->PushFrame(nullptr, &ThrowRaise);
        x = host->Find("HxExtra")->Hft();
    }
    template <class F> F E(unsigned n) { return TarvEntry<F>(x, n); }
    TarvCab New() { return E<TarvCabEntry::NewProc>(TarvCabEntry::kNew)(); }
    void Destroy(TarvCab c) { E<TarvCabEntry::DestroyProc>(TarvCabEntry::kDestroy)(c); }
    // A copy of bytes in host memory, for the entries that take a block over.
    char* Block(std::string_view bytes) {
        auto* p = static_cast<char*>(host->Alloc(static_cast<uint32_t>(bytes.size())));
        std::memcpy(p, bytes.data(), bytes.size());
        return p;
    }
    // The code a call raises, or 0.
    template <class Fn> uint32_t CodeOf(Fn fn) {
        try {
            fn();
        } catch (const Raised& r) {
            return r.code;
        }
        return 0;
    }

    tarv::host::Host* host = nullptr;
    TarvHFT x = nullptr;
};

} // namespace cabtest
