// miEStr, the plug-in's text values, over the stand-in host's text services.
#include "HostFrame.h"
#include "HostTestRecords.h"
#include "Jq_MemImpl.h"
#include "TestHost.h"
#include "TextQelSupport.h"
#include "miEStr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using tarv::host::Host;

namespace {

// Takes text values through creation, conversion, comparison, editing and reading from host
// objects. A value is a byte buffer with a length and an encoding, and UTF-16 values begin with
// the bytes FE FF, which Wide writes for the expected results. New builds a value from raw bytes
// and Value destroys it at the end of its scope, while Bytes reads one back and checks its ending.
// TearDown finds whatever a test has left allocated in the host.
struct Destroy {
    void operator()(miEStr* v) const { miEStrDestroy(&v); }
};
using Value = std::unique_ptr<miEStr, Destroy>;

Value New(const std::string& bytes, int32_t encoding) {
    Value v(miEStrNew(nullptr, kEStrPDFDoc));
    // The length is passed along because UTF-16 bytes contain zeros, where a C string would end.
    miEStrSetBytes(v.get(), bytes.data(), encoding, static_cast<int32_t>(bytes.size()));
    // For these two the encoding found while setting the bytes stands. Any other code is written
    // into the field as asked, the raw UTF-16 code included.
    if (encoding != kEStrUTF16 && encoding != kEStrAuto) v->encoding = encoding;
    return v;
}

// The value's bytes, with the check that two zero bytes follow them.
std::string Bytes(const miEStr* v) {
    // Both zeros lie beyond length, so the buffer must be at least two bytes larger than the text.
    // They end it whether a character takes one byte or two.
    EXPECT_EQ(v->buffer[v->length], 0);
    EXPECT_EQ(v->buffer[v->length + 1], 0);
    return std::string(v->buffer, static_cast<size_t>(v->length));
}

std::string Wide(const std::u16string& s) {
    std::string out = "\xFE\xFF";
    // The high byte goes first. A character outside the BMP is already two units in the string, so
    // it needs no case of its own.
    for (char16_t u : s) {
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u & 0xFF);
    }
    return out;
}

class TextEStr : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
    void TearDown() override {
        // The locals of the test body are gone by now, so a block still live was leaked.
        EXPECT_EQ(Host::Get().LiveBlocks(), 0u);
        EXPECT_EQ(tarv::host::text::LiveTexts(), 0u);
        EXPECT_EQ(Host::Get().FrameDepth(), 0u);
    }
};

TEST_F(TextEStr, NewValuesAndTheLanguageEscape) {
    Value empty(miEStrNew(nullptr, kEStrUTF16));
    EXPECT_EQ(Bytes(empty.get()), "\xFE\xFF");
    // The mark counts in the length, so an empty UTF-16 value has length 2, and a length of 0 is
    // no test for emptiness.
    EXPECT_EQ(empty->length, 2);
    EXPECT_TRUE(miEStrIsEmpty(empty.get()));
    Value abc(miEStrNew("abc", kEStrAuto));
    EXPECT_EQ(abc->encoding, kEStrPDFDoc);
    Value plain(miEStrNew("abc", kEStrUTF16));
    // Asking for UTF-16 does not win over bytes that lack the mark.
    EXPECT_EQ(plain->encoding, kEStrPDFDoc);

    // The 14 bytes are the mark (2), an opening 1B unit (2), "enUS" in single bytes (4), a closing
    // 1B unit (2) and "hi" (4). The escape leaves the text and its letters are packed in pairs,
    // the first in the high byte. The literal is split after \x1B because the "e" would be read as
    // another hex digit.
    std::string escaped = std::string("\xFE\xFF\0\x1B"
                                      "enUS\0\x1B\0h\0i",
                                      14);
    Value tagged = New(escaped, kEStrUTF16);
    EXPECT_EQ(tagged->encoding, kEStrUTF16);
    EXPECT_EQ(tagged->language, ('e' << 8) | 'n');
    EXPECT_EQ(tagged->country, ('U' << 8) | 'S');
    EXPECT_EQ(Bytes(tagged.get()), Wide(u"hi"));
    Value language = New(std::string("\xFE\xFF\0\x1B"
                                     "fr\0\x1B\0x",
                                     10),
                         kEStrUTF16);
    EXPECT_EQ(language->language, ('f' << 8) | 'r');
    EXPECT_EQ(language->country, 0);
    EXPECT_EQ(Bytes(language.get()), Wide(u"x"));
    // An escape unit without a closing one is dropped by itself, and the text after it stays.
    Value lone = New(std::string("\xFE\xFF\0\x1B\0y", 6), kEStrUTF16);
    EXPECT_EQ(Bytes(lone.get()), Wide(u"y"));
    // The raw encoding keeps the escape in the bytes and sets no language from it.
    Value raw = New(escaped, kEStrUTF16Raw);
    EXPECT_EQ(Bytes(raw.get()), escaped);
    EXPECT_EQ(raw->language, 0);
}

TEST_F(TextEStr, BufferGrowth) {
    // At a capacity of 64 a need of 31 still fits, while 32 moves it to 128, so the buffer is kept
    // at about twice the need. A buffer far too large shrinks, as 1024 does to 64 for a need of
    // 10, yet 128 is kept for the same need.
    struct Case {
        int32_t capacity, need, expected;
    } cases[] = {{0, 10, 64},    {64, 100, 256}, {1024, 10, 64},
                 {128, 10, 128}, {64, 31, 64},   {64, 32, 128}};
    for (const auto& c : cases) {
        // A value whose buffer has the capacity of the case.
        Value v(miEStrNew(nullptr, kEStrPDFDoc));
        Jq_MemFree(v->buffer);
        // Taken from the plug-in's own allocator, since the value frees this buffer later. A
        // capacity of 0 means no buffer at all, which the reserve must cope with.
        v->buffer = c.capacity
                        ? static_cast<char*>(Jq_MemCalloc(1, static_cast<uint32_t>(c.capacity)))
                        : nullptr;
        v->capacity = c.capacity;
        miEStrReserve(v.get(), c.need);
        EXPECT_EQ(v->capacity, c.expected) << c.capacity << " " << c.need;
    }
    Value v(miEStrNew(nullptr, kEStrPDFDoc));
    try {
        miEStrReserve(v.get(), -1);
        FAIL();
    } catch (const asraise_error& e) {
        EXPECT_EQ(e.Code(), 0x40000003u);
    }
}

TEST_F(TextEStr, ConversionsThroughTheHost) {
    // A character PDFDocEncoding lacks becomes its bullet.
    Value mixed = New(Wide(u"a\u4e00b"), kEStrUTF16);
    miEStrSetEncoding(mixed.get(), kEStrPDFDoc);
    EXPECT_EQ(Bytes(mixed.get()), "a\x80"
                                  "b");
    // One bullet for a character outside the BMP too.
    Value emoji = New(Wide(u"x\U0001F50Fy"), kEStrUTF16);
    miEStrSetEncoding(emoji.get(), kEStrPDFDoc);
    EXPECT_EQ(Bytes(emoji.get()), "x\x80y");

    struct Case {
        const char* name;
        std::u16string text;
        int32_t target;
        std::string bytes;
    } cases[] = {
        {"Latin-1", u"Ren\u00e9 \u20ac", kEStrPDFDoc, "Ren\xE9 \xA0"},
        {"Greek", u"\u03a9\u03bc\u03ad\u03b3\u03b1", 10, "\xD9\xEC\xDD\xE3\xE1"},
        {"Japanese", u"\u65e5\u672c", 4, "\x93\xFA\x96\x7B"},
        {"Roman", u"\u00e9\u2020", kEStrPlatform, "\x8E\xA0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Value v = New(Wide(c.text), kEStrUTF16);
        miEStrSetEncoding(v.get(), c.target);
        EXPECT_EQ(v->encoding, c.target);
        EXPECT_EQ(Bytes(v.get()), c.bytes);
        // The way back gives the same text because each target holds all the characters of its
        // row, so no bullet has replaced one.
        miEStrSetEncoding(v.get(), kEStrUTF16);
        EXPECT_EQ(Bytes(v.get()), Wide(c.text));
    }
    // The automatic target keeps UTF-16 unless PDFDocEncoding holds the text.
    Value greek = New(Wide(u"\u03a9"), kEStrUTF16), latin = New(Wide(u"caf\u00e9"), kEStrUTF16);
    miEStrSetEncoding(greek.get(), kEStrAuto);
    miEStrSetEncoding(latin.get(), kEStrAuto);
    EXPECT_EQ(greek->encoding, kEStrUTF16);
    EXPECT_EQ(latin->encoding, kEStrPDFDoc);
    EXPECT_EQ(Bytes(latin.get()), "caf\xE9");
    // U+FF9B is taken for the euro sign on the way to PDFDocEncoding.
    Value euro = New(Wide(u"\uff9b"), kEStrUTF16);
    miEStrSetEncoding(euro.get(), kEStrPDFDoc);
    EXPECT_EQ(Bytes(euro.get()), "\xA0");

    EXPECT_EQ(miEStrEncodingToHost(10), 6);
    // The two mappings are not inverses throughout: 25 goes to the host code -10, but -10 comes
    // back as 1.
    EXPECT_EQ(miEStrEncodingToHost(25), -10);
    EXPECT_EQ(miEStrHostToEncoding(152), 19);
    EXPECT_EQ(miEStrHostToEncoding(-10), 1);
    EXPECT_EQ(miEStrHostToEncoding(99), 0);
}

TEST_F(TextEStr, GuessingNeedsTheScriptInterface) {
    Value greek = New(Wide(u"\u03b1\u03b2"), kEStrUTF16);
    // The same text gives 0 here and 10 once the host grants the interface.
    EXPECT_EQ(miEStrGuessEncoding(greek.get()), 0);
    // Destroyed before the second boot, so that a value made under the first host is not freed
    // under the next.
    greek.reset();
    tarv::testing::BootHost(
        tarv::host::HostConfig::Default().Grant("TarvScriptInterface", 0x70000));
    greek = New(Wide(u"\u03b1\u03b2"), kEStrUTF16);
    EXPECT_EQ(miEStrGuessEncoding(greek.get()), 10);
    Value latin(miEStrNew("caf\xE9", kEStrPDFDoc));
    EXPECT_EQ(miEStrGuessEncoding(latin.get()), kEStrPDFDoc);
    // As a target, the guess converts to whatever encoding it picks, here 10 with one byte for
    // each letter.
    miEStrSetEncoding(greek.get(), kEStrGuess);
    EXPECT_EQ(greek->encoding, 10);
    EXPECT_EQ(Bytes(greek.get()), "\xE1\xE2");
}

TEST_F(TextEStr, CharactersCompareAndEdit) {
    Value pdf(miEStrNew("a\x80", kEStrPDFDoc));
    EXPECT_EQ(miEStrCharAt(pdf.get(), 0), 'a');
    // Characters come back as Unicode whatever the encoding: byte 80 is the bullet, U+2022, in
    // PDFDocEncoding. An index before the start or past the end gives 0.
    EXPECT_EQ(miEStrCharAt(pdf.get(), 1), 0x2022);
    EXPECT_EQ(miEStrCharAt(pdf.get(), 2), 0);
    EXPECT_EQ(miEStrCharAt(pdf.get(), -1), 0);
    Value wide = New(Wide(u"a\u2022"), kEStrUTF16);
    // The index counts characters and skips the mark, so 1 is the second character here as in the
    // PDFDoc value.
    EXPECT_EQ(miEStrCharAt(wide.get(), 1), 0x2022);
    EXPECT_EQ(miEStrCharAt(wide.get(), 2), 0);
    // The comparison goes by characters, so the same text in two encodings is equal although the
    // bytes differ.
    EXPECT_EQ(miEStrCompare(pdf.get(), wide.get()), 0);
    Value b(miEStrNew("b", kEStrPDFDoc));
    EXPECT_EQ(miEStrCompare(pdf.get(), b.get()), -1);
    EXPECT_EQ(miEStrCompare(b.get(), wide.get()), 1);

    Value msg(miEStrNew("%NAME% signed as %NAME%", kEStrPDFDoc));
    Value pattern(miEStrNew("%NAME%", kEStrPDFDoc));
    Value name = New(Wide(u"Zo\u00eb"), kEStrUTF16);
    // The name is UTF-16 and the message PDFDoc. PDFDocEncoding has the letter as EB, so the
    // message stays at one byte per character. The next replacement runs the other way, with a
    // narrow pattern in wide text.
    miEStrReplaceAll(msg.get(), pattern.get(), name.get());
    EXPECT_EQ(Bytes(msg.get()), "Zo\xEB signed as Zo\xEB");
    Value wideMsg = New(Wide(u"x%N%y%N%"), kEStrUTF16);
    Value n(miEStrNew("%N%", kEStrPDFDoc)), with(miEStrNew("-", kEStrPDFDoc));
    miEStrReplaceAll(wideMsg.get(), n.get(), with.get());
    EXPECT_EQ(Bytes(wideMsg.get()), Wide(u"x-y-"));

    Value t(miEStrNew("b", kEStrPDFDoc));
    miEStrPrepend(t.get(), "a");
    miEStrAppendChar(t.get(), 'c');
    miEStrAppendHostString(t.get(), "d");
    Value tail = New(Wide(u"\u00e9"), kEStrUTF16);
    // The null ends the list of values and is cast so that it is passed as a pointer.
    miEStrConcat(t.get(), tail.get(), b.get(), static_cast<const miEStr*>(nullptr));
    EXPECT_EQ(Bytes(t.get()), "abcd\xE9"
                              "b");
    // Formatting replaces the whole value, so nothing of the text built above remains.
    miEStrFormat(t.get(), "%s-%d", "n", 42);
    EXPECT_EQ(Bytes(t.get()), "n-42");
    const std::string longer(5000, 'x');
    miEStrFormat(t.get(), "%s", longer.c_str());
    // Formatted output stops at 4096 bytes: of the 5000 characters the last 904 are dropped,
    // without an error.
    EXPECT_EQ(Bytes(t.get()), longer.substr(0, 4096));
    Value w = New(Wide(u"b"), kEStrUTF16);
    // The mark makes this a UTF-16 string, which ends at a two-byte zero. The zero before "a" is
    // the high byte of that letter and ends nothing.
    miEStrPrepend(w.get(), "\xFE\xFF\0a\0\0");
    miEStrAppendChar(w.get(), 0x4E00);
    EXPECT_EQ(Bytes(w.get()), Wide(u"ab\u4e00"));

    Value clone(miEStrCloneAs(w.get(), kEStrPDFDoc));
    EXPECT_EQ(Bytes(clone.get()), "ab\x80");
    EXPECT_EQ(miEStrCloneAs(nullptr, 1), nullptr);
    miEStr* gone = miEStrClone(w.get());
    // Destroying takes the address of the pointer and sets it to null, so the caller is not left
    // with a dangling one.
    miEStrDestroy(&gone);
    EXPECT_EQ(gone, nullptr);
}

TEST_F(TextEStr, HoldersAndHostTexts) {
    miEStrHolder h, other;
    miEStrHolderAppend(h, other);
    // Appending an empty holder to an empty one creates no value.
    EXPECT_EQ(h.value, nullptr);
    miEStrHolderAssign(other, "Hello");
    miEStrHolderAppend(h, other);
    EXPECT_EQ(Bytes(h.value), "Hello");
    miEStrHolderAssign(other, "\xFE\xFF\0 \x4E\x16\0\0");
    // PDFDocEncoding has no U+4E16, so the whole value turns to UTF-16, and the "!" appended later
    // is widened to match.
    miEStrHolderAppend(h, other);
    EXPECT_EQ(h.value->encoding, kEStrUTF16);
    EXPECT_EQ(Bytes(h.value), Wide(u"Hello \u4e16"));
    miEStrHolderAppendString(h, "!");
    EXPECT_EQ(Bytes(h.value), Wide(u"Hello \u4e16!"));

    TarvText text = HostEntry<TarvHxText::NewFromUnicodeLenProc>(
        gHxExtraHFT, TarvHxText::kNewFromUnicodeLen)("\xCE\xA9", TarvHxText::kFormUTF8, 2);
    Value fromText(miEStrNewFromHostText(text));
    // The host text goes before the value is read, so the value must hold its own copy of the
    // characters.
    HostEntry<TarvHxText::DestroyProc>(gHxExtraHFT, TarvHxText::kDestroy)(text);
    EXPECT_EQ(Bytes(fromText.get()), Wide(u"\u03a9"));
    // A null host text gives an empty value, not a null pointer.
    Value none(miEStrNewFromHostText(nullptr));
    EXPECT_EQ(none->encoding, kEStrPDFDoc);
    EXPECT_TRUE(miEStrIsEmpty(none.get()));
}

TEST_F(TextEStr, ObjectLayerValuesAsText) {
    TarvQelDoc doc = Qel<TarvQel::NewDocProc>(TarvQel::kNewDoc)(0);
    ASSERT_NE(doc, nullptr);
    std::string utf16 = Wide(u"\u03a9!");
    // Simple objects give their written form: 0x18000 is a fixed number with 16 fraction bits,
    // 98304 / 65536 = 1.5. A null object gives an empty text, and a dictionary or array gives a
    // fixed placeholder. String objects keep their bytes, and the mark decides their encoding; the
    // 6 bytes of utf16 are the mark and two characters.
    struct Case {
        TarvQelObj obj;
        std::string bytes;
        int32_t encoding;
    } cases[] = {
        {Qel<TarvQel::NewNullProc>(TarvQel::kNewNull)(), "", kEStrPDFDoc},
        {Qel<TarvQel::NewIntegerProc>(TarvQel::kNewInteger)(doc, 0, -42), "-42", kEStrPDFDoc},
        {Qel<TarvQel::NewFixedProc>(TarvQel::kNewFixed)(doc, 0, 0x18000), "1.5", kEStrPDFDoc},
        {Qel<TarvQel::NewBooleanProc>(TarvQel::kNewBoolean)(doc, 0, 1), "true", kEStrPDFDoc},
        {Qel<TarvQel::NewNameProc>(TarvQel::kNewName)(doc, 0, HostAtom("Sig")), "Sig", kEStrPDFDoc},
        {Qel<TarvQel::NewStringProc>(TarvQel::kNewString)(doc, 0, "caf\xE9", 4), "caf\xE9",
         kEStrPDFDoc},
        {Qel<TarvQel::NewStringProc>(TarvQel::kNewString)(doc, 0, utf16.data(), 6), utf16,
         kEStrUTF16},
        {Qel<TarvQel::NewDictProc>(TarvQel::kNewDict)(doc, 0, 1), "<<dict>>", kEStrPDFDoc},
        {Qel<TarvQel::NewArrayProc>(TarvQel::kNewArray)(doc, 0, 1), "[array]", kEStrPDFDoc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        Value v(miEStrNewFromQelObj(c.obj));
        EXPECT_EQ(Bytes(v.get()), c.bytes);
        EXPECT_EQ(v->encoding, c.encoding);
    }
    // A stream of UTF-16 text longer than one piece reads whole.
    std::u16string longText(700, u'\u0416');
    // 700 characters and the mark make 1402 bytes, and none may be lost or doubled where two
    // pieces meet.
    std::string content = Wide(longText);
    TarvQelObj stream = NewStreamObject(doc, content);
    Value v(miEStrNewFromQelObj(stream));
    EXPECT_EQ(v->encoding, kEStrUTF16);
    EXPECT_EQ(Bytes(v.get()), content);
    // Closed last, because the stream read above was made in this document.
    Qel<TarvQel::CloseDocProc>(TarvQel::kCloseDoc)(doc);
}

} // namespace
