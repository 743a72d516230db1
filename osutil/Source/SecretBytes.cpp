/*
 * Keeps secret bytes in a heap buffer that is wiped before it is freed. Append and resize grow
 * through reserve, which copies into a fresh block and has Release wipe the old one, so growth
 * leaves no stale copy behind. AppendUtf8 encodes one code point on the stack, appends it and
 * wipes the scratch bytes.
 */
#include "osutil/SecretBytes.h"

#include <cstring>
#include <new>
#include <openssl/crypto.h>

namespace osutil {

void Cleanse(void* p, size_t n) {
    if (p && n) OPENSSL_cleanse(p, n);
}

void SecretBytes::reserve(size_t n) {
    if (n <= cap_) return;
    // Allocated before anything changes: if new throws, the old buffer is still whole.
    auto* fresh = static_cast<uint8_t*>(::operator new(n));
    if (size_) std::memcpy(fresh, p_, size_);
    // Release sets size_ to 0, so the size is saved across it.
    size_t keep = size_;
    Release();
    p_ = fresh;
    size_ = keep;
    cap_ = n;
}

void SecretBytes::resize(size_t n) {
    // Growth at least doubles: with a capacity of 16, a size of 17 reserves 32 and a size of 40
    // reserves 40.
    if (n > cap_) reserve(n < 2 * cap_ ? 2 * cap_ : n);
    if (n > size_)
        std::memset(p_ + size_, 0, n - size_);
    else
        Cleanse(p_ + n, size_ - n);
    size_ = n;
}

void SecretBytes::Append(const void* p, size_t n) {
    if (!n) return;
    size_t at = size_;
    auto* from = static_cast<const uint8_t*>(p);
    if (at + n > cap_) {
        // Appending from this buffer itself: follow the bytes to the new one.
        bool own = p_ && from >= p_ && from < p_ + cap_;
        size_t offset = own ? static_cast<size_t>(from - p_) : 0;
        reserve(at + n < 2 * cap_ ? 2 * cap_ : at + n);
        if (own) from = p_ + offset;
    }
    std::memmove(p_ + at, from, n);
    size_ = at + n;
}

bool SecretBytes::operator==(const SecretBytes& o) const {
    return size_ == o.size_ && (size_ == 0 || std::memcmp(p_, o.p_, size_) == 0);
}

void SecretBytes::Release() {
    if (p_) {
        // Wipes the whole capacity, not just the size_ bytes in use.
        Cleanse(p_, cap_);
        ::operator delete(p_);
    }
    p_ = nullptr;
    size_ = cap_ = 0;
}

void AppendUtf8(SecretBytes& out, uint32_t c) {
    uint8_t b[4];
    size_t n;
    if (c < 0x80) {
        b[0] = uint8_t(c);
        n = 1;
    } else if (c < 0x800) {
        b[0] = uint8_t(0xC0 | (c >> 6));
        b[1] = uint8_t(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        // For example 0x20AC gives E2 82 AC: its top 4 bits, then two groups of 6.
        b[0] = uint8_t(0xE0 | (c >> 12));
        b[1] = uint8_t(0x80 | ((c >> 6) & 0x3F));
        b[2] = uint8_t(0x80 | (c & 0x3F));
        n = 3;
    } else {
        b[0] = uint8_t(0xF0 | (c >> 18));
        b[1] = uint8_t(0x80 | ((c >> 12) & 0x3F));
        b[2] = uint8_t(0x80 | ((c >> 6) & 0x3F));
        b[3] = uint8_t(0x80 | (c & 0x3F));
        n = 4;
    }
    out.Append(b, n);
    Cleanse(b, sizeof b);
}

} // namespace osutil
