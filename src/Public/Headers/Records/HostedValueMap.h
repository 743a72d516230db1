// The members of a hosted dictionary value, by key: keys that are decimal numerals (8-bit
// texts of digits only) come first, in numeric order, then the other keys by encoding kind and
// text.  Numerals of any length are compared as digit strings (leading zeros dropped, then by
// length, then digit by digit), so two different numbers never share an entry while 7 and 007
// do.
#pragma once
#include "miEStr.h"

#include <map>

// One key (its own copy of a text) or none.
class HostedValueKey {
public:
    HostedValueKey() = default;
    explicit HostedValueKey(const miEStr* key); // copied; null holds no key
    HostedValueKey(const HostedValueKey& other);
    HostedValueKey(HostedValueKey&& other) noexcept;
    HostedValueKey& operator=(HostedValueKey other) noexcept;
    ~HostedValueKey();

    const miEStr* Get() const { return key_; }

private:
    miEStr* key_ = nullptr;
};

// The map's order: no key first, then numerals, then HostedValueKeyLessByKind.
bool HostedValueKeyLess(const HostedValueKey& a, const HostedValueKey& b);
// Two keys that are not numerals: by encoding kind, then by text (bytes of 8-bit texts, code
// units of UTF-16 texts).
bool HostedValueKeyLessByKind(const miEStr& a, const miEStr& b);

struct HostedValueKeyOrder {
    bool operator()(const HostedValueKey& a, const HostedValueKey& b) const {
        return HostedValueKeyLess(a, b);
    }
};

template <class Value> using HostedValueMap = std::map<HostedValueKey, Value, HostedValueKeyOrder>;
