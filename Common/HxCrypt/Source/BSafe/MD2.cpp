/*
 * Computes MD2 over data that arrives in pieces. Update passes its input through FeedBlocks, which
 * uses buffer_ and used_ and calls Compress on 16-byte blocks. Compress advances the 48-byte state
 * and a running checksum together. Final pads, feeds the checksum in as a last block, copies the
 * digest out and leaves the object ready for another message.
 */
#include "MD2.h"

#include "BlockFeed.h"
#include "Wipe.h"

#include <cstring>

namespace HxCrypt::BSafe {
namespace {

// The permutation of 0..255 built from the digits of pi.
constexpr uint8_t kPiSubst[256] = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,  98,  167, 5,
    243, 192, 199, 115, 140, 152, 147, 43,  217, 188, 76,  130, 202, 30,  155, 87,  60,  253, 212,
    224, 22,  103, 66,  111, 24,  138, 23,  229, 18,  190, 78,  196, 214, 218, 158, 222, 73,  160,
    251, 245, 142, 187, 47,  238, 122, 169, 104, 121, 145, 21,  178, 7,   63,  148, 194, 16,  137,
    11,  34,  95,  33,  128, 127, 93,  154, 90,  144, 50,  39,  53,  62,  204, 231, 191, 247, 151,
    3,   255, 25,  48,  179, 72,  165, 181, 209, 215, 94,  146, 42,  172, 86,  170, 198, 79,  184,
    56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4,   241, 69,  157, 112, 89,  100,
    113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,   27,  96,  37,  173, 174, 176, 185, 246,
    28,  70,  97,  105, 52,  64,  126, 15,  85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249,
    206, 186, 197, 234, 38,  44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,  129,
    77,  82,  106, 220, 55,  200, 108, 193, 171, 250, 36,  225, 123, 8,   12,  189, 177, 74,  120,
    136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254, 59,  0,   29,  57,  242, 239, 183, 14,
    102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,  49,  68,  80,  180, 143, 237, 31,
    26,  219, 153, 141, 51,  159, 17,  131, 20};

} // namespace

Md2::~Md2() {
    SecureWipe(this, sizeof(*this));
}

void Md2::Init() {
    std::memset(state_, 0, sizeof(state_));
    std::memset(checksum_, 0, sizeof(checksum_));
    used_ = 0;
}

void Md2::Compress(const uint8_t block[16]) {
    // The checksum is chained: each byte depends on the one before it, and the first on the last
    // byte left by the previous block.
    uint8_t last = checksum_[15];
    for (int j = 0; j < 16; ++j) {
        state_[16 + j] = block[j];
        // The state's first 16 bytes carry over from earlier blocks; the other 32 are rebuilt here
        // from the block, before the mixing rounds change anything.
        state_[32 + j] = static_cast<uint8_t>(state_[16 + j] ^ state_[j]);
        checksum_[j] ^= kPiSubst[block[j] ^ last];
        last = checksum_[j];
    }
    unsigned t = 0;
    for (unsigned round = 0; round < 18; ++round) {
        for (int k = 0; k < 48; ++k) {
            state_[k] ^= kPiSubst[t];
            t = state_[k];
        }
        // Keeps the table index within 0..255: t = 250 in round 17 gives 267, which becomes 11.
        t = (t + round) & 0xFF;
    }
}

void Md2::Update(const uint8_t* data, size_t len) {
    FeedBlocks(buffer_, used_, data, len, [this](const uint8_t* blocks, size_t count) {
        for (; count != 0; --count, blocks += 16)
            Compress(blocks);
    });
}

void Md2::Final(uint8_t out[kDigestSize]) {
    // Padding is always added, each byte holding the pad length: 13 buffered bytes get three bytes
    // of 3, and an empty buffer gets a full block of 16s. This needs used_ to be below 16.
    uint8_t pad = static_cast<uint8_t>(16 - used_);
    std::memset(buffer_ + used_, pad, pad);
    Compress(buffer_);
    uint8_t checksum[16];
    // Copied only after the padding block is compressed, since the checksum must cover the padding
    // too.
    std::memcpy(checksum, checksum_, sizeof(checksum));
    Compress(checksum);
    std::memcpy(out, state_, kDigestSize);
    SecureWipe(checksum, sizeof(checksum));
    SecureWipe(buffer_, sizeof(buffer_));
    Init();
}

} // namespace HxCrypt::BSafe
