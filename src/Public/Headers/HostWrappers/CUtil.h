// CUtil: the plug-in's small shared services (the host's product name, the user's identity
// items, URL schemes and URL strings, random-seed material, display texts of credential
// stores and algorithms), with the free functions beside it: a null-safe string equality,
// string resources into a caller's buffer and the host's right-to-left switch.  Host calls run
// in host frames; a host raise becomes asraise_error with the source "CUtil".
#pragma once
#include "CHxText.h"

#include "HxCrypt/Algorithms/OID.h"
#include "HxUtil/MemBlob.h"

#include <cstdint>
#include <string>

class CUtil {
public:
    CUtil() = delete;

    // URL schemes of HasURLScheme.
    enum Scheme : int32_t { kHTTP = 1, kHTTPS = 2, kFTP = 3, kFile = 4 };

    // The host's configuration value "Product" (it belongs to the host); SimpleException
    // 0x10000009 when the host has none.
    static const char* GetProductName();

    // The user's identity item (the host's numbers; the plug-in uses 0 to 7) as a new text.
    static CHxText GetIdentity(int32_t item);
    // Writes the item, unless onlyIfEmpty is set and the item already has a value; answers
    // whether it wrote.
    static bool SetIdentity(int32_t item, const CHxText& value, bool onlyIfEmpty);

    // Whether the URL (null: none) begins with the scheme's name and "://", ASCII letters of
    // the prefix without case; false for an unknown scheme.
    static bool HasURLScheme(TarvText url, int32_t scheme);
    static bool IsFileURL(TarvText url) { return HasURLScheme(url, kFile); }
    static bool IsHTTPSURL(TarvText url) { return HasURLScheme(url, kHTTPS); }

    // The text as an 8-bit URL string (HostTextToURLString); empty for a wrapper without text.
    static std::string TextToURLString(const CHxText& text);
    // The text of an 8-bit URL string (URLTexts.h); an empty string gives an empty text.
    static CHxText URLStringToText(const std::string& url);

    // The 16-byte MD5 digest of the salt and of momentary system state.
    static HxUtil::CMemBlob DigestSystemState(uint32_t salt);
    // CollectSystemRandomSeed's bytes, then DigestSystemState(salt).
    static HxUtil::CMemBlob MakeRandomSeed(uint32_t salt);

    // The display text of a credential store kind ("FILE", "PKCS11", ...); an unknown kind
    // name as it stands.
    static CHxText GetStoreKindText(const char* kind);
    // The display name of an algorithm; an unlisted one as its dotted decimal text.
    static CHxText GetAlgorithmName(const HxCrypt::COID& algorithm);
};

// Host strings (8-bit or UTF-16 with the FE FF marker): both null, or both given and equal by
// CompareHostStrings.
bool SafeStrEqual(const char* a, const char* b);

// Copies string resource `number` into buffer (at most length - 1 bytes and a terminator); an
// empty string when there is none.  Answers buffer; with length 0 nothing is written.
char* GetResourceString(uint16_t number, char* buffer, uint16_t length);

// String resource `number` converted to the viewer's language encoding, copied into buffer
// with a bound of length bytes including the terminator; null when the number names no
// resource or the copied string is empty.
char* LoadResourceStringIntoBuffer(uint16_t number, char* buffer, uint16_t length);

// A new zero-terminated 8-bit URL string in host memory (free with TarvSupport entry 3): the
// Latin-1 form of the text when every character is below U+0100, else its UTF-8 bytes with
// controls, blanks, " % < > \ ^ ` { } ~, 0x7F and every byte from 0x80 percent-escaped.
// Raises to the host (0x40000002 when it has no memory): call inside a host frame.
char* HostTextToURLString(TarvText text);

// Whether the host lays out its user interface from right to left; the first answer is kept.
// False, and nothing kept, while the tables it needs cannot be had.
bool IsRightToLeftUI();
// Forgets the kept answer (a plug-in that starts inside a new host).
void ForgetRightToLeftUI();
