// Containers handed over as broker objects: their instances, the errors of a failed lookup,
// and the per-instance method tables of the data objects with their refresh.
#include "FrameworkContainers.h"
#include "TestHost.h"

#include "HostTestViewer.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace fw = tarv::host::frameworks;
using namespace Fyb_T_NMT;

namespace {

void* Proc(int n) {
    static char procs[8];
    return &procs[n];
}

class Containers : public ::testing::Test {
protected:
    void SetUp() override {
        tarv::testing::BootHost();
        ASSERT_TRUE(FybInitialize(FybGetGetProcAddress()));
    }
    void TearDown() override { FybTerminate(); }

    // The message of the broker error the lookup throws, or "" when it throws none.
    static std::string Failure(void* container) {
        try {
            DataStoreVTabs().Methods(container);
        } catch (const CFybError& e) {
            EXPECT_STREQ(e.Component(), "Fyb");
            return e.Message();
        }
        return "";
    }
};

TEST_F(Containers, LookupsFailWithTheirErrors) {
    int instance = 0, nameless = 0, empty = 0, unknown = 0, signedOnly = 0;
    fw::RegisterInstance(&instance, {{"FybDataStoreGetBlockProcV2", Proc(0)}});
    fw::RegisterContainer(&instance, "FybDataStore", &instance);
    fw::RegisterContainer(&nameless, "", &instance);             // no signature
    fw::RegisterContainer(&signedOnly, "FybDataStore", nullptr); // no instance behind it
    fw::RegisterContainer(&empty, "FybDataStore", &unknown);     // an instance without methods
    struct Case {
        const char* name;
        void* container;
        const char* error;
    } cases[] = {
        {"signed with an instance", &instance, ""},
        {"no signature", &nameless, "couldn't get signature"},
        {"unknown to the broker", &unknown, "couldn't get signature"},
        {"no instance for its signature", &signedOnly, "invalid container"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Failure(c.container), c.error);
    }
    EXPECT_EQ(FybContainerInstance(&instance), &instance);
    // The broker does not know the instance's methods: its GetMethod error passes through.
    EXPECT_THROW(DataStoreVTabs().Methods(&empty), CFybError);
    EXPECT_EQ(fw::LiveErrors(), 2u); // every error handle was given back
}

TEST_F(Containers, TablesAreKeptPerInstanceUntilTheCounterMoves) {
    int a = 0, b = 0;
    fw::RegisterInstance(&a, {{"FybDataBlockStreamGetNextBlockProc", Proc(1)},
                              {"FybDataBlockStreamRewindProc", Proc(2)}});
    fw::RegisterInstance(&b, {{"FybDataBlockStreamGetNextBlockProc", Proc(3)}});
    fw::RegisterContainer(&a, "FybDataBlockStream", &a);
    fw::RegisterContainer(&b, "FybDataBlockStream", &b);
    TDelVTabList& streams = DataBlockStreamVTabs();
    size_t before = streams.Count();

    void* const* ta = streams.Methods(&a);
    EXPECT_EQ(ta[0], Proc(1));
    EXPECT_EQ(ta[1], Proc(2));
    void* const* tb = streams.Methods(&b);
    EXPECT_EQ(tb[0], Proc(3));
    EXPECT_EQ(tb[1], nullptr); // a stream that cannot rewind
    EXPECT_EQ(streams.Count(), before + 2);

    // The broker's methods change; the cached table stays until the counter moves.
    fw::RegisterInstance(&a, {{"FybDataBlockStreamGetNextBlockProc", Proc(4)},
                              {"FybDataBlockStreamRewindProc", Proc(5)}});
    EXPECT_EQ(streams.Methods(&a)[0], Proc(1));
    fw::UnregisterInterface("FybFilterInterface");
    void* const* fresh = streams.Methods(&a);
    EXPECT_EQ(fresh[0], Proc(4));
    EXPECT_EQ(fresh[1], Proc(5));
    EXPECT_EQ(streams.Count(), before + 2); // read again in place, not added
}

TEST_F(Containers, EachKindReadsItsOwnMethodsAndLetsGoWhenTheClientStops) {
    int store = 0;
    fw::RegisterInstance(&store, {{"FybDataStoreGetBlockProcV2", Proc(6)},
                                  {"FybSizedDataStoreGetSizeProc", Proc(7)},
                                  {"FybDataBlockStreamGetNextBlockProc", Proc(0)}});
    fw::RegisterContainer(&store, "FybSizedDataStore", &store);
    struct Kind {
        TDelVTabList& tables;
        size_t count;
        void* first;
    } kinds[] = {{DataBlockStreamVTabs(), 2, Proc(0)},
                 {SizedDataStoreVTabs(), 1, Proc(7)},
                 {DataStoreVTabs(), 1, Proc(6)}};
    for (Kind& k : kinds) {
        EXPECT_EQ(k.tables.MethodCount(), k.count);
        EXPECT_EQ(k.tables.Methods(&store)[0], k.first);
        EXPECT_GE(k.tables.Count(), 1u);
    }
    FybTerminate(); // the stream terminators empty the three registries
    for (Kind& k : kinds)
        EXPECT_EQ(k.tables.Count(), 0u);
}

// A broker whose signature lookup answers an error of its own.
int32_t gSignatureError = 0;
FybError FailingSignature(void*, FybStringAtom* signature) {
    *signature = nullptr;
    auto newError = reinterpret_cast<FybNewErrorProc>(
        fw::GetProcAddress("FybErrorInterface", "NewError", "FybNewErrorProc"));
    return newError("refused", "BRV", gSignatureError, 0, 0);
}
void* FailingBroker(const char* interfaceName, const char* shortName, const char* procName) {
    if (std::string(procName) == "FybGetSignatureProc")
        return reinterpret_cast<void*>(&FailingSignature);
    return fw::GetProcAddress(interfaceName, shortName, procName);
}

TEST(ContainerErrors, TheBrokersOutOfMemoryStaysBadAlloc) {
    tarv::testing::BootHost();
    ASSERT_TRUE(FybInitialize(&FailingBroker));
    int container = 0;
    gSignatureError = 1; // out of memory
    EXPECT_THROW(FybContainerInstance(&container), std::bad_alloc);
    gSignatureError = 2; // any other error names the lookup
    try {
        FybContainerInstance(&container);
        ADD_FAILURE() << "no error";
    } catch (const CFybError& e) {
        EXPECT_STREQ(e.Message(), "couldn't get signature");
    }
    EXPECT_EQ(fw::LiveErrors(), 2u); // the broker's errors were given back
    FybTerminate();
}

} // namespace
