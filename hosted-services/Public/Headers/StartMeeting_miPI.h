// The hosted-meeting sub-plug-in: its start-up and unload steps, the saved text, and the
// handler of the URL command "PopulateMeetingLoginFields" (whose work is StartMeeting.h's).
#pragma once
#include <TarvBase.h>
#include <TarvCabHFT.h>
#include <TarvCommands.h>

#include <cstdint>

bool StartMeeting_Init();
bool StartMeeting_Unload();
bool StartMeeting_ReleaseGlobals(uint32_t meetingFlag, uint32_t secondFlag);
// Installs the two steps into the plug-in's start-up.
void InstallStartMeeting();

// The process-wide saved text (the e-mail address the secure envelope shows): a whole copy of
// a host string, replacing the earlier one.
const char* DupCString(const char* hostString);
const char* SavedCString();

// The meeting flag and the second flag: cleared at start-up, set by nothing in the system.
uint32_t& MeetingFlag();
uint32_t& SecondFlag();

constexpr const char* kMeetingCommandName = "PopulateMeetingLoginFields";
constexpr const char* kProtectCommandName = "PopulateProtectLoginFields";
TarvCommandHandlerRec& MeetingCommandHandler();
void RegisterMeetingCommandHandler();

// The handler's callbacks.
extern "C" void MeetingCommand_RegisterCommands(TarvCommandHandlerRec* record, TarvAtom handlerName);
extern "C" void MeetingCommand_SetParams(TarvCommand command, TarvCab params);
extern "C" void MeetingCommand_GetParams(TarvCommand command, TarvCab params);
extern "C" void MeetingCommand_GetProps(TarvCommand command, TarvCab props);
// The protect-login command's registration and properties callbacks (the rights-management
// handler registers the command and supplies its other callbacks).
extern "C" void ProtectCommand_RegisterCommands(TarvCommandHandlerRec* record, TarvAtom handlerName);
extern "C" void ProtectCommand_GetProps(TarvCommand command, TarvCab props);
extern "C" int32_t MeetingCommand_Work(TarvCommand command);
