// A byte buffer for passwords, keys and decrypted records: each copy owns its bytes (no
// sharing, no copy-on-write), and every buffer it lets go of, on growth, shrink or release,
// is wiped first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace osutil {

// Overwrites n bytes so that the compiler cannot drop the store.
void Cleanse(void* p, size_t n);

template <class T> struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <class U> WipingAllocator(const WipingAllocator<U>&) {}
    T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, size_t n) {
        Cleanse(p, n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <class U> bool operator==(const WipingAllocator<U>&) const { return true; }
};

class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(size_t n) : bytes_(n) {}
    SecretBytes(const void* p, size_t n) { Assign(p, n); }
    explicit SecretBytes(std::string_view s) { Assign(s.data(), s.size()); }

    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    uint8_t& operator[](size_t i) { return bytes_[i]; }
    const uint8_t& operator[](size_t i) const { return bytes_[i]; }
    uint8_t* begin() { return bytes_.data(); }
    uint8_t* end() { return bytes_.data() + bytes_.size(); }
    const uint8_t* begin() const { return bytes_.data(); }
    const uint8_t* end() const { return bytes_.data() + bytes_.size(); }
    std::string_view View() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

    void reserve(size_t n) { bytes_.reserve(n); }
    // Growing keeps the content; the old buffer is wiped when it moves.
    void resize(size_t n) { bytes_.resize(n); }
    void Assign(const void* p, size_t n) {
        Wipe();
        Append(p, n);
    }
    void Append(const void* p, size_t n) {
        auto b = static_cast<const uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    void Append(std::string_view s) { Append(s.data(), s.size()); }
    void push_back(uint8_t b) { bytes_.push_back(b); }
    // Zeroes the content and empties the buffer, keeping nothing readable behind.
    void Wipe() {
        Cleanse(bytes_.data(), bytes_.capacity());
        bytes_.clear();
    }
    void clear() { Wipe(); }
    bool operator==(const SecretBytes& o) const { return bytes_ == o.bytes_; }

private:
    std::vector<uint8_t, WipingAllocator<uint8_t>> bytes_;
};

} // namespace osutil
