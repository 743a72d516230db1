/*
 * Owns one heap array of secret bytes and wipes it whenever the array is given up. The destructor,
 * move assignment and resize all release through clear, which also resets pointer and size
 * together, so an empty buffer is null with size 0.
 */
#include "SecureBuffer.h"

#include "Wipe.h"

#include <cstring>
#include <new>
#include <utility>

namespace HxCrypt::BSafe {

SecureBuffer::SecureBuffer(size_t size) {
    resize(size);
}

SecureBuffer::SecureBuffer(const uint8_t* data, size_t size) {
    resize(size);
    if (size != 0) std::memcpy(data_, data, size);
}

SecureBuffer::~SecureBuffer() {
    clear();
}

SecureBuffer::SecureBuffer(SecureBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SecureBuffer& SecureBuffer::operator=(SecureBuffer&& other) noexcept {
    if (this != &other) {
        clear();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void SecureBuffer::resize(size_t size) {
    if (size == size_) return;
    if (size == 0) {
        clear();
        return;
    }
    // Allocated before the old array is touched, so a throwing new leaves the buffer unchanged.
    // Growing from 16 to 24 bytes leaves the last 8 at zero.
    uint8_t* fresh = new uint8_t[size]();
    if (size_ != 0) std::memcpy(fresh, data_, size < size_ ? size : size_);
    clear();
    data_ = fresh;
    size_ = size;
}

void SecureBuffer::clear() {
    SecureWipe(data_, size_);
    delete[] data_;
    data_ = nullptr;
    size_ = 0;
}

} // namespace HxCrypt::BSafe
