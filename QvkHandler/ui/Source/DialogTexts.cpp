#include "DialogTexts.h"

#include "CaughtFailure.h"
#include "ErrorReport.h"
#include "RtkUtils.h"
#include "StringTable.h"

#include <RizOreDialogs/FieldTexts.h>

#include <string>

namespace I = TarvRtkItemSuite;

namespace qvkui {

namespace {

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Utf8OfUnits(const uint16_t* units, int32_t n) {
    std::string out;
    ForEachCodePoint(units, n, [&](uint32_t c) { AppendUtf8(out, c); });
    return out;
}

} // namespace

CHxText Utf8Text(const std::string& s) {
    return CHxText(s.data(), static_cast<int32_t>(s.size()), TextEncoding::Utf8);
}

CHxText BundleText(const char* name) {
    const int32_t number = StringTableNumber(name);
    return number < 0 ? CHxText() : CHxText(static_cast<uint16_t>(number));
}

std::string Utf8Of(const CHxText& text) {
    if (!text.Text() || text.IsEmpty()) return "";
    int32_t n = 0;
    const char* units = text.GetBytesRef(&n, TextEncoding::Utf16);
    return units && n > 0 ? Utf8OfUnits(reinterpret_cast<const uint16_t*>(units), n / 2) : "";
}

std::string ItemUtf8(TarvRtkItem item) {
    const std::u16string units = GetRtkItemUnits(item);
    return Utf8OfUnits(reinterpret_cast<const uint16_t*>(units.data()),
                       static_cast<int32_t>(units.size()));
}

void ReadSecret(TarvRtkItem field, osutil::SecretBytes& out) {
    ReadSecretField(field, out);
}

WipedText::WipedText(const osutil::SecretBytes& secret)
    : text_(secret.data(), static_cast<int32_t>(secret.size()), TextEncoding::Utf8) {}

void EmptyField(TarvRtkItem field) {
    EmptySecretField(field);
}

void SetItemUtf8(TarvRtkItem item, const std::string& text) {
    if (item) SetRtkItemText(item, Utf8Text(text).Text());
}

bool ItemOn(TarvRtkItem item) {
    return item && SuiteEntry<I::GetBoolProc>(GetRtkItemSuite(), I::kGetBool)(item) != 0;
}

void SetItemOn(TarvRtkItem item, bool on) {
    if (item) SuiteEntry<I::SetBoolProc>(GetRtkItemSuite(), I::kSetBool)(item, on ? 1 : 0);
}

void ReportQuietly(int32_t line, const char* source) {
    try {
        CQvkError::Report(line, source);
    } catch (...) {
        LogCaughtFailure(source, __LINE__, "reporting an error");
    }
}

void FocusItem(TarvRtkItem item) {
    if (item) SuiteEntry<I::SetActiveProc>(GetRtkItemSuite(), I::kSetActive)(item, 1);
}

void SetItemTip(TarvRtkItem item, const char* name) {
    if (!item) return;
    const CHxText text = BundleText(name);
    int32_t n = 0;
    const char* bytes = text.Text() ? text.GetBytesRef(&n, TextEncoding::Utf16) : nullptr;
    std::u16string units;
    if (bytes) units.assign(reinterpret_cast<const char16_t*>(bytes), static_cast<size_t>(n) / 2);
    SuiteEntry<I::SetSecondaryTextProc>(GetRtkItemSuite(), I::kSetSecondaryText)(
        item, 0, reinterpret_cast<const uint16_t*>(units.c_str()));
}

} // namespace qvkui
