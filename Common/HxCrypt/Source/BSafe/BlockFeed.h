// Feeding a byte stream to a block function through a partial-block buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace HxCrypt::BSafe {

// Completes the buffered block first, hands every whole block of the input to
// compress(blocks, count), and keeps the rest in the buffer.
template <size_t Block, class Compress>
void FeedBlocks(uint8_t (&buffer)[Block], size_t& used, const uint8_t* data, size_t len,
                Compress&& compress) {
    if (used != 0) {
        size_t take = Block - used < len ? Block - used : len;
        std::memcpy(buffer + used, data, take);
        used += take;
        data += take;
        len -= take;
        if (used < Block) return;
        compress(buffer, size_t(1));
        used = 0;
    }
    if (len >= Block) {
        compress(data, len / Block);
        data += len - len % Block;
        len %= Block;
    }
    if (len != 0) {
        std::memcpy(buffer, data, len);
        used = len;
    }
}

} // namespace HxCrypt::BSafe
