// Requests to the hosted meeting service's XML interface: the meeting address cut into server
// base and meeting path, the acceptable-base check, form encoding, the POST through the host's
// network service, the login, generic and common-info requests, their error alerts, the
// locked-down meeting address, the browser and the help-topic addresses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Result codes: 0 success; see the request functions.
enum MeetingCode : int32_t {
    kMeetingOK = 0,
    kMeetingNoStatus = 1,   // login: no status; others: rejected address, no cookie, no connection
    kMeetingFailed = 2,     // the request failed
    kMeetingOldServer = 3,  // the server's version is 1 to 509
    kMeetingRefused = 4,    // login refused
    kMeetingExpired = 5,    // login refused: "account-expired"
    kMeetingNoLink = 6,     // common-info: the reply has no such link
};

// The text between the opening and closing markers found after the first marker; empty when
// any of them is missing.
std::string TextBetween(const std::string& reply, const char* first, const char* open, const char* close);
std::string UrlServerBase(const std::string& address);
std::string UrlPathPart(const std::string& address);
// "http://" or "https://", then at least one of letters, digits, "-" and "."; no "..".
bool IsAcceptableServerBase(const std::string& base);
bool SplitMeetingURL(const std::string& address, std::string& base, std::string& path);
// A secure host becomes "https://" and that host; else a host keeps the scheme it came with.
void PreferSecureHost(const std::string& host, const std::string& secureHost, std::string& base);
void AppendFormEncoded(std::string& out, const std::string& text);
std::string FormEncode(const char* text);

// POSTs body to address; the reply, cut to size - 1 bytes, zero-terminated, goes into buffer.
// True when it went through with statuses 200, 202 or 204.  *noConnection (may be null) tells
// whether it failed because the server could not be reached.
bool MeetingServer_Post(const std::string& address, const std::string& body, char* buffer, size_t size,
                        bool* noConnection = nullptr);
int32_t MeetingServer_Login(const std::string& meetingURL, const char* login, const char* password,
                            const std::string& serverBase, const std::string& meetingPath,
                            const char* accountId, bool externalAuth);
int32_t MeetingServer_Request(const std::string& meetingURL, const char* prefix, std::string& accountId,
                              std::string& cookie, std::string& serverBase, std::string& meetingPath,
                              std::string* link);
int32_t MeetingServer_CommonInfo(const std::string& meetingURL, const char* linkName, std::string& accountId,
                                 std::string& cookie, std::string& serverBase, std::string& meetingPath,
                                 std::string& linkURL, bool* loginRequired);
// Alerts for codes 1 to 4; nothing for others.
void ReportMeetingServerError(int32_t code);
// Shows a string of the plug-in's table in an error alert with one button.
void ShowWyAlertError(int32_t stringID);
void SyncLockedDownMeetingURL();
void OpenURLInBrowser(const char* address);
void MakeHelpTopicURL(std::string& out, const char* topic, const char* tail);
void OpenHelpTopic(const char* topic, const char* tail);
