// A plain byte buffer for secret material inside the back end: wiped before it is freed,
// resized only through a wiped copy.
#pragma once
#include <cstddef>
#include <cstdint>

namespace HxCrypt::BSafe {

class SecureBuffer {
public:
    SecureBuffer() = default;
    explicit SecureBuffer(size_t size);
    SecureBuffer(const uint8_t* data, size_t size);
    ~SecureBuffer();
    SecureBuffer(SecureBuffer&& other) noexcept;
    SecureBuffer& operator=(SecureBuffer&& other) noexcept;
    SecureBuffer(const SecureBuffer&) = delete;
    SecureBuffer& operator=(const SecureBuffer&) = delete;

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint8_t& operator[](size_t i) { return data_[i]; }
    const uint8_t& operator[](size_t i) const { return data_[i]; }

    // New size; bytes up to the smaller size are kept, new bytes are zero.
    void resize(size_t size);
    void clear();

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

} // namespace HxCrypt::BSafe
