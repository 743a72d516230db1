#include "CryptCoders.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>

namespace tarv::pdf {
namespace {

constexpr size_t kBlock = 16;

struct CipherCtx {
    EVP_CIPHER_CTX* p = EVP_CIPHER_CTX_new();
    CipherCtx() {
        if (!p) Fail(kErrFilter, "AES set-up failed");
    }
    ~CipherCtx() { EVP_CIPHER_CTX_free(p); }
    CipherCtx(const CipherCtx&) = delete;
    CipherCtx& operator=(const CipherCtx&) = delete;
};

const EVP_CIPHER* AesCipher(size_t keyLength) {
    if (keyLength == 16) return EVP_aes_128_cbc();
    if (keyLength == 32) return EVP_aes_256_cbc();
    Fail(kErrParameter, "an AES key is 16 or 32 bytes");
}

const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

void Init(CipherCtx& ctx, std::string_view key, const unsigned char* iv, bool encrypt) {
    if (EVP_CipherInit_ex(ctx.p, AesCipher(key.size()), nullptr, Bytes(key), iv, encrypt) != 1)
        Fail(kErrFilter, "AES set-up failed");
}

// Runs in through the cipher, appending to out.
void CipherUpdate(CipherCtx& ctx, std::string_view in, std::string& out) {
    while (!in.empty()) {
        const size_t n = std::min<size_t>(in.size(), 1u << 30);
        const size_t at = out.size();
        out.resize(at + n + kBlock);
        int made = 0;
        if (EVP_CipherUpdate(ctx.p, reinterpret_cast<unsigned char*>(out.data() + at), &made,
                             Bytes(in), static_cast<int>(n)) != 1)
            Fail(kErrFilter, "AES failed");
        out.resize(at + static_cast<size_t>(made));
        in.remove_prefix(n);
    }
}

void CipherFinal(CipherCtx& ctx, std::string& out, const char* failure) {
    const size_t at = out.size();
    out.resize(at + kBlock);
    int made = 0;
    if (EVP_CipherFinal_ex(ctx.p, reinterpret_cast<unsigned char*>(out.data() + at), &made) != 1)
        Fail(kErrFilter, failure);
    out.resize(at + static_cast<size_t>(made));
}

class Rc4Stream final : public StreamCoder {
public:
    Rc4Stream(std::string_view key, size_t size) : s_(256), size_(size) {
        if (key.empty()) Fail(kErrParameter, "an empty RC4 key");
        for (int k = 0; k < 256; ++k)
            s_[k] = static_cast<uint8_t>(k);
        for (size_t k = 0, j = 0; k < 256; ++k) {
            j = (j + s_[k] + static_cast<uint8_t>(key[k % key.size()])) & 0xFF;
            std::swap(s_[k], s_[j]);
        }
    }
    size_t Size() const override { return size_; }
    void Update(std::string_view in, std::string& out) override {
        const size_t at = out.size();
        out.append(in);
        uint8_t* s = s_.data();
        for (size_t k = at; k < out.size(); ++k) {
            i_ = (i_ + 1) & 0xFF;
            j_ = (j_ + s[i_]) & 0xFF;
            std::swap(s[i_], s[j_]);
            out[k] = static_cast<char>(static_cast<uint8_t>(out[k]) ^ s[(s[i_] + s[j_]) & 0xFF]);
        }
    }
    void Final(std::string&) override {}

private:
    osutil::SecretBytes s_;
    size_t i_ = 0, j_ = 0;
    size_t size_;
};

class AesEncryptStream final : public StreamCoder {
public:
    AesEncryptStream(std::string_view key, size_t size)
        : size_(kBlock + (size / kBlock + 1) * kBlock) {
        if (RAND_bytes(iv_, sizeof iv_) != 1) Fail(kErrFilter, "no random bytes");
        Init(ctx_, key, iv_, true);
    }
    size_t Size() const override { return size_; }
    void Update(std::string_view in, std::string& out) override {
        Start(out);
        CipherUpdate(ctx_, in, out);
    }
    void Final(std::string& out) override {
        Start(out);
        CipherFinal(ctx_, out, "AES encryption failed");
    }

private:
    void Start(std::string& out) {
        if (started_) return;
        out.append(reinterpret_cast<const char*>(iv_), sizeof iv_);
        started_ = true;
    }
    CipherCtx ctx_;
    unsigned char iv_[kBlock];
    bool started_ = false;
    size_t size_;
};

class AesDecryptStream final : public StreamCoder {
public:
    AesDecryptStream(std::string_view key, size_t size, std::string_view tail) : key_(key) {
        AesCipher(key.size());
        if (size < 2 * kBlock || size % kBlock) {
            if (size == kBlock || size == 0) {
                empty_ = true;
                return;
            }
            Fail(kErrFilter, "AES data is not whole blocks");
        }
        if (tail.size() != kCoderTail) Fail(kErrParameter, "the tail of the AES data is missing");
        // The last block, decrypted under the block before it as IV, ends in the padding.
        CipherCtx last;
        Init(last, key, Bytes(tail), false);
        EVP_CIPHER_CTX_set_padding(last.p, 0);
        std::string plain;
        CipherUpdate(last, tail.substr(kBlock), plain);
        const uint8_t pad = plain.size() == kBlock ? static_cast<uint8_t>(plain.back()) : 0;
        bool ok = pad >= 1 && pad <= kBlock;
        for (size_t k = kBlock - (ok ? pad : 0); k < plain.size(); ++k)
            ok = ok && static_cast<uint8_t>(plain[k]) == pad;
        osutil::Cleanse(plain.data(), plain.size());
        if (!ok) Fail(kErrFilter, "AES data with a wrong padding");
        size_ = size - kBlock - pad;
    }
    size_t Size() const override { return size_; }
    void Update(std::string_view in, std::string& out) override {
        if (empty_) return;
        if (iv_.size() < kBlock) {
            const size_t n = std::min(in.size(), kBlock - iv_.size());
            iv_.append(in.substr(0, n));
            in.remove_prefix(n);
            if (iv_.size() < kBlock) return;
            Init(ctx_, key_.View(), Bytes(iv_), false);
            key_.Wipe();
        }
        CipherUpdate(ctx_, in, out);
    }
    void Final(std::string& out) override {
        if (empty_) return;
        if (iv_.size() < kBlock) Fail(kErrFilter, "AES data is not whole blocks");
        CipherFinal(ctx_, out, "AES data with a wrong padding");
    }

private:
    CipherCtx ctx_;
    osutil::SecretBytes key_;
    std::string iv_;
    bool empty_ = false;
    size_t size_ = 0;
};

} // namespace

std::string RunCoder(StreamCoder& coder, std::string_view data) {
    std::string out;
    out.reserve(coder.Size() + kBlock);
    coder.Update(data, out);
    coder.Final(out);
    return out;
}

std::unique_ptr<StreamCoder> Rc4Coder(std::string_view key, size_t size) {
    return std::make_unique<Rc4Stream>(key, size);
}

std::unique_ptr<StreamCoder> AesEncrypter(std::string_view key, size_t size) {
    return std::make_unique<AesEncryptStream>(key, size);
}

std::unique_ptr<StreamCoder> AesDecrypter(std::string_view key, size_t size,
                                          std::string_view tail) {
    return std::make_unique<AesDecryptStream>(key, size, tail);
}

std::string Rc4(std::string_view key, std::string_view data) {
    return RunCoder(*Rc4Coder(key, data.size()), data);
}

std::string AesEncrypt(std::string_view key, std::string_view data) {
    return RunCoder(*AesEncrypter(key, data.size()), data);
}

std::string AesDecrypt(std::string_view key, std::string_view data) {
    return RunCoder(*AesDecrypter(key, data.size(), TailOf(data)), data);
}

} // namespace tarv::pdf
