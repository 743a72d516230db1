// Starting a meeting: the work of the URL command "PopulateMeetingLoginFields", the start of a
// meeting in the user's browser with the server's session, named links of the meeting server,
// and the desktop shortcut.
#pragma once
#include "CHxText.h"

#include <cstdint>
#include <string>

void RememberMeetingAccount(const char* url, const char* userName);
void StartMeeting();
void StartMeetingWithStoredAccount(const char* password);
bool LoginAndOpenMeeting(CHxText& url, CHxText& login, CHxText& password, bool simpleLogin, const char* target);
bool MeetingServer_Connect(const CHxText& login, const CHxText& password, const CHxText& url, std::string& session,
                           int32_t* code);
int32_t MeetingServer_LoginStep(const CHxText& url, const CHxText& login, const CHxText& password,
                                const std::string& serverBase, const std::string& meetingPath,
                                const std::string& accountId, std::string& session);
void OpenMeetingServerLink(const CHxText& url, const CHxText& login, const CHxText& password, const char* linkName,
                           const char* fallbackLinkName);
void WriteMeetingShortcut(const std::string& csValue);
// The shortcut's address (the help-redirect address of "hosted_startmeeting" and "&sci=").
std::string MeetingShortcutAddress(const std::string& csValue);
void WriteWeblocFile(const std::string& fileName, const std::string& address);
// Whether a run of the command is in progress.
bool MeetingCommandBusy();
