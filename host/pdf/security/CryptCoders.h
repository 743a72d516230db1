// The ciphers of per-object encryption as coders that take stream data piece by piece: RC4, and
// AES in CBC mode with a 16-byte IV in front and PKCS#7 padding.  Each coder knows the length
// of its whole result before it has seen the data, so a writer can put /Length in front of the
// data and never hold a whole stream.
#pragma once
#include "pdf/model/Object.h"

#include <osutil/SecretBytes.h>

#include <memory>
#include <string>
#include <string_view>

namespace tarv::pdf {

// One stream's data turned piece by piece (decrypted or encrypted).
class StreamCoder {
public:
    virtual ~StreamCoder() = default;
    // The length of the whole result.
    virtual size_t Size() const = 0;
    // Appends to out what the next piece of input turns into.
    virtual void Update(std::string_view in, std::string& out) = 0;
    // Appends the rest once the input is all given; fails with kErrFilter for data that does not
    // end as the cipher needs.
    virtual void Final(std::string& out) = 0;
};

// How many of the last bytes of cipher text an AES decrypter needs to know its result's length.
constexpr size_t kCoderTail = 32;
inline std::string_view TailOf(std::string_view data) {
    return data.substr(data.size() - std::min(data.size(), kCoderTail));
}

// The whole of data through coder.
std::string RunCoder(StreamCoder& coder, std::string_view data);

// RC4 with key over size bytes (the same both ways).
std::unique_ptr<StreamCoder> Rc4Coder(std::string_view key, size_t size);
// AES-CBC encryption of size bytes under a fresh random IV; the key's length chooses AES-128
// or AES-256.
std::unique_ptr<StreamCoder> AesEncrypter(std::string_view key, size_t size);
// AES-CBC decryption of size bytes (IV first) whose last bytes are tail (TailOf the data).
// Fails with kErrFilter for data that is not whole blocks or whose padding is wrong; an empty
// value, or an IV alone as some producers write it, decrypts to nothing.
std::unique_ptr<StreamCoder> AesDecrypter(std::string_view key, size_t size, std::string_view tail);

// The whole-data forms, for strings and tests.
std::string Rc4(std::string_view key, std::string_view data);
std::string AesEncrypt(std::string_view key, std::string_view data);
std::string AesDecrypt(std::string_view key, std::string_view data);

} // namespace tarv::pdf
