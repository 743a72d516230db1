// The fields of a URL post request, in their order, as hidden inputs of a page or URL-encoded.
#include "PostInternal.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "Jq_MemImpl.h"
#include "Jq_TimeDate.h"

#include <HxUtil/Encoding.h>

#include <TarvDateHFT.h>
#include <TarvViewLanguageHFT.h>

#include <cstring>
#include <string>

namespace {

constexpr int32_t kRizOreVersion = 0x2001F;
constexpr int kMaxCertificates = 10;

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '*';
}

std::string Utf8(const CHxText& text) {
    if (!text.Text() || text.IsEmpty()) return {};
    int32_t n = 0;
    char* bytes = text.GetBytes(&n, TextEncoding::Utf8);
    std::string s(bytes ? bytes : "", bytes ? static_cast<size_t>(n) : 0);
    if (bytes) Jq_MemFree(bytes);
    return s;
}

std::string LanguageCode() {
    if (!gTarvViewHFT.hft) return {};
    char code[TarvViewLanguage::kLanguageCodeSize] = {};
    WithHostFrame(
        [&] {
            HostEntry<TarvViewLanguage::GetLanguageCodeProc>(
                gTarvViewHFT, TarvViewLanguage::kGetLanguageCode)(code);
        },
        [&](uint32_t) { code[0] = 0; });
    code[sizeof code - 1] = 0;
    return code;
}

std::string UtcNow() {
    CHxDate now;
    now.SetToCurrent();
    char* date = now.Format(TarvHxDate::kFormGeneralizedTime);
    std::string s = date ? date : "";
    if (date) Jq_MemFree(date);
    return s;
}

// The sub-cabinet under key, looked at in place (its cabinet keeps it); null when none.
TarvCab SubCab(const CHxCab& in, const char* key) {
    if (in.IsEmpty() || in.GetType(key) != kTarvCabCab) return nullptr;
    CHxCab sub = in.GetCab(key);
    const TarvCab held = sub.Cab();
    return held;
}

// orvq_chex0 ... for the first contact's certificates, at most ten, up to the first gap.
void AppendCertificates(std::string& out, const CHxCab* data, bool hidden) {
    if (!data) return;
    CHxCab contacts = CHxCab::Borrow(SubCab(*data, "Contacts"));
    if (contacts.IsEmpty()) return;
    CHxCab first = CHxCab::Borrow(SubCab(contacts, "0"));
    if (first.IsEmpty()) return;
    CHxCab certs = CHxCab::Borrow(SubCab(first, "Certs"));
    if (certs.IsEmpty()) return;
    for (int n = 0; n < kMaxCertificates; ++n) {
        const std::string key = std::to_string(n);
        if (!certs.HasKey(key.c_str())) break;
        HxUtil::CMemBlob hex = HxUtil::EncodeHex(certs.GetBinary(key.c_str()));
        // The digits end with a zero that is no part of the value.
        const auto* digits = reinterpret_cast<const char*>(hex.Data());
        AppendFormField(out, "orvq_chex" + key, std::string(digits, strnlen(digits, hex.Size())),
                        hidden);
    }
}

} // namespace

void InitURLPostRequest(URLPostRequest& request) {
    request = URLPostRequest{};
}

void AppendFormField(std::string& out, const std::string& name, const std::string& value,
                     bool asHiddenInput) {
    if (asHiddenInput) {
        out += "<INPUT TYPE=\"hidden\" NAME=\"" + PageText(name) + "\" VALUE=\"" + PageText(value) +
               "\">\n";
        return;
    }
    if (value.empty()) return;
    if (!out.empty()) out += '&';
    out += name;
    out += '=';
    static const char kDigits[] = "0123456789ABCDEF";
    for (unsigned char c : value) {
        if (Unreserved(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        }
    }
}

void AppendFormFieldText(std::string& out, const std::string& name, const CHxText& value,
                         bool asHiddenInput) {
    const std::string utf8 = Utf8(value);
    if (!utf8.empty()) AppendFormField(out, name, utf8, asHiddenInput);
}

std::string BuildFormData(const URLPostRequest& request, bool hidden) {
    std::string out;
    if (!request.packetID.empty()) AppendFormField(out, "orvq_packetID", request.packetID, hidden);
    if (const std::string locale = LanguageCode(); !locale.empty())
        AppendFormField(out, "orvq_locale", locale, hidden);
    if (hidden) AppendFormField(out, "orvq_timezone_offset", "", true);
    AppendFormField(out, "orvq_rizore_version", std::to_string(kRizOreVersion), hidden);
    if (const std::string utc = UtcNow(); !utc.empty())
        AppendFormField(out, "orvq_utc", utc, hidden);
    AppendCertificates(out, request.formData, hidden);
    for (const auto& [name, value] : request.fields)
        AppendFormField(out, name, value, hidden);
    return out;
}

std::string PageText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string URLPostAddress(const URLPostRequest& request) {
    return Utf8(request.url);
}
