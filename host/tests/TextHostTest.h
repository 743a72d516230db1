// Shared by the host's text and date tests: a fresh host with one exception frame whose raise
// throws Raised, entries of the host's tables, and the fixtures of the host's areas.
#pragma once
#include "core/Host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tarv::host::textdate {

struct Raised {
    uint32_t code;
};
inline void ThrowRaise(uint32_t code) {
    throw Raised{code};
}

// The code a call raises, or 0.
template <class Call> uint32_t RaisedBy(Call&& call) {
    try {
        call();
    } catch (const Raised& r) {
        return r.code;
    }
    return 0;
}

template <class F> F Entry(const char* table, unsigned n) {
    return TarvEntry<F>(Host::Get().Find(table)->Hft(), n);
}
template <class F> F Hx(unsigned n) {
    return Entry<F>("HxExtra", n);
}

// A fixture of one of the host's areas ("text", "date"): host/<area>/testdata/<name>.
inline std::string AreaTestData(const char* area, const char* name) {
    return std::string(TARV_SOURCE_ROOT) + "/host/" + area + "/testdata/" + name;
}

class FramedHost : public ::testing::Test {
protected:
    void SetUp() override {
        Host::Reset();
        Host::Get().PushFrame(nullptr, &ThrowRaise);
    }
    void TearDown() override { Host::Get().PopFrame(); }
};

} // namespace tarv::host::textdate
