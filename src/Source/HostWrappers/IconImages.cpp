#include "IconImages.h"

#include "HostMemory.h"
#include "HostStrings.h"
#include "ResImageStream.h"

#include <HostAccess.h>

#include <cstring>
#include <map>
#include <string>

namespace {

constexpr uint32_t kNameBuffer = 256;

std::map<std::string, TarvRtkIcon>& IconCache() {
    static std::map<std::string, TarvRtkIcon> cache;
    return cache;
}

// The kind of image a name says it holds: PNG, a bundle's image, or neither.
int32_t KindOfName(const char* name) {
    if (std::strstr(name, ".png")) return kTarvIconImagePNG;
    if (std::strstr(name, ".bundle")) return kTarvIconImageBundle;
    return kTarvIconImageUnknown;
}

// The bytes of s up to (not including) end, as a host string of their own.
std::string Piece(const char* s, const char* end) {
    return std::string(s, static_cast<size_t>(end - s));
}

} // namespace

void AppendUTF16Aware(char* dst, const char* src) {
    const auto* d = reinterpret_cast<const unsigned char*>(dst);
    if (d[0] != 0xFE || d[1] != 0xFF) {
        std::strcat(dst, src);
        return;
    }
    char* end = dst + 2 + UTF16ByteLength(dst + 2);
    const char* units = src + 2;
    const uint32_t bytes = UTF16ByteLength(units);
    std::memcpy(end, units, bytes + 2);
}

bool BoundedAppend(char* dst, const char* src, uint32_t size) {
    const uint32_t have = TextByteLength(dst), add = TextByteLength(src);
    if (have + add > size - 1) {
        const uint32_t room = have < size - 1 ? size - 1 - have : 0;
        std::memcpy(dst + have, src, room);
        dst[size - 1] = 0;
        return false;
    }
    AppendUTF16Aware(dst, src);
    return true;
}

TarvStream OpenImageResource(const char* name) {
    const int16_t id = IconTable_Find(name);
    if (id < 1) return nullptr;
    return OpenResourceImageStream(id);
}

TarvRtkIcon BuildIcon(const char* normal, const char* disabled, const char* hover) {
    const char* names[] = {normal, disabled, hover};
    uint32_t count = 0;
    for (const char* n : names)
        if (n && *n) ++count;
    if (count == 0) return nullptr;
    auto* entries = static_cast<TarvIconSource*>(MemCallocOrThrow(count, sizeof(TarvIconSource)));
    int32_t filled = 0, kind = kTarvIconImageUnknown;
    for (const char* n : names) {
        if (!n || !*n) continue;
        TarvStream stream = OpenImageResource(n);
        if (!stream) continue;
        if (kind == kTarvIconImageUnknown) kind = KindOfName(n);
        entries[filled] = {stream, static_cast<int16_t>(filled)};
        ++filled;
        if (kind == kTarvIconImageBundle) break;
    }
    TarvRtkIcon icon = nullptr;
    try {
        if (filled > 0)
            icon = HostEntry<TarvUiIcons::IconFromImagesProc>(
                gTarvViewUserInterfaceHFT, TarvUiIcons::kIconFromImages)(kind, entries, filled);
    } catch (...) {
        HostFree(entries);
        throw;
    }
    HostFree(entries);
    return icon;
}

void SplitIconVariants(const char* name, char* normal, char* disabled, char* hover) {
    std::memset(normal, 0, kNameBuffer);
    std::memset(disabled, 0, kNameBuffer);
    std::memset(hover, 0, kNameBuffer);
    const char* dot = std::strrchr(name, '.');
    const char letter = dot && dot != name ? dot[-1] : 0;
    if (letter != 'N' && letter != 'D' && letter != 'H') {
        BoundedAppend(normal, name, kNameBuffer);
        return;
    }
    const std::string prefix = Piece(name, dot - 1);
    char* buffers[] = {normal, disabled, hover};
    const char* letters[] = {"N", "D", "H"};
    for (int i = 0; i < 3; ++i)
        for (const char* part : {prefix.c_str(), letters[i], dot})
            BoundedAppend(buffers[i], part, kNameBuffer - 1);
}

TarvRtkIcon LoadIconImage(const char* name) {
    if (!name || TextByteLength(name) > kNameBuffer - 1) return nullptr;
    auto& cache = IconCache();
    const std::string key(name, TextByteLength(name));
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    char normal[kNameBuffer], disabled[kNameBuffer], hover[kNameBuffer];
    SplitIconVariants(name, normal, disabled, hover);
    if (!*normal) return nullptr;
    TarvRtkIcon icon = BuildIcon(normal, disabled, hover);
    cache[key] = icon;
    return icon;
}

void ForgetIconImages() {
    IconCache().clear();
}
