#include "StartMeeting_miPI.h"

#include "AggHost.h"
#include "CCredStore.h"
#include "CHxText.h"
#include "CPrefsCab.h"
#include "HostedEnvelope.h"
#include "HostStrings.h"
#include "HostedServicesPrefs.h"
#include "ReportException.h"
#include "StartMeetingSteps.h"
#include "SubscriptionUpdate.h"

#include <HxUtil/Base.h>

#include <cstring>

namespace {

constexpr uint32_t kErrContextInit = 1990;
constexpr const char* kSource = "StartMeeting_miPI";

char* gSaved = nullptr;

template <class F, class... A> auto View(unsigned n, A... a) {
    return CAgg::host::Call<F>(gTarvViewUserInterfaceHFT, n, a...);
}
template <class F, class... A> auto Cab(unsigned n, A... a) {
    return CAgg::host::Call<F>(gHxExtraHFT, n, a...);
}

// The command's kept cabinets live in its data cabinet under a key.
TarvCab Data(TarvCommand command) {
    return View<TarvCommands::GetCabinetProc>(TarvCommands::kGetCabinet, command, int32_t{3});
}

// The property list: the command runs from a URL, also while a modal window is up, and never
// in batch sequences.
void PutProperties(TarvCab cab) {
    static const struct {
        const char* key;
        bool value;
    } props[] = {{"CanBatch", false},     {"CanShowDialog", false}, {"CanDescribeParams", false},
                 {"IsURLCommand", true},  {"FireWhenModal", true}};
    for (const auto& p : props)
        Cab<TarvCabEntry::PutBoolProc>(TarvCabEntry::kPutBool, cab, p.key, static_cast<uint16_t>(p.value));
}

bool InitStep() {
    return StartMeeting_Init();
}
bool UnloadStep() {
    return StartMeeting_Unload();
}

} // namespace

uint32_t& MeetingFlag() {
    static uint32_t flag = 0;
    return flag;
}
uint32_t& SecondFlag() {
    static uint32_t flag = 0;
    return flag;
}

void InstallStartMeeting() {
    SetStartMeetingSteps({&InitStep, &UnloadStep});
}

bool StartMeeting_Init() {
    try {
        // The administrator's address is read; it is used when a meeting starts.
        CPrefsCab lockDown("FeatureLockdown");
        if (TarvText url = lockDown.GetText(kLockdownMeetingURL))
            CHxText::Adopt(url).Release(false);
        MeetingFlag() = 0;
        SecondFlag() = 0;
        // Policies of the online policy service travel in the hosted envelope.
        InstallHostedEnvelopeRoute();
        // Its refusals for the subscription offer to update the subscription.
        InstallSubscriptionUpdate();
        // Nothing makes the meetings available here: the flags stay clear and no command is
        // registered.
        if (MeetingFlag()) RegisterMeetingCommandHandler();
        return true;
    } catch (...) {
        ReportException(kErrContextInit, __LINE__, kSource);
        return false;
    }
}

bool StartMeeting_ReleaseGlobals(uint32_t, uint32_t) {
    ReleaseCredStore();
    if (gSaved) HxUtil::HostFree(gSaved);
    gSaved = nullptr;
    return true;
}

bool StartMeeting_Unload() {
    try {
        RemoveSubscriptionUpdate();
        // No object is kept for either flag in this system: nothing to release for them.
        return StartMeeting_ReleaseGlobals(MeetingFlag(), SecondFlag());
    } catch (...) {
        ReportException(kErrContextInit, __LINE__, kSource);
        return false;
    }
}

const char* DupCString(const char* s) {
    if (gSaved) HxUtil::HostFree(gSaved);
    gSaved = DupHostString(s);
    return gSaved;
}

const char* SavedCString() {
    return gSaved;
}

TarvCommandHandlerRec& MeetingCommandHandler() {
    static TarvCommandHandlerRec record = [] {
        TarvCommandHandlerRec r{};
        r.size = sizeof(TarvCommandHandlerRec);
        r.typeAsked = reinterpret_cast<TarvProc>(&MeetingCommand_RegisterCommands);
        r.setParams = reinterpret_cast<TarvProc>(&MeetingCommand_SetParams);
        r.getParams = reinterpret_cast<TarvProc>(&MeetingCommand_GetParams);
        r.getProps = reinterpret_cast<TarvProc>(&MeetingCommand_GetProps);
        r.run = reinterpret_cast<TarvProc>(&MeetingCommand_Work);
        return r;
    }();
    return record;
}

void RegisterMeetingCommandHandler() {
    View<TarvCommands::RegisterTypeProc>(TarvCommands::kRegisterType, CAgg::host::AtomOf(kMeetingCommandName),
                                         &MeetingCommandHandler());
}

namespace {

// Asked with a command name atom: one global command of that name when it is the command's.
void RegisterCommandOnce(const char* commandName, TarvAtom asked) {
    const TarvAtom name = CAgg::host::AtomOf(commandName);
    if (asked != name) return;
    if (View<TarvCommands::FindGlobalProc>(TarvCommands::kFindGlobal, name)) return;
    TarvCommand command = View<TarvCommands::NewProc>(TarvCommands::kNew, name);
    if (command) View<TarvCommands::RegisterGlobalProc>(TarvCommands::kRegisterGlobal, command);
}

// The command's properties: the property list copied into the given cabinet.
void GetCommandProps(TarvCommand, TarvCab props) {
    TarvCab list = Cab<TarvCabEntry::NewProc>(TarvCabEntry::kNew);
    PutProperties(list);
    Cab<TarvCabEntry::CopyEntriesProc>(TarvCabEntry::kCopyEntries, list, props, int32_t{5});
    Cab<TarvCabEntry::DestroyProc>(TarvCabEntry::kDestroy, list);
}

} // namespace

extern "C" void MeetingCommand_RegisterCommands(TarvCommandHandlerRec*, TarvAtom handlerName) {
    RegisterCommandOnce(kMeetingCommandName, handlerName);
}

extern "C" void ProtectCommand_RegisterCommands(TarvCommandHandlerRec*, TarvAtom handlerName) {
    RegisterCommandOnce(kProtectCommandName, handlerName);
}

extern "C" void ProtectCommand_GetProps(TarvCommand command, TarvCab props) {
    GetCommandProps(command, props);
}

extern "C" void MeetingCommand_SetParams(TarvCommand command, TarvCab params) {
    TarvCab data = Data(command);
    TarvCab copy = params ? Cab<TarvCabEntry::CopyProc>(TarvCabEntry::kCopy, params) : nullptr;
    if (copy)
        Cab<TarvCabEntry::PutCabProc>(TarvCabEntry::kPutCab, data, "Params", copy);
    else
        Cab<TarvCabEntry::RemoveProc>(TarvCabEntry::kRemove, data, "Params");
    Cab<TarvCabEntry::RemoveProc>(TarvCabEntry::kRemove, data, "ParamsDesc");
}

extern "C" void MeetingCommand_GetParams(TarvCommand command, TarvCab params) {
    TarvCab data = Data(command);
    TarvCab kept = Cab<TarvCabEntry::GetCabProc>(TarvCabEntry::kGetCab, data, "Params");
    if (!kept) {
        Cab<TarvCabEntry::PutCabProc>(TarvCabEntry::kPutCab, data, "Params", Cab<TarvCabEntry::NewProc>(TarvCabEntry::kNew));
        kept = Cab<TarvCabEntry::GetCabProc>(TarvCabEntry::kGetCab, data, "Params");
    }
    Cab<TarvCabEntry::MakeEmptyProc>(TarvCabEntry::kMakeEmpty, params);
    Cab<TarvCabEntry::CopyEntriesProc>(TarvCabEntry::kCopyEntries, kept, params, int32_t{4});
}

extern "C" void MeetingCommand_GetProps(TarvCommand command, TarvCab props) {
    GetCommandProps(command, props);
}
