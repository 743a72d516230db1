// Routines the policy commands share: web addresses, host texts narrowed to 8 bits, the
// plug-in's string table by index, and the online policy service's address.
#pragma once
#include "CHxText.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace secpolicy {

enum URLScheme : int32_t { kSchemeHttp = 1, kSchemeHttps = 2, kSchemeFtp = 3, kSchemeFile = 4 };

// scheme://user:password@host:port/path?query#fragment, parts left out when empty (or 0 for
// the port); empty without a host.
std::string BuildURL(int32_t scheme, const CHxText* host, int32_t port, const CHxText* path,
                     const CHxText* user, const CHxText* password, const CHxText* query,
                     const CHxText* fragment);
// The text in Latin-1 when every character fits, else its UTF-8 percent-encoded; the caller
// frees the result with delete[].
char* HostTextToNarrow(const CHxText& text);
// 0 done, 1 malformed UTF-8, 2 buffer too small (size then holds the length needed).
int32_t Utf8ToLatin1(const unsigned char* bytes, size_t length, unsigned char* buffer,
                     size_t* size);
// The text of string number index into buffer (length bytes): UTF-16BE texts whole units with
// a double zero, others 8-bit with a zero in the last byte; nothing for an index past the
// table.
void GetResourceStringByIndex(uint32_t index, char* buffer, size_t length);
// The copy step of GetResourceStringByIndex over the text's bytes.
void CopyResourceText(const char* text, size_t textLength, char* buffer, size_t length);
void AppendNumberToText(CHxText& text, int32_t number);
// The text with every "&" doubled, so that a menu or dialog shows it literally.
std::string DoubleAmpersands(const std::string& text);
// The text's UTF-8 bytes ("" for none), and a text of UTF-8 bytes.
std::string Utf8Of(const CHxText& text);
CHxText TextOfUtf8(const std::string& utf8);

// The online policy service: its host (a setting), its address, whether it is offered.
extern const char* const kOnlineServiceHost;
CHxText MakeOnlineServiceURL();
// "Rmx:ServerURL" of the rights-management settings; empty when none is configured.
CHxText GetRmxServerURL();
bool GetRmxAllowConnectViaHTTP();
// "HostedServices:ProtectPDF:ShowMeets" of "FeatureLockdown", default true.
bool IsProtectPDFShown();
// The interface language is one of the rights-management client's.
bool IsSupportedRmxLocale();

} // namespace secpolicy
