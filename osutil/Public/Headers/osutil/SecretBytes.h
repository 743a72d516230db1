// A byte buffer for passwords, keys and decrypted records: each copy owns its bytes (no
// sharing, no copy-on-write), and every buffer it lets go of, on growth, shrink or release,
// is wiped first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace osutil {

// Overwrites n bytes so that the compiler cannot drop the store.
void Cleanse(void* p, size_t n);

class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(size_t n) { resize(n); }
    SecretBytes(const void* p, size_t n) { Append(p, n); }
    explicit SecretBytes(std::string_view s) { Append(s); }
    SecretBytes(const SecretBytes& o) { Append(o.data(), o.size()); }
    SecretBytes(SecretBytes&& o) noexcept : p_(o.p_), size_(o.size_), cap_(o.cap_) {
        o.p_ = nullptr;
        o.size_ = o.cap_ = 0;
    }
    SecretBytes& operator=(const SecretBytes& o) {
        if (this != &o) Assign(o.data(), o.size());
        return *this;
    }
    SecretBytes& operator=(SecretBytes&& o) noexcept {
        if (this != &o) {
            Release();
            p_ = o.p_;
            size_ = o.size_;
            cap_ = o.cap_;
            o.p_ = nullptr;
            o.size_ = o.cap_ = 0;
        }
        return *this;
    }
    ~SecretBytes() { Release(); }

    uint8_t* data() { return p_; }
    const uint8_t* data() const { return p_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint8_t& operator[](size_t i) { return p_[i]; }
    const uint8_t& operator[](size_t i) const { return p_[i]; }
    uint8_t* begin() { return p_; }
    uint8_t* end() { return p_ + size_; }
    const uint8_t* begin() const { return p_; }
    const uint8_t* end() const { return p_ + size_; }
    std::string_view View() const { return {reinterpret_cast<const char*>(p_), size_}; }

    // Growing keeps the content; a buffer that is moved away from is wiped.
    void reserve(size_t n);
    // New bytes are zero.
    void resize(size_t n);
    void Assign(const void* p, size_t n) {
        Wipe();
        Append(p, n);
    }
    void Append(const void* p, size_t n);
    void Append(std::string_view s) { Append(s.data(), s.size()); }
    void push_back(uint8_t b) { Append(&b, 1); }
    // Zeroes the content and empties the buffer, keeping nothing readable behind.
    void Wipe() {
        Cleanse(p_, cap_);
        size_ = 0;
    }
    void clear() { Wipe(); }
    bool operator==(const SecretBytes& o) const;

private:
    void Release();
    uint8_t* p_ = nullptr;
    size_t size_ = 0;
    size_t cap_ = 0;
};

// Appends the UTF-8 bytes of a code point (below 0x110000) to a secret buffer; the working
// bytes are wiped.
void AppendUtf8(SecretBytes& out, uint32_t codePoint);

} // namespace osutil
