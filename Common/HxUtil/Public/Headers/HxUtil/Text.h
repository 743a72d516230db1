// Text values: CText, a reference-counted, copy-on-write handle to one host text of the
// portable text layer, and the read-only interface IConstText that CText and the view
// CConstText implement.  Conversions to and from bytes name a text format: the ASN.1 tag of
// a string type (12 UTF8String, 19 PrintableString, 20 T61String, 22 IA5String,
// 26 VisibleString, 30 BMPString).
#pragma once
#include "HxUtil/Allocator.h"
#include "HxUtil/Base.h"
#include "HxUtil/MemBlob.h"
#include "HxUtil/RefCount.h"
#include "HxUtil/VirtualDestructor.h"

#include <Jq_HostHandles.h> // TarvText

#include <cstdint>

namespace HxUtil {

class IConstText : public VirtualDestructor {
public:
    // The host text (null for none); it stays owned by the implementer.
    virtual TarvText GetText() const = 0;

protected:
    IConstText() = default;
    IConstText(const IConstText&) = default;
    IConstText& operator=(const IConstText&) = default;
};

class CText : public CBase, public IConstText {
public:
    // The shared value: owns one host text.
    class CTextValue : public CBase, public CRefCount {
    public:
        explicit CTextValue(TarvText text) noexcept : text(text) {}
        ~CTextValue() override;
        CTextValue(const CTextValue&) = delete;
        CTextValue& operator=(const CTextValue&) = delete;

        TarvText text;
    };

    CText();                                        // a new empty text
    CText(const IConstMem& bytes, uint32_t format); // the bytes read in the format
    // With duplicate set, a copy of text; otherwise text itself, which the value then owns.
    CText(TarvText text, bool duplicate);
    CText(const char* utf8); // zero-terminated UTF-8
    CText(const STLBasicString& utf8);
    explicit CText(int32_t number); // its decimal digits
    CText(const CText& other);      // shares a shareable value
    CText(const IConstText& other);
    ~CText() override;

    CText& operator=(const CText& other);
    CText& operator=(const IConstText& other);

    TarvText GetText() const override { return value_->text; }

    void Clear();
    void Swap(CText& other) noexcept;
    // Appends the other's characters (this text is unshared first).
    CText& Append(const IConstText& other);
    // Hands the host text to the caller, who owns it; this text is left empty.
    TarvText Detach();

    // For tests and diagnostics: the holders of the value.
    int32_t ShareCount() const { return value_->RefCount(); }

private:
    explicit CText(CTextValue* value) noexcept;
    static CTextValue* NewValue(TarvText text);
    static void Drop(CTextValue* value) noexcept;
    void Unshare();

    CTextValue* value_;
};

// A view of a host text that it does not own.
class CConstText : public CBase, public IConstText {
public:
    explicit CConstText(TarvText text = nullptr) noexcept : text_(text) {}
    TarvText GetText() const override { return text_; }

private:
    TarvText text_;
};

CText operator+(const CText& a, const CText& b);

bool CanRepresent(const IConstText& text, uint32_t format);
CMemBlob ToBytes(const IConstText& text, uint32_t format);
void ToBytes(const IConstText& text, CMemBlob& buffer, uint32_t format);
// ToBytes followed by two zero bytes.
CMemBlob ToBytesZ(const IConstText& text, uint32_t format);
STLBasicString ToString(const IConstText& text);
bool EqualText(const IConstText& a, const IConstText& b);
bool LessText(const IConstText& a, const IConstText& b);
bool EqualHostText(const IConstText& a, TarvText b);
bool EqualCString(const IConstText& a, const char* utf8);
bool IsEmpty(const IConstText& text);
// Matching key: the PrintableString bytes without spaces, lower-cased; empty when the text
// has a character outside PrintableString.
CMemBlob FoldKey(const IConstText& text);
// The key as text, or a copy of the text when its key is empty.
CText FoldText(const IConstText& text);

} // namespace HxUtil
