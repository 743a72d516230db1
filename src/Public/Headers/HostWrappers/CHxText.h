// CHxText: the plug-in's handle for one host text.  It owns the text (Adopt, or one it made)
// or borrows it (Borrow: never freed here; a setter that makes a new text owns only that),
// converts it to and from bytes in the encodings below, loads string resources, compares,
// appends, replaces "%NAME%" tokens, trims, tokenises comma-separated lists and extracts
// delimited parts.  Every host call runs in a host exception frame; a host error becomes
// asraise_error with the source "CHxText".
//
// Encodings are named by TextEncoding (TextConversion.h); the host encoding beside Host is a
// TarvHostEncoding value.  Lengths are byte counts without terminators.
#pragma once
#include <TarvBase.h>
#include <TarvQelHFT.h>
#include <TarvTextHFT.h>
#include "TextConversion.h"

#include <cstdint>

class CHxText {
public:
    static constexpr int32_t kDefault = INT32_MIN; // Host: the viewer's encoding

    CHxText();                                    // a new empty text
    explicit CHxText(TarvText text);              // a copy of text; null: no text
    CHxText(const CHxText& other);                // a copy of the other's text, or none
    CHxText(const CHxText& a, TarvText b);        // a copy of a with b appended
    CHxText(const char* bytes, TextEncoding encoding); // zero-terminated bytes
    CHxText(const void* bytes, int32_t length, TextEncoding encoding, int32_t host = kDefault);
    explicit CHxText(uint16_t resource); // a string of the plug-in's string table
    explicit CHxText(int32_t number);    // its decimal text
    explicit CHxText(uint32_t number);   // its decimal text
    CHxText(const uint16_t* units, int32_t byteLength, int16_t format);
    // An object-layer value as text: a string or a stream's content, or a name, read in
    // encoding (PDFText, Latin1, Ascii or Platform); an empty text for any other value.
    CHxText(TarvQelObj value, TextEncoding encoding);
    ~CHxText();

    // A handle that takes text over and frees it; null: no text.
    static CHxText Adopt(TarvText text) noexcept { return CHxText(Held{}, text, true); }
    // A handle on a text that stays its owner's; it never frees text.
    static CHxText Borrow(TarvText text) noexcept { return CHxText(Held{}, text, false); }
    // The held text, now the caller's, leaving the handle without text; a borrowed one is
    // copied first, so that the caller always owns what it gets.
    TarvText Handover();
    bool Owns() const { return text_ && owned_; }
    // Destroys an owned text (after wiping it when finish is set), lets a borrowed one go, and
    // frees the byte cache.
    void Release(bool finish);

    CHxText& operator=(TarvText text); // a copy of text; null: no text
    CHxText& operator=(const CHxText& other);

    void EnsureText();
    void MakeEmpty();
    // Wipes the characters and cached forms of the text (a secret); the text stays, empty.
    void Wipe();
    bool IsEmpty() const;
    TarvText Text() const { return text_; }

    // Writing.
    void SetString(const char* bytes, TextEncoding encoding, int32_t host = kDefault);
    void SetBytes(const void* bytes, int32_t length, TextEncoding encoding,
                  int32_t host = kDefault);
    void SetUnicode(const uint16_t* units, int32_t byteLength, int16_t format);
    void SetUnsigned(uint32_t number);
    void LoadString(uint16_t resource);
    CHxText& Append(TarvText text);
    CHxText& Append(const char* pdfText);
    CHxText& Append(uint16_t resource);
    void AppendInt(int32_t number, int radix);
    void ReplaceToken(const char* token, const CHxText& value);
    // CR, LF, CR LF and LF CR each become one CR.
    void NormalizeLineEnds();
    // Removes blanks at both ends, or every blank with all; a text of blanks only leaves the
    // wrapper without text.
    void Trim(bool all);

    // Reading.  GetBytes gives a new copy the caller frees (TarvSupport entry 3); GetBytesRef
    // gives bytes that belong to the text (or to this wrapper, in PDFText, Utf8 and Utf16BE,
    // until the next call); Utf16BEMarked is
    // GetBytes only.
    char* GetBytes(int32_t* length, TextEncoding encoding, int32_t host = kDefault) const;
    const char* GetBytesRef(int32_t* length, TextEncoding encoding, int32_t host = kDefault) const;
    int32_t ByteLength(TextEncoding encoding, int32_t host = kDefault) const;
    int32_t Compare(const CHxText& other) const;
    int32_t CompareExact(const CHxText& other) const;
    int32_t ToInt() const;
    int32_t GetUnitCount() const;
    TarvAtom ToAtom() const;
    // The next item of a comma-separated list from the byte offset position.
    bool NextToken(int32_t& position, CHxText& out) const;
    // The part between open and close from the byte offset start; answers the offset after
    // close, or the text's length when close is empty or missing, or 0 when nothing is found.
    int32_t ExtractBetween(int32_t start, const CHxText& open, const CHxText& close,
                           CHxText& out) const;

private:
    struct Held {};
    CHxText(Held, TarvText text, bool owned) noexcept : text_(text), owned_(owned || !text) {}
    const uint16_t* Units(int32_t* byteLength) const;
    // Lets the held text go without a frame of its own: destroyed when owned.
    void DropHeld();

    TarvText text_ = nullptr;
    bool owned_ = true;             // whether text_ is destroyed by this handle
    mutable void* cache_ = nullptr; // the bytes of GetBytesRef in PDFText, Utf8 and Utf16BE
};

// Writes number in decimal ("%ld") into buffer, at most kFormatLongBytes with the terminator.
inline constexpr int kFormatLongBytes = 34;
char* FormatLong(char* buffer, int32_t number);
