// Finding short byte strings anywhere in source bytes: one pass over the bytes, window by
// window, that looks at 32 bytes at a time for the first two bytes of any of the strings and
// compares whole strings only where those two match.
#include "SourceBytes.h"

#include "Object.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tarv::pdf {
namespace {

using Bytes = uint8_t __attribute__((vector_size(32)));

struct Pairs {
    Bytes first[8], second[8];
    uint8_t a[8], b[8];
    size_t count = 0;
};

#if defined(__x86_64__) && !defined(__clang__)
#define TARV_SCAN_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TARV_SCAN_CLONES
#endif

// The offsets i < n where p[i], p[i + 1] is one of the pairs, in ascending order; p holds
// avail >= n bytes.
TARV_SCAN_CLONES
void Candidates(const uint8_t* p, size_t n, size_t avail, const Pairs& pairs,
                std::vector<size_t>& out) {
    size_t i = 0;
    for (; i + 32 <= n && i + 33 <= avail; i += 32) {
        Bytes x, y;
        std::memcpy(&x, p + i, 32);
        std::memcpy(&y, p + i + 1, 32);
        Bytes m = {};
        for (size_t k = 0; k < pairs.count; ++k)
            m |= (Bytes)((x == pairs.first[k]) & (y == pairs.second[k]));
        uint64_t w[4];
        std::memcpy(w, &m, sizeof w);
        if ((w[0] | w[1] | w[2] | w[3]) == 0) continue;
        for (size_t j = 0; j < 32; ++j)
            if (m[j]) out.push_back(i + j);
    }
    for (; i < n && i + 1 < avail; ++i)
        for (size_t k = 0; k < pairs.count; ++k)
            if (p[i] == pairs.a[k] && p[i + 1] == pairs.b[k]) {
                out.push_back(i);
                break;
            }
}

} // namespace

void SourceBytes::FindAll(const std::vector<std::string_view>& patterns,
                          const std::function<void(size_t at, size_t which)>& hit) const {
    Pairs pairs;
    size_t longest = 0;
    for (std::string_view s : patterns) {
        if (s.size() < 2) continue; // not what this is for
        longest = std::max(longest, s.size());
        const uint8_t a = static_cast<uint8_t>(s[0]), b = static_cast<uint8_t>(s[1]);
        bool known = false;
        for (size_t k = 0; k < pairs.count; ++k)
            known = known || (pairs.a[k] == a && pairs.b[k] == b);
        if (known) continue;
        if (pairs.count == 8) Fail(kErrParameter, "too many patterns");
        pairs.a[pairs.count] = a;
        pairs.b[pairs.count] = b;
        for (size_t j = 0; j < 32; ++j) {
            pairs.first[pairs.count][j] = a;
            pairs.second[pairs.count][j] = b;
        }
        ++pairs.count;
    }
    if (!longest) return;
    std::vector<size_t> found;
    Windows(longest - 1, [&](size_t at, std::string_view w, size_t own) {
        found.clear();
        Candidates(reinterpret_cast<const uint8_t*>(w.data()), own, w.size(), pairs, found);
        for (size_t i : found)
            for (size_t k = 0; k < patterns.size(); ++k)
                if (patterns[k].size() >= 2 && w.compare(i, patterns[k].size(), patterns[k]) == 0)
                    hit(at + i, k);
    });
}

} // namespace tarv::pdf
