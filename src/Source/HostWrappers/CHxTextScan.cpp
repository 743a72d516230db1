// CHxText: reading numbers and lists, extracting parts, line ends and blanks.  These work on
// the text's UTF-16 units in the machine's byte order (encoding 5, format 1); offsets are
// byte offsets into them.
#include "CHxText.h"

#include "CHxTextHost.h"
#include "Jq_MemImpl.h"
#include "UnicodeSpaces.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace hxtext;
namespace T = TarvHxText;

namespace {

constexpr uint16_t kCR = 0x000D, kLF = 0x000A;

void SetUnits(CHxText& out, const std::vector<uint16_t>& units) {
    out.SetBytes(units.data(), static_cast<int32_t>(units.size() * 2), TextEncoding::Utf16);
}

} // namespace

int32_t CHxText::ToInt() const {
    return Call(1177, [&] {
        if (!text_) return 0;
        const uint16_t* units = Hx<T::GetUnicodeRefProc>(T::kGetUnicodeRef)(text_);
        if (!units) return 0;
        std::vector<char> low;
        // A character beyond Latin-1 is no digit, blank or sign, whatever its low byte.
        for (const uint16_t* u = units; *u; ++u)
            low.push_back(*u < 0x100 ? static_cast<char>(*u) : '\x7F');
        low.push_back('\0');
        // Read as atoi reads (blanks, a sign, digits), but a number beyond 32 bits stops at
        // the nearest limit rather than overflowing.
        const long long n = std::strtoll(low.data(), nullptr, 10);
        return static_cast<int32_t>(n < INT32_MIN ? INT32_MIN : n > INT32_MAX ? INT32_MAX : n);
    });
}

bool CHxText::NextToken(int32_t& position, CHxText& out) const {
    out.Release(true);
    int32_t bytes = 0;
    const uint16_t* units = Units(&bytes);
    if (!units || position < 0 || position >= bytes) return false;
    int32_t count = bytes / 2, i = position / 2;
    while (i < count && IsUnicodeSpace(units[i]))
        ++i;
    std::vector<uint16_t> item;
    bool quoted = false;
    for (; i < count; ++i) {
        uint16_t u = units[i];
        if (u == ',' && !quoted) break;
        if (u == '"') {
            quoted = !quoted;
        } else if (u == '\\') {
            if (i + 1 < count) ++i; // the backslash and the unit after it are dropped
        } else {
            item.push_back(u);
        }
    }
    position = 2 * (i < count && units[i] == ',' ? i + 1 : i);
    while (!item.empty() && IsUnicodeSpace(item.back()))
        item.pop_back();
    if (item.empty()) return false;
    SetUnits(out, item);
    return !out.IsEmpty();
}

int32_t CHxText::ExtractBetween(int32_t start, const CHxText& open, const CHxText& close,
                                CHxText& out) const {
    out.Release(true);
    int32_t bytes = 0;
    const uint16_t* units = IsEmpty() ? nullptr : Units(&bytes);
    if (!units || start < 0 || start >= bytes) return 0;
    auto find = HostEntry<TarvTextTool::FindUnicodeProc>(gCoreToolHFT, TarvTextTool::kFindUnicode);
    int32_t begin = start;
    int32_t openBytes = 0;
    if (const uint16_t* o = open.IsEmpty() ? nullptr : open.Units(&openBytes)) {
        int32_t at = Call(1022, [&] { return find(units, bytes, o, openBytes, start); });
        if (at < 0) return 0;
        begin = at + openBytes;
    }
    int32_t closeBytes = 0;
    if (const uint16_t* c = close.IsEmpty() ? nullptr : close.Units(&closeBytes)) {
        int32_t at = Call(1037, [&] { return find(units, bytes, c, closeBytes, begin); });
        if (at >= 0) {
            out.SetBytes(reinterpret_cast<const char*>(units) + begin, at - begin,
                         TextEncoding::Utf16);
            return at + closeBytes;
        }
    }
    out.SetBytes(reinterpret_cast<const char*>(units) + begin, bytes - begin, TextEncoding::Utf16);
    return bytes;
}

void CHxText::NormalizeLineEnds() {
    if (!text_) return;
    Call(1242, [&] {
        const uint16_t* units = Hx<T::GetUnicodeRefProc>(T::kGetUnicodeRef)(text_);
        if (!units) return;
        int32_t count = UnitCount(units);
        auto* out = static_cast<uint16_t*>(Jq_MemAlloc(static_cast<uint32_t>((count + 1) * 2)));
        int32_t n = 0;
        for (int32_t i = 0; i < count; ++i) {
            uint16_t u = units[i];
            if (u == kCR || u == kLF) {
                uint16_t other = u == kCR ? kLF : kCR;
                if (i + 1 < count && units[i + 1] == other) ++i;
                u = kCR;
            }
            out[n++] = u;
        }
        out[n] = 0;
        try {
            Hx<T::SetUnicodeProc>(T::kSetUnicode)(text_, out, T::kFormUTF16Native, 2 * n);
        } catch (...) {
            Jq_MemFree(out);
            throw;
        }
        Jq_MemFree(out);
    });
}

void CHxText::Trim(bool all) {
    int32_t bytes = 0;
    char* copy = GetBytes(&bytes, TextEncoding::Utf16);
    if (!copy) return;
    // The blank rules read host strings: big-endian units ending in a zero unit.
    const size_t count = static_cast<size_t>(bytes / 2);
    std::vector<char> host(2 * count + 2, 0);
    for (size_t i = 0; i < count; ++i) {
        uint16_t u;
        std::memcpy(&u, copy + 2 * i, 2);
        host[2 * i] = static_cast<char>(u >> 8);
        host[2 * i + 1] = static_cast<char>(u & 0xFF);
    }
    HostRelease(copy);
    const bool any = all ? RemoveUnicodeSpaces(host.data()) : TrimUnicodeSpaces(host.data());
    if (!any) {
        Release(false);
        return;
    }
    std::vector<uint16_t> kept;
    for (size_t i = 0; host[2 * i] || host[2 * i + 1]; ++i)
        kept.push_back(static_cast<uint16_t>(static_cast<unsigned char>(host[2 * i]) << 8 |
                                             static_cast<unsigned char>(host[2 * i + 1])));
    kept.push_back(0);
    SetString(reinterpret_cast<const char*>(kept.data()), TextEncoding::Utf16);
}
