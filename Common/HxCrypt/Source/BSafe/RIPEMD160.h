// RIPEMD-160 (ISO/IEC 10118-3), computed by a routine of the library's own.
#pragma once
#include <cstddef>
#include <cstdint>

namespace HxCrypt::BSafe {

class Ripemd160 {
public:
    static constexpr size_t kDigestSize = 20;

    Ripemd160() { Init(); }
    ~Ripemd160();
    Ripemd160(const Ripemd160&) = delete;
    Ripemd160& operator=(const Ripemd160&) = delete;

    void Init();
    void Update(const uint8_t* data, size_t len);
    void Final(uint8_t out[kDigestSize]); // leaves the state wiped and re-initialised

private:
    void Compress(const uint8_t* blocks, size_t count);

    uint32_t h_[5];
    uint64_t length_; // bytes fed so far
    uint8_t buffer_[64];
    size_t used_;
};

} // namespace HxCrypt::BSafe
