// The broker's containers as the container interface answers for them: a signature as a new
// atom, the instance for that signature, and the errors of containers without either.
#include "core/Host.h"
#include "view/Frameworks.h"

#include <gtest/gtest.h>

#include <string>

namespace fw = tarv::host::frameworks;

namespace {

template <class F> F Get(const char* interfaceName, const char* procName) {
    return reinterpret_cast<F>(fw::GetProcAddress(interfaceName, procName, procName));
}

TEST(FybContainers, SignaturesAndInstances) {
    tarv::host::Host::Reset();
    auto signatureOf = Get<FybGetSignatureProc>("FybContainerInterface", "FybGetSignatureProc");
    auto instanceOf = Get<FybGetInstanceProc>("FybContainerInterface", "FybGetInstanceProc");
    auto text = Get<FybGetCStringProc>("FybStringInterface", "FybGetCStringProc");
    auto newAtom = Get<FybNewStringAtomProc>("FybStringInterface", "FybNewStringAtomProc");
    auto deleteAtom = Get<FybDeleteStringAtomProc>("FybStringInterface", "FybDeleteStringAtomProc");
    auto message = Get<FybErrorGetMessageProc>("FybErrorInterface", "FybErrorGetMessageProc");
    auto release = Get<FybErrorReleaseProc>("FybErrorInterface", "FybErrorReleaseProc");
    ASSERT_TRUE(signatureOf && instanceOf && text && newAtom && deleteAtom);

    int container = 0, instance = 0, bare = 0, hollow = 0, unknown = 0;
    fw::RegisterContainer(&container, "FybDataStore", &instance);
    fw::RegisterContainer(&bare, "", &instance);
    fw::RegisterContainer(&hollow, "FybDataStore", nullptr);

    FybStringAtom signature = nullptr;
    ASSERT_EQ(signatureOf(&container, &signature), nullptr);
    ASSERT_NE(signature, nullptr);
    EXPECT_STREQ(text(signature), "FybDataStore");
    void* found = nullptr;
    EXPECT_EQ(instanceOf(&container, signature, &found), nullptr);
    EXPECT_EQ(found, &instance);

    // Without a signature, or unknown: no atom and no error.
    for (void* c : {static_cast<void*>(&bare), static_cast<void*>(&unknown)}) {
        FybStringAtom none = reinterpret_cast<FybStringAtom>(&found);
        EXPECT_EQ(signatureOf(c, &none), nullptr);
        EXPECT_EQ(none, nullptr);
    }

    // Instance lookups that fail: no instance, an unknown container, another signature.
    FybStringAtom other = nullptr;
    ASSERT_EQ(newAtom("FybDataBlockStream", &other), nullptr);
    struct Case {
        void* container;
        FybStringAtom signature;
    } failing[] = {{&hollow, signature}, {&unknown, signature}, {&container, other}};
    for (const Case& c : failing) {
        found = &found;
        FybError e = instanceOf(c.container, c.signature, &found);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(message(e), "invalid container");
        EXPECT_EQ(found, nullptr);
        release(e);
    }
    deleteAtom(signature);
    deleteAtom(other);
    EXPECT_EQ(fw::LiveErrors(), 0u);

    // The host's reset forgets every container.
    tarv::host::Host::Reset();
    signature = reinterpret_cast<FybStringAtom>(&found);
    EXPECT_EQ(signatureOf(&container, &signature), nullptr);
    EXPECT_EQ(signature, nullptr);
}

} // namespace
