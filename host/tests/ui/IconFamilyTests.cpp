// The icon-family registration of the "Macintosh" table, called as the plug-in calls it.
#include "core/Host.h"
#include "os/ResourceManager.h"

#include <TarvIconFamilyHFT.h>

#include <gtest/gtest.h>

#include <string>

using namespace tarv::host;

namespace {

// Registers icon families through the "Macintosh" table entry and checks which reference comes
// back or which error refuses the call. Family builds the raw bytes, Add stores them as a resource
// in the host's map, and Register passes the resulting handle to the entry. Handles and references
// belong to the host that SetUp resets, so a test that resets it again must fetch the map anew
// before it adds anything.
constexpr uint32_t kCreator = TarvResType("TRVX");

std::string Family(std::string body) {
    uint32_t n = static_cast<uint32_t>(body.size() + 8);
    std::string out = "icns";
    // The count is big-endian and includes the eight header bytes: an empty body gives 00 00 00
    // 08, and "is32...." gives 00 00 00 10.
    for (int shift : {24, 16, 8, 0})
        out += static_cast<char>((n >> shift) & 0xFF);
    return out + body;
}

class IconFamilies : public ::testing::Test {
protected:
    void SetUp() override {
        Host::Reset();
        map_ = os::ResourceManager::Get().Map(kTarvHostResFile);
        // The tests add resources through this pointer without checking it, so a missing map must
        // stop them here.
        ASSERT_NE(map_, nullptr);
    }
    int16_t Register(uint32_t creator, uint32_t type, TarvResHandle family, TarvIconRef* out) {
        return TarvEntry<TarvMacIcons::RegisterIconRefFromIconFamilyProc>(
            Host::Get().Find("Macintosh")->Hft(),
            TarvMacIcons::kRegisterIconRefFromIconFamily)(creator, type, family, out);
    }
    TarvResHandle Add(int16_t number, std::string data) {
        return map_->Add(kTarvIconFamilyType, number, "f" + std::to_string(number), data);
    }
    os::ResourceMap* map_ = nullptr;
};

// One reference per creator and type: the same type again answers it, even from another
// family; a new type or another creator gets a fresh one.
TEST_F(IconFamilies, OneReferencePerCreatorAndType) {
    // The second family has a header and no icons, which the host still accepts.
    TarvResHandle a = Add(1, Family("is32....")), b = Add(2, Family(""));
    TarvIconRef first = nullptr, again = nullptr, next = nullptr, other = nullptr;
    ASSERT_EQ(Register(kCreator, 0x5C3E9000, a, &first), kTarvIconNoErr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Register(kCreator, 0x5C3E9000, b, &again), kTarvIconNoErr);
    EXPECT_EQ(again, first);
    EXPECT_EQ(Register(kCreator, 0x5C3E9001, a, &next), kTarvIconNoErr);
    EXPECT_EQ(Register(TarvResType("ABCD"), 0x5C3E9000, a, &other), kTarvIconNoErr);
    EXPECT_NE(next, first);
    EXPECT_NE(other, first);
    EXPECT_NE(other, next);
    // A new host forgets them.
    Host::Reset();
    map_ = os::ResourceManager::Get().Map(kTarvHostResFile);
    TarvIconRef fresh = nullptr;
    EXPECT_EQ(Register(kCreator, 0x5C3E9000, Add(1, Family("")), &fresh), kTarvIconNoErr);
    EXPECT_NE(fresh, nullptr);
}

TEST_F(IconFamilies, RefusedRegistrationsLeaveTheReferenceNull) {
    char unknown = 0;
    // A handle is a pointer to a pointer, so the address of this variable has the right shape and
    // can be read, yet no resource map issued it.
    char* unknownPtr = &unknown;
    std::string shortCount = Family("abcd");
    shortCount[7] = static_cast<char>(shortCount[7] - 1); // count one less than the bytes
    struct Case {
        const char* what;
        TarvResHandle family;
        int16_t answer;
    } cases[] = {
        {"no resource", nullptr, kTarvIconParamErr},
        {"a handle of no map", &unknownPtr, kTarvIconParamErr},
        {"not a family", Add(3, "PNG data"), kTarvIconNoSuchIconErr},
        {"seven bytes", Add(4, std::string("icns\0\0\0", 7)), kTarvIconNoSuchIconErr},
        {"count short of the bytes", Add(5, shortCount), kTarvIconNoSuchIconErr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char marker = 0;
        // A non-null start value shows that a refused call clears the reference itself instead of
        // leaving it alone.
        TarvIconRef ref = reinterpret_cast<TarvIconRef>(&marker);
        EXPECT_EQ(Register(kCreator, 1, c.family, &ref), c.answer);
        EXPECT_EQ(ref, nullptr);
    }
    EXPECT_EQ(Register(kCreator, 1, Add(6, Family("")), nullptr), kTarvIconParamErr);
    // The refused type is still free for a family that the host takes.
    TarvIconRef ref = nullptr;
    // Creator and type are the ones refused above, so a failed attempt must not have been recorded
    // under them.
    EXPECT_EQ(Register(kCreator, 1, Add(7, Family("")), &ref), kTarvIconNoErr);
    EXPECT_NE(ref, nullptr);
}

} // namespace
