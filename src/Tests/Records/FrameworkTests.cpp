// The interface broker's client: start-up and its failures, interface lookups and re-lookups,
// broker errors as exceptions, the registries, and the splitting helper.
#include "Expat.h"
#include "Framework.h"
#include "TestHost.h"

#include "HostTestViewer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace fw = tarv::host::frameworks;
using Fyb_T_NMT::CFybError;
using Fyb_T_NMT::LazyTerminate;

namespace {

// Knows everything the broker knows, except one name.
const char* gHidden = nullptr;
void* Hiding(const char* interfaceName, const char* shortName, const char* procName) {
    if (gHidden && procName && std::strcmp(procName, gHidden) == 0) return nullptr;
    return fw::GetProcAddress(interfaceName, shortName, procName);
}

class Broker : public ::testing::Test {
protected:
    void SetUp() override {
        tarv::testing::BootHost();
        gHidden = nullptr;
    }
    void TearDown() override { FybTerminate(); }
};

TEST_F(Broker, StartsOnlyWithEveryEntryPointAndOnce) {
    EXPECT_FALSE(FybInitialize(nullptr));
    gHidden = "FybIsMultiThreaded";
    EXPECT_FALSE(FybInitialize(&Hiding));
    EXPECT_FALSE(FybIsInitialized());
    gHidden = "FybGetCoreErrorProc"; // no standing errors
    EXPECT_FALSE(FybInitialize(&Hiding));
    gHidden = nullptr;
    ASSERT_TRUE(FybInitialize(FybGetGetProcAddress()));
    EXPECT_TRUE(FybInitialize(nullptr)); // started already
    EXPECT_EQ(fw::LiveErrors(), 2u);     // the two standing errors
    FybTerminate();
    EXPECT_EQ(fw::LiveErrors(), 0u);
    FybTerminate(); // nothing to do
}

TEST_F(Broker, MissingProceduresThrowOnceStarted) {
    void* out[3] = {};
    const FybProcPair pairs[] = {
        {"Alloc", "FybMemAllocProc"}, {"Nope", "FybNoSuchProc"}, {"Free", "FybMemFreeProc"}};
    EXPECT_FALSE(FybGetInterface(pairs, 3, "FybMemoryInterface", out)); // no broker yet
    ASSERT_TRUE(FybInitialize(FybGetGetProcAddress()));
    // Looked up from the last: the one after the gap is filled, the one before it is not.
    EXPECT_FALSE(FybGetInterface(pairs, 3, "FybMemoryInterface", out));
    EXPECT_EQ(out[0], nullptr);
    EXPECT_NE(out[2], nullptr);
    EXPECT_NE(FybGetProc("Fyb", "FybReportError", "FybReportError"), nullptr);
    try {
        FybGetProc("FybMemoryInterface", "Nope", "FybNoSuchProc");
        ADD_FAILURE() << "no error";
    } catch (const CFybError& e) {
        EXPECT_STREQ(e.Message(), "");
        EXPECT_STREQ(e.Component(), "Fyb");
    }
}

TEST_F(Broker, ErrorsOfTheBrokerBecomeExceptions) {
    ASSERT_TRUE(FybInitialize(FybGetGetProcAddress()));
    auto newError = reinterpret_cast<FybNewErrorProc>(FybErrorInterface().procs[0]);
    EXPECT_THROW(FybThrowFromError(newError("", "BRV", 1, 0, 0)), std::bad_alloc);
    try {
        FybThrowFromError(newError("not memory", "BRV", 2, 0, 0));
    } catch (const CFybError& e) {
        EXPECT_STREQ(e.Message(), "not memory");
        CFybError copy(e);
        EXPECT_EQ(copy.Handle(), e.Handle());
    }
    try {
        FybThrowError("broken", "Test", 3, 0, 0);
    } catch (const CFybError& e) {
        EXPECT_STREQ(e.what(), "broken");
        EXPECT_STREQ(e.Component(), "Test");
    }
    EXPECT_STREQ(CFybError(nullptr).Message(), "Invalid CFybError");
    EXPECT_EQ(fw::LiveErrors(), 2u); // only the standing errors are left
}

TEST_F(Broker, InterfacesAreLookedUpAgainAfterAnUnregistration) {
    ASSERT_TRUE(FybInitialize(FybGetGetProcAddress()));
    FybGuard(FybStringInterface());
    int32_t counter = FybStringInterface().counter;
    fw::UnregisterInterface("FybFilterInterface"); // another interface goes: the counter moves
    EXPECT_EQ(FybUnregisterCount(), counter + 1);
    FybGuard(FybStringInterface());
    EXPECT_EQ(FybStringInterface().counter, counter + 1);
    try {
        FybGuard(FybFilterInterface());
        ADD_FAILURE() << "no error";
    } catch (const CFybError& e) {
        EXPECT_STREQ(e.Message(), "Missing Interface");
    }

    // The expat table follows the XML framework: gone once it stops.
    ASSERT_NE(LoadDwxExpat(FybGetGetProcAddress()), 0);
    ASSERT_NE(Dwx8Expat::GetExpatProcs(), nullptr);
    XML_Parser p = Dwx8Expat::ParserCreate(nullptr);
    ASSERT_NE(p, nullptr);
    Dwx8Expat::ParserFree(p);
    DwxExpatShutdown();
    EXPECT_EQ(Dwx8Expat::GetExpatProcs(), nullptr);
    EXPECT_EQ(Dwx8Expat::ParserCreate(nullptr), nullptr); // nothing is called
    ASSERT_NE(LoadDwxExpat(FybGetGetProcAddress()), 0);
    EXPECT_NE(Dwx8Expat::GetExpatProcs(), nullptr);
    DwxExpatShutdown();
}

struct Element : LazyTerminate {
    explicit Element(List list, bool atBack = false, bool ok = true)
        : LazyTerminate(list, atBack), ok(ok) {}
    bool Start() override {
        ++started;
        return ok;
    }
    void Stop() override { ++stopped; }
    void Terminate() override { ++terminated; }
    bool ok;
    int started = 0, stopped = 0, terminated = 0;
};

TEST_F(Broker, RegisteredElementsStartStopAndLetGo) {
    {
        Element first(LazyTerminate::List::Lazy), failing(LazyTerminate::List::Lazy, true, false);
        EXPECT_FALSE(
            FybInitialize(FybGetGetProcAddress())); // the second fails: the first is stopped
        EXPECT_EQ(first.started, 1);
        EXPECT_EQ(first.stopped, 1);
        EXPECT_EQ(failing.stopped, 0);
    }
    size_t lazy = LazyTerminate::Count(LazyTerminate::List::Lazy);
    {
        Element lazyOne(LazyTerminate::List::Lazy), cache(LazyTerminate::List::Purge);
        EXPECT_EQ(LazyTerminate::Count(LazyTerminate::List::Lazy), lazy + 1);
        ASSERT_TRUE(FybInitialize(FybGetGetProcAddress()));
        EXPECT_EQ(fw::PurgeClients(), 1u); // a caching element: the purge callback is registered
        fw::PurgeAll();
        EXPECT_EQ(cache.terminated, 1);
        FybTerminate();
        EXPECT_EQ(fw::PurgeClients(), 0u);
        EXPECT_EQ(cache.terminated, 2);
        EXPECT_EQ(lazyOne.terminated, 1);
    }
    EXPECT_EQ(LazyTerminate::Count(LazyTerminate::List::Lazy), lazy);
    EXPECT_EQ(LazyTerminate::Count(LazyTerminate::List::Purge), 0u);
}

TEST_F(Broker, InstanceMethodsRequiredOrNot) {
    ASSERT_TRUE(FybInitialize(FybGetGetProcAddress()));
    int instance = 0;
    void* getBlock = reinterpret_cast<void*>(&Hiding);
    fw::RegisterInstance(&instance, {{"FybDataStoreGetBlockProcV2", getBlock},
                                     {"FybDataBlockStreamRewindProc", getBlock}});
    void* out[2] = {};
    EXPECT_TRUE(FybGetInstanceMethods(kFybDataStoreMethods, 1, &instance, true, out));
    EXPECT_EQ(out[0], getBlock);
    out[0] = out[1] = &instance;
    EXPECT_FALSE(FybGetInstanceMethods(kFybDataBlockStreamMethods, 2, &instance, true, out));
    EXPECT_EQ(out[0], nullptr);
    EXPECT_EQ(out[1], &instance); // not reached
    EXPECT_TRUE(FybGetInstanceMethods(kFybDataBlockStreamMethods, 2, &instance, false, out));
    EXPECT_EQ(out[1], getBlock);
    EXPECT_THROW(FybGetInstanceMethods(kFybSizedDataStoreMethods, 1, &out, false, out),
                 CFybError); // unknown
}

TEST(SplitAtSeparator, FirstMiddleAndLast) {
    struct Case {
        const char* text;
        size_t size;
        const char *first, *middle, *last;
    } cases[] = {
        {"a:b:c", 64, "a", "b", "c"},
        {"abc", 64, nullptr, "abc", nullptr},
        {"a:b", 64, "a", "b", nullptr},
        {"a:b:c:d", 64, "a", "b", "c:d"},
        {"ab:cd", 5, "ab", "c", nullptr},
        {"", 64, nullptr, nullptr, nullptr},
        {nullptr, 64, nullptr, nullptr, nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        char buffer[64];
        char *first = buffer, *last = buffer, *middle = buffer;
        SplitAtSeparator(c.text, ':', c.size, buffer, &first, &last, &middle);
        auto same = [](const char* a, const char* b) {
            return (!a && !b) || (a && b && std::strcmp(a, b) == 0);
        };
        EXPECT_TRUE(same(first, c.first)) << (first ? first : "null");
        EXPECT_TRUE(same(middle, c.middle)) << (middle ? middle : "null");
        EXPECT_TRUE(same(last, c.last)) << (last ? last : "null");
    }
}

} // namespace
