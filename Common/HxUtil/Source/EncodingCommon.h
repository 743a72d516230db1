// What the hex and Base64 coders share: the guard around every encode and decode operation
// (a cancel gives an empty result; other failures become the operation's code, chained with
// the innermost cause), the character tables and the result allocation.
#pragma once
#include "HxUtil/Encoding.h"
#include "HxUtil/Exception.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace HxUtil {

inline const char* const kEncodingSource = "Encoding";

// A character table: each run of characters numbered from its first value, skip markers
// for every other byte.
constexpr uint8_t kSkip = 0xFF;
constexpr std::array<uint8_t, 256>
ValueTable(std::initializer_list<std::pair<const char*, uint8_t>> runs) {
    std::array<uint8_t, 256> t{};
    for (auto& v : t)
        v = kSkip;
    for (auto [chars, first] : runs)
        for (uint8_t i = 0; chars[i]; ++i)
            t[static_cast<uint8_t>(chars[i])] = static_cast<uint8_t>(first + i);
    return t;
}

template <class Body> CMemBlob Guarded(uint32_t code, int32_t line, Body&& body) {
    try {
        return body();
    } catch (const SimpleException& e) {
        if (e.Code() == kErrCancel) return CMemBlob();
        ThrowChained(code, kEncodingSource, line, e.Innermost());
    } catch (const ChainedException& e) {
        ThrowChained(code, kEncodingSource, line, e);
    } catch (...) {
        throw SimpleException(code, kEncodingSource, line);
    }
}

// A result of exactly size bytes; sizes beyond 32 bits are refused as out of memory.
CMemBlob NewResult(uint64_t size);

} // namespace HxUtil
