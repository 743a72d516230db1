/*
 * Computes RIPEMD-160 over data that arrives in pieces. Update counts the bytes and lets
 * FeedBlocks hand 64-byte blocks to Compress. Compress runs two independent 80-step lines over the
 * same message words and folds both into h_. The steps are unrolled at compile time: AllSteps
 * expands to 16 Groups of five Steps, with tables giving each step its word and rotation. Final
 * adds the padding and bit length, writes h_ out and resets the object.
 */
#include "RIPEMD160.h"

#include "BlockFeed.h"
#include "Wipe.h"

#include <cstring>
#include <utility>

namespace HxCrypt::BSafe {
namespace {

// Message word, rotation and round constant of each of the 80 steps, left and right line.
constexpr uint8_t kR[80] = {0, 1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14, 15,
                            7, 4,  13, 1,  10, 6,  15, 3,  12, 0, 9,  5,  2,  14, 11, 8,
                            3, 10, 14, 4,  9,  15, 8,  1,  2,  7, 0,  6,  13, 11, 5,  12,
                            1, 9,  11, 10, 0,  8,  12, 4,  13, 3, 7,  15, 14, 5,  6,  2,
                            4, 0,  5,  9,  7,  12, 2,  10, 14, 1, 3,  8,  11, 6,  15, 13};
constexpr uint8_t kRR[80] = {5,  14, 7,  0, 9, 2,  11, 4,  13, 6,  15, 8,  1,  10, 3,  12,
                             6,  11, 3,  7, 0, 13, 5,  10, 14, 15, 8,  12, 4,  9,  1,  2,
                             15, 5,  1,  3, 7, 14, 6,  9,  11, 8,  12, 2,  10, 0,  4,  13,
                             8,  6,  4,  1, 3, 11, 15, 0,  5,  12, 2,  13, 9,  7,  10, 14,
                             12, 15, 10, 4, 1, 5,  8,  7,  6,  2,  13, 14, 0,  3,  9,  11};
constexpr uint8_t kS[80] = {11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,
                            7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15, 9,  11, 7,  13, 12,
                            11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,
                            11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,  8,  6,  5,  12,
                            9,  15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
constexpr uint8_t kSR[80] = {8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,
                             9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12, 7,  6,  15, 13, 11,
                             9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,
                             15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,  12, 5,  15, 8,
                             8,  5,  12, 9,  12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};
// One constant per round of 16 steps: step 37 is in round 2 and uses kK[2] on the left and kKR[2]
// on the right.
constexpr uint32_t kK[5] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xA953FD4E};
constexpr uint32_t kKR[5] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x7A6D76E9, 0x00000000};

// n must be 1 to 31, since a shift by 32 is undefined; the callers pass 10 or a table value from 5
// to 15.
constexpr uint32_t Rol(uint32_t x, unsigned n) {
    return (x << n) | (x >> (32 - n));
}

// Rounds 1 and 3 are bitwise selections written without a second AND: round 1 takes y where x has
// a 1 bit and z elsewhere, round 3 takes x where z has a 1 bit and y elsewhere.
template <int Round> inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) {
    if constexpr (Round == 0)
        return x ^ y ^ z;
    else if constexpr (Round == 1)
        return z ^ (x & (y ^ z));
    else if constexpr (Round == 2)
        return (x | ~y) ^ z;
    else if constexpr (Round == 3)
        return y ^ (z & (x ^ y));
    else
        return x ^ (y | ~z);
}

// One step of both lines; the callers rotate the roles of the five words.
template <int J>
inline void Step(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t& ar,
                 uint32_t& br, uint32_t& cr, uint32_t& dr, uint32_t& er, const uint32_t* x) {
    constexpr int round = J / 16;
    // F has to see c before it is rotated below, so the order of these two lines matters.
    a = Rol(a + F<round>(b, c, d) + x[kR[J]] + kK[round], kS[J]) + e;
    c = Rol(c, 10);
    // The right line uses the round functions in reverse order: F<4> in steps 0 to 15, down to
    // F<0> in steps 64 to 79.
    ar = Rol(ar + F<4 - round>(br, cr, dr) + x[kRR[J]] + kKR[round], kSR[J]) + er;
    cr = Rol(cr, 10);
}

// Shifts the argument order by one place per step instead of moving the words. After five steps
// each word is back in its own role, so every Group can start with the same order.
template <int J>
inline void Group(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t& ar,
                  uint32_t& br, uint32_t& cr, uint32_t& dr, uint32_t& er, const uint32_t* x) {
    Step<J + 0>(a, b, c, d, e, ar, br, cr, dr, er, x);
    Step<J + 1>(e, a, b, c, d, er, ar, br, cr, dr, x);
    Step<J + 2>(d, e, a, b, c, dr, er, ar, br, cr, x);
    Step<J + 3>(c, d, e, a, b, cr, dr, er, ar, br, x);
    Step<J + 4>(b, c, d, e, a, br, cr, dr, er, ar, x);
}

// The comma fold runs its Groups from left to right, as the steps depend on each other: G = 0
// covers steps 0 to 4 and G = 15 covers 75 to 79.
template <size_t... G>
inline void AllSteps(std::index_sequence<G...>, uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d,
                     uint32_t& e, uint32_t& ar, uint32_t& br, uint32_t& cr, uint32_t& dr,
                     uint32_t& er, const uint32_t* x) {
    (Group<static_cast<int>(G * 5)>(a, b, c, d, e, ar, br, cr, dr, er, x), ...);
}

// Assembles the word byte by byte, so host byte order and alignment do not matter: 78 56 34 12
// gives 0x12345678.
inline uint32_t LoadLE(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void StoreLE(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

} // namespace

Ripemd160::~Ripemd160() {
    SecureWipe(this, sizeof(*this));
}

void Ripemd160::Init() {
    h_[0] = 0x67452301;
    h_[1] = 0xEFCDAB89;
    h_[2] = 0x98BADCFE;
    h_[3] = 0x10325476;
    h_[4] = 0xC3D2E1F0;
    length_ = 0;
    used_ = 0;
}

void Ripemd160::Compress(const uint8_t* blocks, size_t count) {
    uint32_t x[16];
    for (; count != 0; --count, blocks += 64) {
        for (int i = 0; i < 16; ++i)
            x[i] = LoadLE(blocks + 4 * i);
        uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
        // Both lines start from the same chaining value and do not meet until the sums below.
        uint32_t ar = a, br = b, cr = c, dr = d, er = e;
        AllSteps(std::make_index_sequence<16>(), a, b, c, d, e, ar, br, cr, dr, er, x);
        // The new h_[0] waits in t because the old one is still needed for h_[4]; the lines
        // between each read the next word before it is overwritten.
        uint32_t t = h_[1] + c + dr;
        h_[1] = h_[2] + d + er;
        h_[2] = h_[3] + e + ar;
        h_[3] = h_[4] + a + br;
        h_[4] = h_[0] + b + cr;
        h_[0] = t;
    }
    // The schedule holds message words, so it is cleared from the stack.
    SecureWipe(x, sizeof(x));
}

void Ripemd160::Update(const uint8_t* data, size_t len) {
    length_ += len;
    FeedBlocks(buffer_, used_, data, len,
               [this](const uint8_t* blocks, size_t count) { Compress(blocks, count); });
}

void Ripemd160::Final(uint8_t out[kDigestSize]) {
    uint64_t bits = length_ * 8;
    buffer_[used_++] = 0x80;
    // The length needs the last 8 bytes of a block. With 55 bytes buffered, the marker makes 56
    // and everything fits; with 56 it makes 57, so this block is zero-filled and compressed and
    // the length goes into a second one.
    if (used_ > 56) {
        std::memset(buffer_ + used_, 0, 64 - used_);
        Compress(buffer_, 1);
        used_ = 0;
    }
    std::memset(buffer_ + used_, 0, 56 - used_);
    // The bit count is stored low word first: a 3-byte message has 24 bits, so byte 56 is 0x18 and
    // the seven after it are zero.
    StoreLE(buffer_ + 56, uint32_t(bits));
    StoreLE(buffer_ + 60, uint32_t(bits >> 32));
    Compress(buffer_, 1);
    for (int i = 0; i < 5; ++i)
        StoreLE(out + 4 * i, h_[i]);
    SecureWipe(buffer_, sizeof(buffer_));
    Init();
}

} // namespace HxCrypt::BSafe
