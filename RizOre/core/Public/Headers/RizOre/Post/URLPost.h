// URL post requests: a small form of named values sent to a web address, either directly as
// an HTTP POST ("application/x-www-form-urlencoded") through the host's internet table, or
// through the user's browser as a temporary page that posts itself.  The caller fills a
// URLPostRequest and calls WarnBeforeURLSubmit, which checks the address, sends and tells the
// user the outcome in one alert.
#pragma once
#include "CHxCab.h"
#include "CHxText.h"

#include <cstdint>
#include <map>
#include <string>

struct URLPostRequest {
    CHxText url;
    std::string packetID;             // "orvq_packetID" when not empty
    const CHxCab* formData = nullptr; // borrowed: "Contacts" -> "0" -> "Certs" -> "0", "1", ...
    std::map<std::string, std::string> fields; // sent after all others, by name
    int32_t warnPlainHTTP = 1;                 // ask before sending to a plain-http address
};

void InitURLPostRequest(URLPostRequest& request);
// Checks the address, delivers the form (through the browser when viaBrowser) and shows the
// outcome; nothing is thrown for a refused address, an offline host or a failed post.  A page
// that cannot be written raises the host's file error.  False when the address was refused
// (nothing was sent), true when the form went on to its delivery.
bool WarnBeforeURLSubmit(URLPostRequest& request, bool viaBrowser);
// The address may be used: https, or http once the user agreed (when warnPlainHTTP).
bool CheckPostURL(const URLPostRequest& request);
// The encoded fields: hidden inputs of a page, or a URL-encoded body.
std::string BuildFormData(const URLPostRequest& request, bool asHiddenInputs);
void AppendFormField(std::string& out, const std::string& name, const std::string& value,
                     bool asHiddenInput);
// The value from a host text as UTF-8; an empty text appends nothing.
void AppendFormFieldText(std::string& out, const std::string& name, const CHxText& value,
                         bool asHiddenInput);
// The direct POST; true when the server's final status was 200, 202 or 204.
bool PostFormData(const URLPostRequest& request);
// Writes the page that posts itself into a temporary "html" file and has the host open it in
// the user's browser; an address that is not http or https writes no page.
void OpenAutoPostPage(const URLPostRequest& request);
// A one-button alert the user can silence under key (a silenced one is not shown again).
void ShowAlertOKStringWithKey(int32_t messageID, const char* key, int32_t icon, uint16_t flags);

// The web reply of a data export: the data cabinet's certificates (and the packet identifier)
// posted directly to url, the outcome told to the user; false when the address was refused.
bool PostFDFRequest(const CHxText& url, const std::string& packetID, const CHxCab& data);
