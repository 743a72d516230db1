// Numbered notifications taken away again (42), idle procedures (39, 40) run when the viewer
// is idle, the document-closing notification (59), copies of objects into another document,
// global commands with their names and the copy of one cabinet's entries into another.
#include "PdfTestSupport.h"

#include "core/Host.h"
#include "prefs/Notifications.h"
#include "text/HostTexts.h"

#include <TarvCabHFT.h>
#include <TarvCommands.h>
#include <TarvCoreHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvPrefsHFT.h>
#include <TarvQelHFT.h>
#include <gtest/gtest.h>

#include <vector>

using namespace tarv::testing::pdf;

namespace {

std::vector<std::pair<int, void*>> gCalls;

void Noted(void* args, void* client) {
    gCalls.emplace_back(static_cast<int>(reinterpret_cast<intptr_t>(client)), args);
}
void Idled(void* client) {
    gCalls.emplace_back(static_cast<int>(reinterpret_cast<intptr_t>(client)), nullptr);
}

class IdleNotify : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        gCalls.clear();
    }
    TarvCallback Callback(TarvProc p) {
        return Entry<TarvCore::AllocateCallbackProc>("Core", TarvCore::kAllocateCallback)(0, p);
    }
    static void* Client(int n) { return reinterpret_cast<void*>(static_cast<intptr_t>(n)); }
};

TEST_F(IdleNotify, RegistrationsComeAndGo) {
    TarvCallback note = Callback(reinterpret_cast<TarvProc>(&Noted));
    TarvCallback idle = Callback(reinterpret_cast<TarvProc>(&Idled));
    Entry<TarvNotify::RegisterProc>("TarvView", TarvNotify::kRegister)(59, 0, note, Client(1));
    Entry<TarvNotify::RegisterProc>("TarvView", TarvNotify::kRegister)(59, 0, note, Client(2));
    Entry<TarvIdle::RegisterProc>("TarvView", TarvIdle::kRegister)(idle, Client(3), 60);
    EXPECT_EQ(tarv::host::notify::RunIdle(), 1u);

    // The last use of a PD document ends: 59 with the document.
    TarvPDDoc pd = Entry<TarvPDModel::NewDocProc>("PDModel", TarvPDModel::kNewDoc)();
    Entry<TarvPDModel::CloseProc>("PDModel", TarvPDModel::kClose)(pd);
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gCalls[1], std::make_pair(1, static_cast<void*>(pd)));
    EXPECT_EQ(gCalls[2].first, 2);

    // Only the registration with the same number, procedure and client goes.
    Entry<TarvNotify::UnregisterProc>("TarvView", TarvNotify::kUnregister)(59, note, Client(1));
    Entry<TarvNotify::UnregisterProc>("TarvView", TarvNotify::kUnregister)(56, note, Client(2));
    EXPECT_EQ(tarv::host::notify::Handlers(59), 1u);
    Entry<TarvIdle::UnregisterProc>("TarvView", TarvIdle::kUnregister)(idle, Client(3));
    EXPECT_EQ(tarv::host::notify::IdleProcs(), 0u);
    EXPECT_EQ(tarv::host::notify::RunIdle(), 0u);
}

TEST_F(IdleNotify, ObjectsCopyIntoAnotherDocument) {
    TarvQelDoc a = Entry<TarvQel::NewDocProc>("Qel", TarvQel::kNewDoc)(0), b = Entry<TarvQel::NewDocProc>("Qel", TarvQel::kNewDoc)(0);
    TarvQelObj dict = Entry<TarvQel::NewDictProc>("Qel", TarvQel::kNewDict)(a, 1, 1);
    Entry<TarvQel::DictPutProc>("Qel", TarvQel::kDictPut)(dict, Atom("K"), Entry<TarvQel::NewIntegerProc>("Qel", TarvQel::kNewInteger)(a, 0, 4));
    TarvQelObj copy = Entry<TarvQel::CopyProc>("Qel", TarvQel::kCopy)(dict, b, 1);
    Entry<TarvQel::CloseDocProc>("Qel", TarvQel::kCloseDoc)(a);
    EXPECT_EQ(Entry<TarvQel::GetDocProc>("Qel", TarvQel::kGetDoc)(copy), b);
    EXPECT_EQ(Entry<TarvQel::GetIntProc>("Qel", TarvQel::kGetInt)(Entry<TarvQel::DictGetProc>("Qel", TarvQel::kDictGet)(copy, Atom("K"))), 4);
    Entry<TarvQel::CloseDocProc>("Qel", TarvQel::kCloseDoc)(b);
}

TEST_F(IdleNotify, GlobalCommandsAndCabinetEntries) {
    static TarvCommandHandlerRec record{sizeof(TarvCommandHandlerRec)};
    const TarvAtom type = Atom("T7Type");
    ASSERT_TRUE(Entry<TarvCommands::RegisterTypeProc>("TarvViewUserInterface", TarvCommands::kRegisterType)(type, &record));
    EXPECT_EQ(Entry<TarvCommands::FindGlobalProc>("TarvViewUserInterface", TarvCommands::kFindGlobal)(type), nullptr);
    TarvCommand one = Entry<TarvCommands::NewProc>("TarvViewUserInterface", TarvCommands::kNew)(type);
    Entry<TarvCommands::RegisterGlobalProc>("TarvViewUserInterface", TarvCommands::kRegisterGlobal)(one);
    EXPECT_EQ(Entry<TarvCommands::FindGlobalProc>("TarvViewUserInterface", TarvCommands::kFindGlobal)(type), one);
    TarvText name = tarv::host::text::NewText();
    Entry<TarvCommands::GetNameProc>("TarvViewUserInterface", TarvCommands::kGetName)(one, name);
    EXPECT_EQ(tarv::host::text::Units(name), u"T7Type") << "a command goes by its type's name";
    tarv::host::text::DestroyText(name);
    Entry<TarvCommands::DestroyProc>("TarvViewUserInterface", TarvCommands::kDestroy)(one);
    EXPECT_EQ(Entry<TarvCommands::FindGlobalProc>("TarvViewUserInterface", TarvCommands::kFindGlobal)(type), nullptr);

    TarvCab from = Entry<TarvCabEntry::NewProc>("HxExtra", TarvCabEntry::kNew)();
    TarvCab to = Entry<TarvCabEntry::NewProc>("HxExtra", TarvCabEntry::kNew)();
    Entry<TarvCabEntry::PutIntProc>("HxExtra", TarvCabEntry::kPutInt)(from, "a", 1);
    Entry<TarvCabEntry::PutIntProc>("HxExtra", TarvCabEntry::kPutInt)(to, "a", 9);
    Entry<TarvCabEntry::PutIntProc>("HxExtra", TarvCabEntry::kPutInt)(to, "b", 2);
    Entry<TarvCabEntry::CopyEntriesProc>("HxExtra", TarvCabEntry::kCopyEntries)(from, to, 5);
    EXPECT_EQ(Entry<TarvCabEntry::GetIntProc>("HxExtra", TarvCabEntry::kGetInt)(to, "a", 0), 1);
    EXPECT_EQ(Entry<TarvCabEntry::GetIntProc>("HxExtra", TarvCabEntry::kGetInt)(to, "b", 0), 2);
    EXPECT_EQ(Entry<TarvCabEntry::GetIntProc>("HxExtra", TarvCabEntry::kGetInt)(from, "a", 0), 1);
    Entry<TarvCabEntry::DestroyProc>("HxExtra", TarvCabEntry::kDestroy)(from);
    Entry<TarvCabEntry::DestroyProc>("HxExtra", TarvCabEntry::kDestroy)(to);
}

} // namespace
