// Security handler records: registration with the signature layer, the record for the host's
// signature plug-in, the crypt and trust handlers, and unregistration.
#include "LifecycleSupport.h"

#include "CHxCab.h"
#include "CRizOreDirConnection.h"
#include "HandlerRecords.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "SecurityHandler.h"
#include "SubPluginsQvkHandler.h"

#include "HostTestViewer.h"

#include <TarvViewNotifyHFT.h>

#include <cstring>
#include <map>

using tarv::host::Host;
namespace sig = tarv::host::sig;
namespace view = tarv::host::view;

namespace {

// A handler whose boolean answers a test sets.
struct TestEngine {
    std::map<std::string, bool> answers;
    const char* uiName = "Test Handler";
    TarvAtom name = kTarvNullAtom;
};

extern "C" TarvBool32 TestBool(void* engine, const char* name, TarvBool32 def) {
    auto& a = static_cast<TestEngine*>(engine)->answers;
    auto it = a.find(name);
    return it == a.end() ? def : it->second;
}
extern "C" TarvAtom TestAtom(void* engine, const char* name) {
    return std::strcmp(name, "TelvorHandlerName") == 0 ? static_cast<TestEngine*>(engine)->name
                                                       : kTarvNullAtom;
}
extern "C" int32_t TestInt(void*, const char*, int32_t def) {
    return def;
}
extern "C" const char* TestText(void* engine, const char*, int32_t) {
    return static_cast<TestEngine*>(engine)->uiName;
}
extern "C" int32_t TestOp() {
    return 0;
}

class HandlerRecords : public lifecycle::PluginHost {
protected:
    TarvSecurityHandlerRec Make(TestEngine& e, const char* name) {
        e.name = Host::Get().Atom(name);
        TarvSecurityHandlerRec r{};
        r.size = sizeof r;
        r.engine = &e;
        auto cb = [](auto f) { return reinterpret_cast<TarvCallback>(f); };
        r.getBoolProperty = cb(&TestBool);
        r.getAtomProperty = cb(&TestAtom);
        r.getInt32Property = cb(&TestInt);
        r.getTextProperty = cb(&TestText);
        r.selectCredential = r.performOperation = r.isOperationAvailable = cb(&TestOp);
        return r;
    }
    static bool Register(TarvSecurityHandlerRec& r) { return RegisterSecurityHandler(1, &r) != 0; }
};

TEST_F(HandlerRecords, OnlySigningHandlersGetARecordAndOnlyTheFirstHasTheSeedSlots) {
    Host& h = Host::Get();
    TestEngine encryptOnly{{{"docEncrypt", true}}}, signer{{{"signVisible", true}}},
        second{{{"signInvisible", true}, {"docEncrypt", true}}};
    auto a = Make(encryptOnly, "A"), b = Make(signer, "B"), c = Make(second, "C");
    auto* marker = reinterpret_cast<TarvTelvorHandlerRec*>(&h); // offset 8 as it was
    a.telvor = marker;
    ASSERT_TRUE(Register(a));
    EXPECT_EQ(a.telvor, marker);
    a.telvor = nullptr;
    EXPECT_EQ(sig::CryptHandlers().size(), 1u);
    ASSERT_TRUE(Register(b));
    ASSERT_TRUE(Register(c));
    EXPECT_EQ(sig::CryptHandlers().size(), 1u); // once per process
    EXPECT_EQ(sig::TrustHandlers().size(), 1u);
    ASSERT_NE(b.telvor, nullptr);
    ASSERT_NE(c.telvor, nullptr);
    EXPECT_NE(b.telvor->exportSeedValue, nullptr);
    EXPECT_NE(b.telvor->importSeedValue, nullptr);
    EXPECT_EQ(c.telvor->exportSeedValue, nullptr);
    EXPECT_EQ(c.telvor->importSeedValue, nullptr);
    EXPECT_EQ(c.telvor->size, sizeof(TarvTelvorHandlerRec));
    EXPECT_EQ(c.telvor->signInvisible, 1);
    EXPECT_EQ(c.telvor->docEncrypt, 1);
    EXPECT_STREQ(h.AtomName(c.telvor->nameAtom), "C");
    EXPECT_EQ(c.telvor->aliasAtom, kTarvNullAtom);
    EXPECT_EQ(c.telvor->reserved44, nullptr);
    EXPECT_NE(c.telvor->validateDataSig, nullptr);
    EXPECT_EQ(RegisteredSecurityHandlers(), &c);
    EXPECT_EQ(c.next, &b);
    EXPECT_EQ(b.next, &a);
    EXPECT_EQ(view::NamedHandlers(kTarvLookingForHandlers), 2u);

    // Handed over on request; withdrawn and unlinked on unregistration.
    EXPECT_EQ(sig::LookForHandlers(), 2u);
    EXPECT_EQ(sig::Handlers().size(), 2u);
    EXPECT_TRUE(TelvorRecordHandedOver(b.telvor));
    UnregisterSecurityHandler(&b);
    EXPECT_EQ(b.telvor, nullptr);
    EXPECT_EQ(c.next, &a);
    EXPECT_EQ(sig::Handlers(), (std::vector<TarvTelvorHandlerRec*>{c.telvor}));
    EXPECT_EQ(sig::TrustHandlers().size(), 1u) << "the author trust stays while handlers do";
    // After the host's notification 1 the signature plug-in is no longer called.
    SetTelvorWithdrawalSuppressed(true);
    UnregisterSecurityHandler(&c);
    EXPECT_EQ(sig::Handlers().size(), 1u);
    UnregisterSecurityHandler(&a);
    EXPECT_EQ(RegisteredSecurityHandlers(), nullptr);
    EXPECT_TRUE(sig::TrustHandlers().empty()) << "withdrawn with the last handler";
    // The next handler brings it back.
    ASSERT_TRUE(Register(a));
    ASSERT_EQ(sig::TrustHandlers().size(), 1u);
    EXPECT_EQ(sig::TrustHandlers()[0].name, "ORVQ_DocAuthorBasedTrustHandler");
    UnregisterSecurityHandler(&a);
    EXPECT_TRUE(sig::TrustHandlers().empty());
}

TEST_F(HandlerRecords, IncompleteRecordsAndRecordsRegisteredTwiceAreRefused) {
    TestEngine e{{{"signVisible", true}}};
    auto r = Make(e, "R");
    r.getInt32Property = nullptr; // never called here, and still required
    EXPECT_FALSE(Register(r));
    r = Make(e, "R");
    r.engine = nullptr;
    EXPECT_FALSE(Register(r));
    EXPECT_FALSE(RegisterSecurityHandler(1, nullptr));
    r = Make(e, "R");
    ASSERT_TRUE(Register(r));
    TarvTelvorHandlerRec* first = r.telvor;
    EXPECT_FALSE(Register(r)); // it would become its own successor
    EXPECT_EQ(r.next, nullptr);
    EXPECT_EQ(r.telvor, first);
    HostTable telvor = gTelvorHFT;
    gTelvorHFT = HostTable{};
    auto other = Make(e, "O");
    EXPECT_FALSE(Register(other)); // no signature plug-in
    gTelvorHFT = telvor;
    UnregisterSecurityHandler(&r);
}

TEST_F(HandlerRecords, AFailedRegistrationLeavesNothingBehind) {
    Host& h = Host::Get();
    TestEngine e{{{"signVisible", true}}};
    auto r = Make(e, "R");
    size_t blocks = h.LiveBlocks(), callbacks = h.LiveCallbacks();
    h.FailEntry("TarvView", TarvViewNotify::kRegisterNamed, 0x40000006);
    EXPECT_FALSE(Register(r));
    EXPECT_EQ(RegisteredSecurityHandlers(), nullptr);
    EXPECT_EQ(r.telvor, nullptr);
    EXPECT_EQ(h.LiveBlocks(), blocks);
    EXPECT_EQ(h.LiveCallbacks(), callbacks);
    EXPECT_EQ(h.FrameDepth(), 0u);
    // The next record still gets the first record's seed slots.
    h.Find("TarvView")->State(TarvViewNotify::kRegisterNamed).failCode.reset();
    ASSERT_TRUE(Register(r));
    EXPECT_NE(r.telvor->exportSeedValue, nullptr);
    // Unregistered before the signature plug-in asked: the pending answer goes too.
    UnregisterSecurityHandler(&r);
    EXPECT_EQ(view::NamedHandlers(kTarvLookingForHandlers), 0u);
    EXPECT_EQ(h.LiveBlocks(), blocks);
}

TEST_F(HandlerRecords, CryptHandlerFailures) {
    Host& h = Host::Get();
    // A host error while registering it is swallowed; the registration answers true.
    h.FailEntry("PDModel", TarvCryptHandlers::kRegister, 0x40000007);
    TestEngine e{{{"docEncrypt", true}}};
    auto r = Make(e, "R");
    EXPECT_TRUE(Register(r));
    EXPECT_TRUE(HandlerFlags().cryptHandlerRegistered);
    EXPECT_TRUE(sig::CryptHandlers().empty());
    UnregisterSecurityHandler(&r);

    // Building the blocks: a host error frees all three and becomes asraise_error.
    size_t blocks = h.LiveBlocks(), callbacks = h.LiveCallbacks();
    h.FailEntry("Core", TarvCore::kAllocateCallback, 0x40000008);
    try {
        BuildRizOreCryptHandler();
        ADD_FAILURE() << "no error";
    } catch (const asraise_error& err) {
        EXPECT_EQ(err.Code(), 0x40000008u);
        EXPECT_STREQ(err.File(), "CRizOreCrypt");
        EXPECT_EQ(err.Line(), 1574);
    }
    EXPECT_EQ(h.LiveBlocks(), blocks);
    EXPECT_EQ(h.LiveCallbacks(), callbacks);
    h.Find("Core")->State(TarvCore::kAllocateCallback).failCode.reset();
    TarvCryptHandlerRec* main = BuildRizOreCryptHandler();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->size, sizeof(TarvCryptHandlerRec));
    EXPECT_EQ(main->ext1->size, sizeof(TarvCryptHandlerExt1));
    EXPECT_EQ(main->ext2->size, sizeof(TarvCryptHandlerExt2));
    EXPECT_NE(main->ext2->callbacks[1], nullptr);
    EXPECT_EQ(main->reserved68, nullptr);
}

TEST_F(HandlerRecords, TheDefaultHandlerAnswersFalseWhenItsRegistrationIsRefused) {
    Import();
    ASSERT_TRUE(QvkHandlerGlobal::Create());
    HostTable telvor = gTelvorHFT;
    gTelvorHFT = HostTable{}; // the signature layer refuses every record
    EXPECT_FALSE(RegisterQvkHandler());
    EXPECT_FALSE(HandlerFlags().defaultRegistered);
    EXPECT_EQ(QvkHandlerEngine(), nullptr);
    EXPECT_EQ(RegisteredSecurityHandlers(), nullptr);
    gTelvorHFT = telvor;
    ASSERT_TRUE(RegisterQvkHandler());
    EXPECT_FALSE(RegisterQvkHandler()); // once
    TarvSecurityHandlerRec& r = QvkHandlerRecord();
    EXPECT_EQ(r.size, sizeof(TarvSecurityHandlerRec));
    EXPECT_NE(r.directory[4], nullptr);
    EXPECT_EQ(r.checkBuild, nullptr);
    ASSERT_NE(r.telvor, nullptr);
    EXPECT_STREQ(Host::Get().AtomName(r.telvor->nameAtom), "Orvane.Qvkline");
}

TEST_F(HandlerRecords, TheDefaultHandlersDirectoryServicesOfferNoDirectory) {
    Import();
    ASSERT_TRUE(QvkHandlerGlobal::Create());
    ASSERT_TRUE(RegisterQvkHandler());
    TarvSecurityHandlerRec& r = QvkHandlerRecord();
    for (TarvCallback cb : r.directory)
        ASSERT_NE(cb, nullptr);
    CHxCab handlers, dirs;
    handlers.EnsureCab();
    dirs.EnsureCab();
    EXPECT_EQ(TarvCallbackProc<TarvHandlerListDirHandlersProc>(r.directory[0])(r.engine,
                                                                              handlers.Cab()),
              1);
    EXPECT_EQ(TarvCallbackProc<TarvHandlerListDirectoriesProc>(r.directory[1])(r.engine,
                                                                              dirs.Cab()),
              1);
    EXPECT_EQ(handlers.NumKeys(), 0);
    EXPECT_EQ(dirs.NumKeys(), 0);
    for (const char* id : {"Orvane.Nzb.Nzb", "Orvane.Qvkline", "Elsewhere"}) {
        CHxCab out;
        out.EnsureCab();
        const TarvAtom atom = HostAtom(id);
        EXPECT_EQ(TarvCallbackProc<TarvHandlerDirInfoProc>(r.directory[2])(r.engine, atom,
                                                                          out.Cab()),
                  0)
            << id;
        DirConnectionRecord* c = nullptr;
        EXPECT_EQ(TarvCallbackProc<TarvHandlerConnectProc>(r.directory[4])(r.engine, atom,
                                                                          out.Cab(), 0, &c),
                  0)
            << id;
        EXPECT_EQ(c, nullptr);
        EXPECT_EQ(out.NumKeys(), 0);
    }
    EXPECT_EQ(TarvCallbackProc<TarvHandlerSetDirInfoProc>(r.directory[3])(r.engine, dirs.Cab()),
              0);
    // Each callback asks the engine it is given for the provider: an engine with its own
    // provider gets that one's answers, an engine without one gets 0 even from the
    // enumerations, which the default engine's provider answers with 1.
    struct OwnProvider : CQvkHandlerBasicEngine {
        OwnProvider() : CQvkHandlerBasicEngine(1) {}
        CDirSvcsProvider* GetDirectoryServices() override {
            ++asked;
            return provider;
        }
        CDirSvcsProvider* provider = nullptr;
        int asked = 0;
    } engine;
    auto askAll = [&] {
        CHxCab entry;
        entry.EnsureCab();
        entry.PutAtom("dirStdEntryID", HostAtom("Orvane.Nzb.Nzb"));
        DirConnectionRecord* c = nullptr;
        return std::to_string(TarvCallbackProc<TarvHandlerListDirHandlersProc>(r.directory[0])(
                   &engine, handlers.Cab())) +
               std::to_string(TarvCallbackProc<TarvHandlerListDirectoriesProc>(r.directory[1])(
                   &engine, dirs.Cab())) +
               std::to_string(TarvCallbackProc<TarvHandlerDirInfoProc>(r.directory[2])(
                   &engine, HostAtom("Orvane.Nzb.Nzb"), entry.Cab())) +
               std::to_string(TarvCallbackProc<TarvHandlerSetDirInfoProc>(r.directory[3])(
                   &engine, entry.Cab())) +
               std::to_string(TarvCallbackProc<TarvHandlerConnectProc>(r.directory[4])(
                   &engine, HostAtom("Orvane.Nzb.Nzb"), entry.Cab(), 0, &c));
    };
    EXPECT_EQ(askAll(), "00000");
    EXPECT_EQ(engine.asked, 5);
    {
        CDirSvcsProvider own;
        engine.provider = &own;
        EXPECT_EQ(askAll(), "11000");
        EXPECT_EQ(engine.asked, 10);
    }
    EXPECT_EQ(handlers.NumKeys(), 0);
    EXPECT_EQ(dirs.NumKeys(), 0);
    CDirSvcsProvider* provider = QvkHandlerDirSvcs();
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->ErrorRecord().size, sizeof(HandlerExceptionRecord));
    EXPECT_TRUE(provider->Unregister(r));
    for (TarvCallback cb : r.directory)
        EXPECT_EQ(cb, nullptr);
    EXPECT_TRUE(provider->Unregister(r)); // twice is harmless
}

TEST_F(HandlerRecords, TheAddressBookRecordIsRegisteredOnce) {
    Import();
    ASSERT_TRUE(RegisterAddressBookHandler());
    EXPECT_FALSE(RegisterAddressBookHandler());
    TarvSecurityHandlerRec* r = AddressBookRecord();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r->engine), 0xDEADBEEFu);
    EXPECT_EQ(r->telvor, nullptr);
    EXPECT_NE(r->getReservedData, nullptr);
    EXPECT_EQ(r->validateSignature, nullptr);
    TearDownAddressBookHandler();
    EXPECT_EQ(AddressBookRecord(), nullptr);
    EXPECT_EQ(RegisteredSecurityHandlers(), nullptr);
    EXPECT_TRUE(RegisterAddressBookHandler());
}

int gConnectionsEnded = 0;
extern "C" void CountedEnd(DirConnectionRecord* record) {
    ++gConnectionsEnded;
    record->owner = nullptr;
}

TEST_F(HandlerRecords, TheLastCopyOfADirectoryConnectionEndsItOnce) {
    Import();
    gConnectionsEnded = 0;
    DirConnectionRecord record{};
    record.size = sizeof(DirConnectionRecord);
    record.owner = &record;
    record.destroy = reinterpret_cast<TarvCallback>(&CountedEnd);
    {
        CRizOreDirConnection first(&record);
        CRizOreDirConnection second(first), third;
        third = second;
        third = third; // itself: still held
        EXPECT_EQ(third.Record(), &record);
        {
            CRizOreDirConnection fourth = third;
        }
        first = CRizOreDirConnection();
        EXPECT_TRUE(first.IsEmpty());
        EXPECT_EQ(gConnectionsEnded, 0);
    }
    EXPECT_EQ(gConnectionsEnded, 1);
    EXPECT_EQ(record.owner, nullptr);
    delete CRizOreDirConnection::MakeShared(nullptr); // without a record: nothing to end
    EXPECT_EQ(gConnectionsEnded, 1);
}

} // namespace
