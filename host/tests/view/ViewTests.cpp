// Named notifications and menu items of "TarvView", and the frameworks behind
// "TarvFrameworks": the broker's registry, errors and atoms, and the XML framework's start.
#include "PdfTestSupport.h"

#include "view/Frameworks.h"
#include "view/View.h"

#include <TarvCoreHFT.h>
#include <TarvViewNotifyHFT.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

using namespace tarv::testing::pdf;
using tarv::host::Host;
namespace view = tarv::host::view;
namespace fw = tarv::host::frameworks;

namespace {

// Gives each test a fresh host and frame. The handlers are static because the viewer calls them as
// plain functions; they share the static log calls and tell registrations apart by their client
// pointer.
class ViewEntries : public ::testing::Test {
protected:
    // The log is static and outlives a test, so it is cleared here along with the host.
    void SetUp() override {
        Host::Reset();
        frame.emplace();
        calls.clear();
    }
    void TearDown() override { frame.reset(); }

    static void Register(const char* name, TarvNamedNotifyProc proc, void* client) {
        Entry<TarvViewNotify::RegisterNamedProc>("TarvView", TarvViewNotify::kRegisterNamed)(
            name, reinterpret_cast<TarvProc>(proc), client);
    }
    static void Unregister(const char* name, TarvNamedNotifyProc proc, void* client) {
        Entry<TarvViewNotify::UnregisterNamedProc>("TarvView", TarvViewNotify::kUnregisterNamed)(
            name, reinterpret_cast<TarvProc>(proc), client);
    }
    // Writes "client:args", with "-" for null args, so one log shows who was called, in what order
    // and with what.
    static void Note(void* args, void* client) {
        calls.push_back(std::string(static_cast<const char*>(client)) + ":" +
                        (args ? static_cast<const char*>(args) : "-"));
    }
    // Removes its own registration while the notification is still going out. Name, procedure and
    // client must all match the ones it was registered with.
    static void Once(void* args, void* client) {
        Note(args, client);
        Unregister("N", &Once, client);
    }
    // Adds a handler in the middle of a send, to show that the running send does not reach it.
    static void RegisterLate(void* args, void* client) {
        Note(args, client);
        Register("N", &Note, late);
    }
    // Removes a handler that stands later in the list and has not had its turn yet.
    static void DropOther(void* args, void* client) {
        Note(args, client);
        Unregister("N", &Note, b);
    }

    std::optional<Frame> frame;
    static inline std::vector<std::string> calls;
    // Handlers get these as their client. The address identifies a registration, so Note can be
    // registered for both a and b, and the characters serve as the label in the log.
    static inline char a[] = "a", b[] = "b", once[] = "once", late[] = "late";
};

TEST_F(ViewEntries, NamedNotificationsRunInOrderAndMayUnregisterWhileSent) {
    Register("N", &Note, a);
    Register("N", &Once, once);
    Register("N", &Note, b);
    Register("Other", &Note, a);
    char args[] = "x";
    // The answer is the number of procedures called: three for "N", while the one under "Other" is
    // neither called nor counted.
    EXPECT_EQ(view::SendNamed("N", args), 3u);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:x", "once:x", "b:x"}));
    calls.clear();
    EXPECT_EQ(view::SendNamed("N"), 2u); // the one-shot procedure is gone
    EXPECT_EQ(calls, (std::vector<std::string>{"a:-", "b:-"}));

    // Registered while the notification goes out: the next one; unregistered: not called.
    Unregister("N", &Note, a);
    // With this "N" has no handlers left, as Once removed itself in the first send, so the next
    // part starts from an empty list.
    Unregister("N", &Note, b);
    Register("N", &RegisterLate, a);
    Register("N", &DropOther, once);
    Register("N", &Note, b);
    calls.clear();
    // RegisterLate logs "a:-" and adds late, then DropOther logs "once:-" and takes b out before
    // its turn. Two calls are counted: late came too late and b was gone.
    EXPECT_EQ(view::SendNamed("N"), 2u);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:-", "once:-"}));
    // RegisterLate, DropOther and the newly added Note for late remain.
    EXPECT_EQ(view::NamedHandlers("N"), 3u);

    Unregister("N", &Note, a); // never registered with that client: nothing happens
    EXPECT_EQ(RaisedBy([] { Register(nullptr, &Note, nullptr); }), kTarvViewErrParameter);
    // The log keeps the oldest event first, and a registration is written as "+" and the name.
    EXPECT_EQ(view::NamedLog().front(), "+N");
}

TEST_F(ViewEntries, MenuItemsByNameRunTheirProcedure) {
    auto bar = Entry<TarvViewMenu::MenuBarProc>("TarvView", TarvViewMenu::kMenuBar)();
    auto find = Entry<TarvViewMenu::FindItemProc>("TarvView", TarvViewMenu::kFindItem);
    auto set = Entry<TarvViewMenu::SetExecuteProcProc>("TarvView", TarvViewMenu::kSetExecuteProc);
    auto release = Entry<TarvViewMenu::ReleaseItemProc>("TarvView", TarvViewMenu::kReleaseItem);

    EXPECT_EQ(find(bar, "No:Such"), nullptr);
    TarvMenuItem item = find(bar, "RIZORE:AddressBook");
    ASSERT_NE(item, nullptr);
    // The item exists but has no procedure yet, so choosing it answers false.
    EXPECT_FALSE(view::ChooseMenuItem("RIZORE:AddressBook"));
    // Static, because the lambda below may capture nothing if it is to convert to a plain function
    // pointer.
    static int chosen = 0;
    static void* seen = nullptr;
    TarvMenuItemProc proc = [](void* client) {
        ++chosen;
        seen = client;
    };
    int client = 0;
    set(item, reinterpret_cast<TarvCallback>(proc), &client);
    // Only the successful find opened a handle; the one that answered null needs no release.
    EXPECT_EQ(view::OpenMenuItemHandles(), 1u);
    release(item);
    EXPECT_EQ(view::OpenMenuItemHandles(), 0u);
    // The procedure belongs to the menu item and not to the handle, so it still runs after the
    // handle is released.
    EXPECT_TRUE(view::MenuItemHasProc("RIZORE:AddressBook"));
    EXPECT_TRUE(view::ChooseMenuItem("RIZORE:AddressBook"));
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(seen, &client);

    EXPECT_EQ(RaisedBy([&] { release(item); }), kTarvViewErrParameter); // released already
    EXPECT_EQ(RaisedBy([&] { find(nullptr, "RIZORE:AddressBook"); }), kTarvViewErrParameter);
}

TEST_F(ViewEntries, BrokerResolvesItsEntriesAndCountsUnregistrations) {
    // The entry takes no arguments and answers the broker's lookup function, hence the extra call
    // at the end. That function is what the XML framework is started with below.
    auto gpa = Entry<TarvFrameworks::GetGetProcAddressProc>("TarvFrameworks",
                                                            TarvFrameworks::kGetGetProcAddress)();
    ASSERT_NE(gpa, nullptr);
    for (const char* e : {"FybRegisterProcAddress", "FybReportError", "FybUnregisterInterface",
                          "FybGetUnregisterCountAddr", "FybIsMultiThreaded"})
        EXPECT_NE(gpa("Fyb", e, e), nullptr) << e;
    EXPECT_EQ(gpa("Fyb", "FybNoSuch", "FybNoSuch"), nullptr);

    // The broker's procedure answers the address of its counter, so the same pointer shows the new
    // value after an interface is unregistered.
    auto counter = reinterpret_cast<FybGetUnregisterCountAddrProc>(
        gpa("Fyb", "FybGetUnregisterCountAddr", "FybGetUnregisterCountAddr"))();
    int32_t before = *counter;

    // The XML framework registers its interface only when it starts.
    EXPECT_EQ(gpa("ZDwx8ExpatInterface", "ParserCreate", "Dwx8Expat_ParserCreate"), nullptr);
    auto entry = Entry<TarvFrameworks::FrameworkEntryProc>("TarvFrameworks",
                                                           TarvFrameworks::kFrameworkEntry);
    // An unknown name in the right framework and a known name in another framework both answer
    // null.
    EXPECT_EQ(entry(kTarvDwxFramework, "Dwx8_NoSuch"), nullptr);
    EXPECT_EQ(entry("Other.framework", "Dwx8_ExpatInit"), nullptr);
    auto init = reinterpret_cast<Dwx8ExpatInitProc>(entry(kTarvDwxFramework, "Dwx8_ExpatInit"));
    // Starts at -1 so that the 1 written by a successful start can be told from an untouched
    // value.
    int32_t out = -1;
    // A version the framework does not offer is refused with 0, and the start can then be tried
    // again.
    EXPECT_EQ(init(gpa, 0x03040000, &out), 0); // another interface version
    ASSERT_EQ(init(gpa, kTarvDwxExpatInterfaceVersion, &out), 1);
    EXPECT_EQ(out, 1);
    ASSERT_EQ(fw::detail::ExpatProcs().size(), 76u);
    // The table holds full names, while the lookup takes a short and a full one. "Dwx8Expat_" is
    // 10 characters long, so skipping them turns "Dwx8Expat_ParserCreate" into "ParserCreate".
    for (auto& [name, proc] : fw::detail::ExpatProcs())
        EXPECT_EQ(gpa("ZDwx8ExpatInterface", name.c_str() + 10, name.c_str()), proc) << name;

    reinterpret_cast<Dwx8ExpatTerminateProc>(entry(kTarvDwxFramework, "Dwx8_ExpatTerminate"))();
    EXPECT_FALSE(fw::InterfaceRegistered("ZDwx8ExpatInterface"));
    // The counter rises by one for the whole interface, not once for each of its 76 procedures.
    EXPECT_EQ(*counter, before + 1);
}

TEST_F(ViewEntries, BrokerErrorsAtomsAndInstanceMethods) {
    // These lookups go straight to the host's function, so this test does not need the
    // "TarvFrameworks" entry.
    auto gpa = &fw::GetProcAddress;
    auto get = [&](const char* i, const char* p) { return gpa(i, p, p); };
    auto newError = reinterpret_cast<FybNewErrorProc>(get("FybErrorInterface", "FybNewErrorProc"));
    auto release =
        reinterpret_cast<FybErrorReleaseProc>(get("FybErrorInterface", "FybErrorReleaseProc"));
    auto addRef =
        reinterpret_cast<FybErrorAddRefProc>(get("FybErrorInterface", "FybErrorAddRefProcV2"));
    auto message = reinterpret_cast<FybErrorGetMessageProc>(
        get("FybErrorInterface", "FybErrorGetMessageProc"));
    auto coreError =
        reinterpret_cast<FybGetCoreErrorProc>(get("FybErrorInterface", "FybGetCoreErrorProc"));
    auto component = reinterpret_cast<FybErrorGetComponentProc>(
        get("FybErrorInterface", "FybErrorGetComponentProc"));
    auto id = reinterpret_cast<FybErrorGetIDProc>(get("FybErrorInterface", "FybErrorGetIDProc"));

    // A new error has one use. addRef makes it two and the first release one again, so the message
    // can still be read; the second release ends it.
    FybError e = newError("broken", "Test", 7, 0, 0);
    addRef(e);
    release(e);
    EXPECT_STREQ(message(e), "broken");
    release(e);
    FybError oom = coreError(1);
    EXPECT_STREQ(component(oom), "BRV");
    EXPECT_EQ(id(oom), 1);
    release(oom);
    // No error is left, so the core error was released like one made by newError.
    EXPECT_EQ(fw::LiveErrors(), 0u);

    auto newAtom =
        reinterpret_cast<FybNewStringAtomProc>(get("FybStringInterface", "FybNewStringAtomProc"));
    auto delAtom = reinterpret_cast<FybDeleteStringAtomProc>(
        get("FybStringInterface", "FybDeleteStringAtomProc"));
    auto getMethod =
        reinterpret_cast<FybGetMethodProc>(get("FybContainerInterface", "FybGetMethodV3Proc"));
    // Only the address matters: it is the key under which the methods are registered and later
    // looked up. The method itself is just a known pointer to compare with and is not called.
    int instance = 0;
    fw::RegisterInstance(&instance,
                         {{"FybDataStoreGetBlockProcV2", reinterpret_cast<void*>(&Note)}});
    FybStringAtom shortName = nullptr, procName = nullptr, other = nullptr;
    // The broker's calls answer an error or null for success; the result comes back through the
    // last argument.
    ASSERT_EQ(newAtom("GetBlock", &shortName), nullptr);
    ASSERT_EQ(newAtom("FybDataStoreGetBlockProcV2", &procName), nullptr);
    ASSERT_EQ(newAtom("FybOther", &other), nullptr);
    void* method = nullptr;
    // The method is found by procName, the name it was registered under; "GetBlock" was not
    // registered.
    EXPECT_EQ(getMethod(&instance, shortName, procName, 1, &method), nullptr);
    EXPECT_EQ(method, reinterpret_cast<void*>(&Note));
    // method still holds the pointer found before, so the null below shows that the call writes
    // its result even when nothing is found.
    EXPECT_EQ(getMethod(&instance, shortName, other, 0, &method), nullptr); // optional: null
    EXPECT_EQ(method, nullptr);
    EXPECT_EQ(getMethod(&instance, shortName, other, 1, &method), nullptr); // required: null too
    EXPECT_EQ(method, nullptr);
    // The address of method was not registered as an instance. That is an error even for an
    // optional method, and the caller has to release the error it gets.
    FybError invalid = getMethod(&method, shortName, procName, 0, &method);
    EXPECT_STREQ(message(invalid), "invalid container");
    release(invalid);
    for (FybStringAtom a : {shortName, procName, other})
        delAtom(a);
}

} // namespace
