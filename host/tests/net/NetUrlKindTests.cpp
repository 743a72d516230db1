// "InetAxes" entry 14: the kind of an address as libcurl's URL parser reads its scheme.
#include "TextHostTest.h"

#include <TarvInetAxesHFT.h>

#include <gtest/gtest.h>

namespace {

using tarv::host::textdate::Entry;
using tarv::host::textdate::FramedHost;
namespace A = TarvInetAxes;

// Runs a table of addresses through the entry and compares the number it answers: 2 for https, 1
// for http, 0 for the rest, including text that has no usable scheme.
class NetUrlKind : public FramedHost {};

TEST_F(NetUrlKind, HttpsHttpAndEverythingElse) {
    const struct {
        const char* address;
        int32_t kind;
    } cases[] = {
        {"https://example.org/post", 2}, {"HTTPS://example.org", 2}, {"HtTpS://x:8443/a?b=c", 2},
        {"http://127.0.0.1:8080/", 1},   {"HTTP://example.org", 1},  {"ftp://example.org/f", 0},
        {"file:///etc/passwd", 0},       {"mailto:a@example.org", 0}, {"https//missing", 0},
        {"", 0},                         {"not a url at all", 0},    {"https://", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Entry<A::URLKindProc>("InetAxes", A::kURLKind)(c.address), c.kind) << c.address;
    EXPECT_EQ(Entry<A::URLKindProc>("InetAxes", A::kURLKind)(nullptr), 0);
}

} // namespace
