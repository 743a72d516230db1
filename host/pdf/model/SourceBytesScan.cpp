// Finding short byte strings anywhere in source bytes: one pass over the bytes, window by
// window, that looks for the first two bytes of any of the strings and compares whole strings
// only where those two match. The pairs are found by classifying each byte as the first or
// second byte of which pairs, through tables of its two nibbles (32 or 64 bytes at a time where
// the processor has the vector instructions for it).
#include "SourceBytes.h"

#include "Object.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tarv::pdf {
namespace {

// Bit k of first[x] is set when pair k begins with byte x, of second[y] when its second byte is
// y; the same bit of lo1[x & 15] & hi1[x >> 4] (and lo2, hi2) is set exactly then.
struct Pairs {
    alignas(16) uint8_t lo1[16] = {}, hi1[16] = {}, lo2[16] = {}, hi2[16] = {};
    uint8_t first[256] = {}, second[256] = {};
    uint8_t a[8] = {}, b[8] = {};
    size_t count = 0;

    void Add(uint8_t x, uint8_t y) {
        const uint8_t bit = static_cast<uint8_t>(1u << count);
        a[count] = x;
        b[count] = y;
        lo1[x & 15] |= bit;
        hi1[x >> 4] |= bit;
        lo2[y & 15] |= bit;
        hi2[y >> 4] |= bit;
        first[x] |= bit;
        second[y] |= bit;
        ++count;
    }
};

// From i on: the offsets i < n where p[i], p[i + 1] is one of the pairs, in ascending order; p
// holds avail >= n bytes.
void Scalar(const uint8_t* p, size_t i, size_t n, size_t avail, const Pairs& t,
            std::vector<size_t>& out) {
    for (; i < n && i + 1 < avail; ++i)
        if (t.first[p[i]] & t.second[p[i + 1]]) out.push_back(i);
}

#if defined(__x86_64__)
#define TARV_AVX2 __attribute__((target("avx2"), always_inline)) inline

TARV_AVX2 __m256i Table(const uint8_t* v) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(v)));
}

// The pairs' bits for the 32 bytes at `at` through the nibble tables lo and hi.
TARV_AVX2 __m256i Classes(const uint8_t* at, __m256i lo, __m256i hi) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    return _mm256_and_si256(
        _mm256_shuffle_epi8(lo, _mm256_and_si256(v, nibble)),
        _mm256_shuffle_epi8(hi, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)));
}

TARV_AVX2 uint64_t NonZero(__m256i m) {
    return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(m, _mm256_setzero_si256())));
}

// The same 64 bytes at a time; answers where it stopped.
__attribute__((target("avx2"))) size_t Wide(const uint8_t* p, size_t n, size_t avail,
                                            const Pairs& t, std::vector<size_t>& out) {
    const __m256i lo1 = Table(t.lo1), hi1 = Table(t.hi1), lo2 = Table(t.lo2), hi2 = Table(t.hi2);
    size_t i = 0;
    for (; i + 64 <= n && i + 65 <= avail; i += 64) {
        const __m256i m0 = _mm256_and_si256(Classes(p + i, lo1, hi1), Classes(p + i + 1, lo2, hi2));
        const __m256i m1 =
            _mm256_and_si256(Classes(p + i + 32, lo1, hi1), Classes(p + i + 33, lo2, hi2));
        const __m256i any = _mm256_or_si256(m0, m1);
        if (_mm256_testz_si256(any, any)) continue;
        for (uint64_t bits = (NonZero(m0) & 0xFFFFFFFFu) | NonZero(m1) << 32; bits;
             bits &= bits - 1)
            out.push_back(i + static_cast<size_t>(__builtin_ctzll(bits)));
    }
    return i;
}
#endif

void Candidates(const uint8_t* p, size_t n, size_t avail, const Pairs& t,
                std::vector<size_t>& out) {
    size_t i = 0;
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) i = Wide(p, n, avail, t, out);
#endif
    Scalar(p, i, n, avail, t, out);
}

} // namespace

void SourceBytes::FindAll(const std::vector<std::string_view>& patterns,
                          const std::function<void(size_t at, size_t which)>& hit, size_t from,
                          size_t to) const {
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
        pairs.Add(a, b);
    }
    if (!longest) return;
    std::vector<size_t> found;
    Windows(from, to, longest - 1, [&](size_t at, std::string_view w, size_t own) {
        found.clear();
        Candidates(reinterpret_cast<const uint8_t*>(w.data()), own, w.size(), pairs, found);
        for (size_t i : found)
            for (size_t k = 0; k < patterns.size(); ++k)
                if (patterns[k].size() >= 2 && w.compare(i, patterns[k].size(), patterns[k]) == 0)
                    hit(at + i, k);
    });
}

} // namespace tarv::pdf
