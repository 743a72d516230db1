// Per-object encryption of strings and streams (RC4, AES-128 and AES-256 in CBC mode) with the
// keys of a document's crypt filters, as the document's security handler.
//
// RC4 and AES-128 encrypt each object under its own key: the MD5 digest of the filter's key,
// the low three bytes of the object number and the low two bytes of the generation (and "sAlT"
// for AES), cut to the key's length plus five and at most 16 bytes.  AES-256 uses the filter's
// key itself.  AES data is a 16-byte IV followed by the CBC cipher text with PKCS#7 padding;
// every encryption draws a fresh IV.
//
// Never encrypted: the encryption dictionary and cross-reference streams (the seam's
// exemptions), the /Contents of signature dictionaries, metadata streams when metadata stays
// clear, and anything whose filter is /Identity.  A stream whose first filter is /Crypt names
// its own filter in /DecodeParms /Name; embedded files use /EFF.
#pragma once
#include "Crypt.h"
#include "CryptCoders.h"
#include "pdf/model/Document.h"

#include <osutil/SecretBytes.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarv::pdf {

enum class CryptMethod : uint8_t { Identity, RC4, AESV2, AESV3 };

// /V2 RC4, /AESV2 (and the older /AESV1) AES-128, /AESV3 AES-256, /None and /Identity none.
std::optional<CryptMethod> MethodFromName(std::string_view name);
const char* MethodName(CryptMethod method);

// What an encryption dictionary says about the filters.  For /V 1 to 3 there is one filter,
// named kSingleFilter, with RC4 under the document key.
struct CryptLayout {
    int v = 0;
    int lengthBytes = 5; // /Length in bytes (for /V 1 to 3)
    std::string stmF = "Identity";
    std::string strF = "Identity";
    std::string eff; // empty: as stmF
    std::map<std::string, CryptMethod> methods;
    bool encryptMetadata = true;
};
inline constexpr const char* kSingleFilter = "";

// Reads /V, /Length, /CF (each entry's /CFM), /StmF, /StrF, /EFF and /EncryptMetadata.  Fails
// with kErrSyntax for what it cannot read: an unknown /V or /CFM, a filter name missing from
// /CF, an RC4 key longer than 16 bytes or shorter than 5.
CryptLayout ReadCryptLayout(Document& doc, const Object& encrypt);

// The names of filters that need a key: those that /StmF, /StrF, /EFF name, plus every other
// entry of /CF (a stream may name it), without /Identity.
std::vector<std::string> FiltersNeedingKeys(const CryptLayout& layout);

class ObjectCrypt : public SecurityHandler {
public:
    explicit ObjectCrypt(CryptLayout layout);

    // The key of a named filter (kSingleFilter for /V 1 to 3).  Fails with kErrParameter for a
    // filter the layout does not have, or a length its method does not take (AES-128: 16,
    // AES-256: 32, RC4: 5 to 16).
    void SetKey(const std::string& filter, std::string_view key);
    bool HasKey(const std::string& filter) const;
    const CryptLayout& Layout() const { return layout_; }

    std::string DecryptString(std::string_view bytes, uint32_t num, uint16_t gen) override;
    std::string EncryptString(std::string_view bytes, uint32_t num, uint16_t gen) override;
    std::unique_ptr<StreamCoder> StreamDecrypter(size_t size, std::string_view tail, uint32_t num,
                                                 uint16_t gen, const Node& dict) override;
    std::unique_ptr<StreamCoder> StreamEncrypter(size_t size, uint32_t num, uint16_t gen,
                                                 const Node& dict) override;

private:
    struct Filter {
        CryptMethod method = CryptMethod::Identity;
        osutil::SecretBytes key;
        bool keyed = false;
    };
    const Filter& For(const std::string& name) const;
    const Filter& ForStream(const Node& dict) const;
    // The coder of size bytes (whose last bytes are tail when decrypting); null for Identity.
    std::unique_ptr<StreamCoder> Coder(bool encrypt, const Filter& f, size_t size,
                                       std::string_view tail, uint32_t num, uint16_t gen) const;
    std::string Apply(bool encrypt, const Filter& f, std::string_view data, uint32_t num,
                      uint16_t gen) const;

    CryptLayout layout_;
    std::map<std::string, Filter> filters_;
};

// The key of one object, for tests (the ciphers are in CryptCoders.h).
osutil::SecretBytes ObjectKey(std::string_view key, uint32_t num, uint16_t gen, bool aes);

} // namespace tarv::pdf
