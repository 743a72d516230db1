// MD2 (RFC 1319), computed here: the distribution's OpenSSL no longer carries it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace HxCrypt::BSafe {

class Md2 {
public:
    static constexpr size_t kDigestSize = 16;

    Md2() { Init(); }
    ~Md2();
    Md2(const Md2&) = delete;
    Md2& operator=(const Md2&) = delete;

    void Init();
    void Update(const uint8_t* data, size_t len);
    void Final(uint8_t out[kDigestSize]); // leaves the state wiped and re-initialised

private:
    void Compress(const uint8_t block[16]);

    uint8_t state_[48];
    uint8_t checksum_[16];
    uint8_t buffer_[16];
    size_t used_;
};

} // namespace HxCrypt::BSafe
