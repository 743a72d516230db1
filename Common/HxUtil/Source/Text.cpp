/*
 * Wraps a host text in a reference-counted value that CText copies can share, and offers
 * conversions and comparisons over the IConstText interface. Append changes the text only after
 * Unshare has given the object a value of its own. The free functions reach the host text through
 * GetText, and ToBytes is the base for ToBytesZ, ToString and FoldKey.
 */
#include "HxUtil/Text.h"

#include "HxUtil/Logger.h"

#include "Jq_TextImpl.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace HxUtil {

CText::CTextValue::~CTextValue() {
    try {
        Jq_TextDestroy(text);
    } catch (...) {
        // A destructor cannot report the host's failure; the text is gone either way.
        LogAbsorbed("Text", __LINE__, "Destroying a host text failed.");
    }
}

// Owns text from the moment of the call: if the value cannot be allocated, the text is destroyed
// before the exception goes on. Constructors can therefore pass a fresh handle straight in. The
// value comes back with one reference for the caller.
CText::CTextValue* CText::NewValue(TarvText text) {
    CTextValue* value;
    try {
        value = new CTextValue(text);
    } catch (...) {
        Jq_TextDestroy(text);
        throw;
    }
    value->AddRef();
    return value;
}

void CText::Drop(CTextValue* value) noexcept {
    if (value && value->Release() <= 0) delete value;
}

CText::CText(CTextValue* value) noexcept : value_(value) {}

CText::CText() : value_(NewValue(Jq_TextNew())) {}

CText::CText(const IConstMem& bytes, uint32_t format)
    : value_(NewValue(Jq_TextFromBytes(bytes.Data(), bytes.Size(), format))) {}

// Without duplicate the object takes over the caller's handle and destroys it later; with it the
// caller keeps the original.
CText::CText(TarvText text, bool duplicate)
    : value_(NewValue(duplicate ? Jq_TextDup(text) : text)) {}

// A null pointer is passed on with length zero, as strlen must not see it.
CText::CText(const char* utf8)
    : value_(NewValue(Jq_TextFromBytes(utf8, utf8 ? static_cast<uint32_t>(std::strlen(utf8)) : 0,
                                       kJq_UTF8String))) {}

CText::CText(const STLBasicString& utf8)
    : value_(NewValue(
          Jq_TextFromBytes(utf8.data(), static_cast<uint32_t>(utf8.size()), kJq_UTF8String))) {}

CText::CText(int32_t number) : value_(nullptr) {
    // Ample for a 32-bit number: the longest, -2147483648, needs 11 characters and the closing
    // zero.
    char digits[34];
    int n = std::snprintf(digits, sizeof digits, "%d", number);
    value_ = NewValue(Jq_TextFromBytes(digits, static_cast<uint32_t>(n), kJq_IA5String));
}

CText::CText(const CText& other) : CBase(), IConstText(), value_(nullptr) {
    if (other.value_->IsShareable()) {
        value_ = other.value_;
        value_->AddRef();
    } else {
        value_ = NewValue(Jq_TextDup(other.value_->text));
    }
}

// A source that is really a CText goes through the copy constructor, which can share its value.
// The swap leaves null in the local copy, which Drop accepts.
CText::CText(const IConstText& other) : value_(nullptr) {
    if (auto* text = dynamic_cast<const CText*>(&other)) {
        CText copy(*text);
        std::swap(value_, copy.value_);
    } else {
        value_ = NewValue(Jq_TextDup(other.GetText()));
    }
}

CText::~CText() {
    Drop(value_);
}

// Self-assignment needs no test, since the copy is complete before the swap.
CText& CText::operator=(const CText& other) {
    CText copy(other);
    Swap(copy);
    return *this;
}

CText& CText::operator=(const IConstText& other) {
    CText copy(other);
    Swap(copy);
    return *this;
}

void CText::Clear() {
    CText empty;
    Swap(empty);
}

void CText::Swap(CText& other) noexcept {
    std::swap(value_, other.value_);
}

void CText::Unshare() {
    if (value_->RefCount() <= 1) return;
    // Made before the old value is dropped, so a failed duplication leaves the text unchanged.
    CTextValue* own = NewValue(Jq_TextDup(value_->text));
    Drop(value_);
    value_ = own;
}

CText& CText::Append(const IConstText& other) {
    // Taken before unsharing: a value shared with other stays alive in its other holders.
    TarvText source = other.GetText();
    Unshare();
    Jq_TextAppend(value_->text, source);
    return *this;
}

// Hands the host text to the caller, who then owns it, and leaves this object empty. The empty
// value is built first, so a failure cannot leave value_ without a text.
TarvText CText::Detach() {
    CTextValue* empty = NewValue(Jq_TextNew());
    TarvText out;
    try {
        if (value_->RefCount() <= 1) {
            out = value_->text;
            // Cleared so that dropping the value below does not destroy the text just handed out.
            value_->text = nullptr;
        } else {
            // Other holders still use the shared text, so the caller gets a duplicate.
            out = Jq_TextDup(value_->text);
        }
    } catch (...) {
        Drop(empty);
        throw;
    }
    Drop(value_);
    value_ = empty;
    return out;
}

CText operator+(const CText& a, const CText& b) {
    CText sum(a);
    sum.Append(b);
    return sum;
}

bool CanRepresent(const IConstText& text, uint32_t format) {
    return Jq_TextCanEncode(text.GetText(), format);
}

CMemBlob ToBytes(const IConstText& text, uint32_t format) {
    CMemBlob buffer(0, CMemBlob::kStep);
    Jq_TextToBytes(text.GetText(), buffer, format);
    return buffer;
}

void ToBytes(const IConstText& text, CMemBlob& buffer, uint32_t format) {
    Jq_TextToBytes(text.GetText(), buffer, format);
}

CMemBlob ToBytesZ(const IConstText& text, uint32_t format) {
    CMemBlob buffer = ToBytes(text, format);
    // Two zero bytes also end a text in a 16-bit encoding.
    buffer.Append('\0');
    buffer.Append('\0');
    return buffer;
}

STLBasicString ToString(const IConstText& text) {
    uint32_t format = CanRepresent(text, kJq_UTF8String) ? kJq_UTF8String : kJq_IA5String;
    CMemBlob bytes = ToBytes(text, format);
    return STLBasicString(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
}

bool EqualText(const IConstText& a, const IConstText& b) {
    return Jq_TextCompare(a.GetText(), b.GetText()) == 0;
}

bool LessText(const IConstText& a, const IConstText& b) {
    return Jq_TextCompare(a.GetText(), b.GetText()) < 0;
}

bool EqualHostText(const IConstText& a, TarvText b) {
    return EqualText(a, CConstText(b));
}

bool EqualCString(const IConstText& a, const char* utf8) {
    return EqualText(a, CText(utf8));
}

bool IsEmpty(const IConstText& text) {
    return Jq_TextIsEmpty(text.GetText());
}

// Builds a key in which letter case and spaces do not count: "Ab C" becomes "abc". Text that
// PrintableString cannot hold gives an empty key, just as a text of spaces alone does.
CMemBlob FoldKey(const IConstText& text) {
    CMemBlob key(0, CMemBlob::kStep);
    if (!CanRepresent(text, kJq_PrintableString)) return key;
    CMemBlob bytes = ToBytes(text, kJq_PrintableString);
    for (uint32_t i = 0; i < bytes.Size(); ++i) {
        uint8_t b = bytes.Data()[i];
        if (b != ' ') key.Append(static_cast<char>(std::tolower(b)));
    }
    return key;
}

CText FoldText(const IConstText& text) {
    CMemBlob key = FoldKey(text);
    // An empty key would lose the text, so the original is duplicated unchanged.
    if (key.Size() == 0) return CText(text.GetText(), true);
    return CText(key, kJq_PrintableString);
}

} // namespace HxUtil
