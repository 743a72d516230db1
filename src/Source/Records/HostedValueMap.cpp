#include "HostedValueMap.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

std::string_view Bytes(const miEStr& key) {
    const char* buffer = miEStrGetBuffer(&key);
    return buffer ? std::string_view(buffer, static_cast<size_t>(miEStrGetLength(&key)))
                  : std::string_view();
}

// The digits of a numeral without its leading zeros ("" for zero); false for anything else.
bool Numeral(const miEStr& key, std::string_view& digits) {
    if (miEStrGetEncoding(&key) != kEStrPDFDoc) return false;
    std::string_view text = Bytes(key);
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    digits = text.substr(std::min(text.find_first_not_of('0'), text.size()));
    return true;
}

} // namespace

HostedValueKey::HostedValueKey(const miEStr* key) : key_(key ? miEStrClone(key) : nullptr) {}
HostedValueKey::HostedValueKey(const HostedValueKey& other) : HostedValueKey(other.key_) {}
HostedValueKey::HostedValueKey(HostedValueKey&& other) noexcept
    : key_(std::exchange(other.key_, nullptr)) {}
HostedValueKey& HostedValueKey::operator=(HostedValueKey other) noexcept {
    std::swap(key_, other.key_);
    return *this;
}
HostedValueKey::~HostedValueKey() {
    if (key_) miEStrFree(key_);
}

bool HostedValueKeyLessByKind(const miEStr& a, const miEStr& b) {
    const int32_t ka = miEStrGetEncoding(&a), kb = miEStrGetEncoding(&b);
    if (ka != kb) return ka < kb;
    // Byte order is the order of the big-endian units of two UTF-16 texts too.
    std::string_view x = Bytes(a), y = Bytes(b);
    const int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
    return c != 0 ? c < 0 : x.size() < y.size();
}

bool HostedValueKeyLess(const HostedValueKey& a, const HostedValueKey& b) {
    if (!a.Get() || !b.Get()) return !a.Get() && b.Get();
    std::string_view da, db;
    const bool na = Numeral(*a.Get(), da), nb = Numeral(*b.Get(), db);
    if (na && nb) return da.size() != db.size() ? da.size() < db.size() : da < db;
    if (na != nb) return na;
    return HostedValueKeyLessByKind(*a.Get(), *b.Get());
}
