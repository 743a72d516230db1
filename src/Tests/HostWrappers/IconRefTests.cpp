// Icon references of "icns" families by name, through the stand-in host's resources and its
// icon-family registration.
#include "IconRefs.h"
#include "ResTestSupport.h"

#include <string>

using tarv::host::Host;

namespace {

std::string Family(const std::string& body) {
    uint32_t n = static_cast<uint32_t>(body.size() + 8);
    std::string out = "icns";
    for (int shift : {24, 16, 8, 0})
        out += static_cast<char>((n >> shift) & 0xFF);
    return out + body;
}

class IconRefs : public restest::ResHost {
protected:
    void SetUp() override {
        ResHost::SetUp();
        Reboot(tarv::host::HostConfig::Default().RecordingCalls());
        ForgetIconRefs();
    }
    void TearDown() override {
        ForgetIconRefs();
        ResHost::TearDown();
    }
    static tarv::host::os::ResourceMap& MapOf(int16_t file) {
        auto* map = tarv::host::os::ResourceManager::Get().Map(file);
        EXPECT_NE(map, nullptr);
        return *map;
    }
    static TarvResHandle AddOwn(int16_t number, const char* name, const std::string& data) {
        return MapOf(GetPluginResourceMap()).Add(kTarvIconFamilyType, number, name, data);
    }
    static TarvResHandle AddHosts(int16_t number, const char* name, const std::string& data) {
        return MapOf(kTarvHostResFile).Add(kTarvIconFamilyType, number, name, data);
    }
    // The icon types of the registrations so far, in order.
    static std::vector<std::string> TypesRegistered() {
        std::vector<std::string> types;
        for (const std::string& args :
             Host::Get().CallsTo("Macintosh", TarvMacIcons::kRegisterIconRefFromIconFamily))
            types.push_back(args.substr(args.find(", ") + 2, 10));
        return types;
    }
    static uint64_t Lookups() {
        return Host::Get().CallCount("Macintosh", TarvMacRes::kGet1NamedResource);
    }
};

TEST_F(IconRefs, OneRegistrationPerNameInTypeOrder) {
    AddOwn(1, "Lock", Family("lock"));
    AddOwn(2, "Seal", Family("seal"));
    int32_t kind = 0;
    TarvIconRef lock = GetIconRef("Lock", &kind);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(kind, kIconRefKind);
    uint64_t lookups = Lookups();
    kind = 0;
    EXPECT_EQ(GetIconRef("Lock", &kind), lock);
    EXPECT_EQ(kind, kIconRefKind);
    EXPECT_EQ(Lookups(), lookups); // answered from the map
    TarvIconRef seal = GetIconRef("Seal", nullptr);
    ASSERT_NE(seal, nullptr);
    EXPECT_NE(seal, lock);
    EXPECT_EQ(TypesRegistered(), (std::vector<std::string>{"0x5C3E9000", "0x5C3E9001"}));
    for (const std::string& args :
         Host::Get().CallsTo("Macintosh", TarvMacIcons::kRegisterIconRefFromIconFamily))
        EXPECT_EQ(args.substr(1, 10), "0x54525658"); // the creator "TRVX"
}

// A missing family answers null without taking an icon type, and is asked for again next time.
TEST_F(IconRefs, MissingFamilyLeavesTheCounter) {
    AddOwn(1, "Lock", Family("lock"));
    int32_t kind = -1;
    EXPECT_EQ(GetIconRef("Nothing", &kind), nullptr);
    EXPECT_EQ(kind, kIconRefKind);
    uint64_t lookups = Lookups();
    kind = -1;
    EXPECT_EQ(GetIconRef("Nothing", &kind), nullptr);
    EXPECT_EQ(kind, kIconRefKind); // the kind kept under the name
    EXPECT_GT(Lookups(), lookups);
    EXPECT_NE(GetIconRef("Lock", nullptr), nullptr);
    EXPECT_EQ(TypesRegistered(), (std::vector<std::string>{"0x5C3E9000"}));
}

// A family the system refuses answers null too; the next call registers again under a new type.
TEST_F(IconRefs, RefusedRegistrationIsTriedAgainUnderTheNextType) {
    TarvResHandle broken = AddOwn(1, "Broken", "not a family");
    EXPECT_EQ(GetIconRef("Broken", nullptr), nullptr);
    EXPECT_EQ(GetIconRef("Broken", nullptr), nullptr);
    EXPECT_EQ(TypesRegistered(), (std::vector<std::string>{"0x5C3E9000", "0x5C3E9001"}));
    // Mended in place, the family registers at the next try.
    std::string mended = Family("ok");
    MapOf(GetPluginResourceMap()).Add(kTarvIconFamilyType, 1, "Broken", mended);
    (void)broken;
    EXPECT_NE(GetIconRef("Broken", nullptr), nullptr);
    EXPECT_EQ(TypesRegistered().back(), "0x5C3E9002");
}

// The plug-in's own file is asked first, then the host's; the current file is restored.
TEST_F(IconRefs, OwnFileFirstThenTheHosts) {
    TarvResHandle own = AddOwn(1, "Both", Family("own"));
    AddHosts(1, "Both", Family("host"));
    TarvResHandle hosts = AddHosts(2, "HostOnly", Family("host only"));
    auto current = [] {
        return HostEntry<TarvMacRes::CurResFileProc>(gMacintoshHFT, TarvMacRes::kCurResFile)();
    };
    int16_t before = current();
    struct Case {
        std::string name;
        TarvResHandle want;
    } cases[] = {{"Both", own}, {"HostOnly", hosts}, {"Neither", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string counted = std::string(1, static_cast<char>(c.name.size())) + c.name;
        EXPECT_EQ(LoadNamedResource(kTarvIconFamilyType,
                                    reinterpret_cast<const unsigned char*>(counted.data())),
                  c.want);
        EXPECT_EQ(current(), before);
    }
    // The length byte bounds the name: "Bothers" counted as four bytes is "Both".
    const unsigned char prefix[] = "\x04"
                                   "Bothers";
    EXPECT_EQ(LoadNamedResource(kTarvIconFamilyType, prefix), own);
    EXPECT_NE(GetIconRef("HostOnly", nullptr), nullptr);
}

TEST_F(IconRefs, NamesBeyond255BytesAnswerNull) {
    std::string longest(255, 'n'), tooLong(256, 'n');
    AddOwn(1, longest.c_str(), Family("255"));
    AddOwn(2, tooLong.c_str(), Family("256"));
    EXPECT_NE(GetIconRef(longest.c_str(), nullptr), nullptr);
    uint64_t lookups = Lookups();
    EXPECT_EQ(GetIconRef(tooLong.c_str(), nullptr), nullptr);
    EXPECT_EQ(Lookups(), lookups);
    EXPECT_EQ(GetIconRef(nullptr, nullptr), nullptr);
}

} // namespace
