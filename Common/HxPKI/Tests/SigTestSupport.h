// Helpers of the signing and verification tests: the fixtures of testdata/sig (made by
// make_sig_fixtures.sh), openssl and python3-asn1crypto as the judges of what is made here,
// and property providers that reserve room, fail or cancel.
#pragma once
#include "PkiTestSupport.h"

#include <HxPKI/PrefContext.h>
#include <HxPKI/Sessions.h>
#include <HxPKI/SigFactory.h>

#include <HxCrypt/Cert.h>
#include <HxCrypt/PrivateKey.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sigtest {

using pkitest::Bytes;
using pkitest::TempDir;

std::filesystem::path SigFile(const std::string& name);
HxUtil::CMemBlob SigLoad(const std::string& name);
// name.der, and the key of name.p8.der (owned by the caller).
HxCrypt::CCert Cert(const std::string& name);
HxCrypt::CPrivateKey* NewKey(const std::string& name);
// Writes the certificate name.der as PEM into the folder; its path.
std::string PemFile(const TempDir& dir, const std::string& name);
// Writes bytes into the folder; the path.
std::string Put(const TempDir& dir, const std::string& file, const HxUtil::IConstMem& bytes);
HxUtil::CMemBlob Get(const TempDir& dir, const std::string& file);

HxCrypt::CAlgorithmID Sha1();
// The exit status of a shell command (its output discarded).
int Status(const std::string& command);
// Lower-case hexadecimal.
std::string LowerHex(const HxUtil::IConstMem& bytes);
std::string Sha1Hex(const HxUtil::IConstMem& bytes);
// A copy with one bit of the byte at changed.
HxUtil::CMemBlob Changed(const HxUtil::IConstMem& bytes, uint32_t at);

// The code of what f throws and the code of that failure's innermost cause (0 for none, or
// for a cause that is not a SimpleException).
struct Failure {
    uint32_t code = 0;
    uint32_t cause = 0;
};
Failure FailureOf(const std::function<void()>& f);

// Registers both signature formats, PKCS#1 first, as the handler engine does.
void RegisterSignatureFormats();

// A CMS signature value as python3-asn1crypto reads it.
struct CmsView {
    std::vector<std::string> certs; // SHA-1 of each carried certificate, in order
    std::string digest;             // the first signer's digest algorithm, dotted
    std::vector<std::string> signedAttrs, unsignedAttrs; // types, dotted
    bool hasSignedAttrs = false;
    std::string content; // the encapsulated content in hex, "-" when detached
    int signers = 0;
    std::string firstSerial; // the first signer's serial number, decimal
};
CmsView Inspect(const HxUtil::IConstMem& contentInfo);

// Whether `openssl cms -verify` accepts the value, trusting the root of the fixtures (the
// value carries the rest of the chain); a detached value is checked over content.  out receives the content it writes.
bool OpensslVerifies(const TempDir& dir, const HxUtil::IConstMem& value,
                     const HxUtil::IConstMem* content, HxUtil::CMemBlob* out = nullptr);

// The DER of a SET OF holding one UTF8String: an attribute value set.
HxUtil::CMemBlob TextValueSet(const std::string& text);

// A property provider that reserves size bytes; it can fail or cancel when asked whether
// it is enabled or for its attribute.
template <class Kind> class SizedProp : public pkitest::FakePropProvider<Kind> {
public:
    using pkitest::FakePropProvider<Kind>::FakePropProvider;
    bool IsEnabled(HxPKI::Context& c, HxPKI::IPrefContext& p, HxPKI::ICertGraph* g) override {
        if (cancelWhenAsked) throw HxPKI::CancelException("SizedProp", __LINE__);
        return pkitest::FakePropProvider<Kind>::IsEnabled(c, p, g);
    }
    uint32_t GetMaxSize(HxPKI::Context&, HxPKI::IPrefContext&, HxPKI::ICertGraph*) override {
        return size;
    }
    uint32_t size = 0;
    bool cancelWhenAsked = false;
};
using SizedAuthProp = SizedProp<HxPKI::IAuthPropProvider>;
using SizedUnauthProp = SizedProp<HxPKI::IUnauthPropProvider>;

// A key that refuses every digest but SHA-1 (or every one) the way a key store does: a
// failure whose innermost cause is 0x30000180.
class PickyKey : public HxUtil::CBase, public HxCrypt::IPrivateKey {
public:
    PickyKey(HxCrypt::CPrivateKey* key, bool refuseAll, uint32_t code = 0x30000180u)
        : key_(key), refuseAll_(refuseAll), code_(code) {}
    HxUtil::CMemBlob decrypt(const HxUtil::IConstMem& bytes) override {
        return key_->decrypt(bytes);
    }
    HxUtil::CMemBlob sign(HxUtil::IDataSource& data,
                          const HxCrypt::CAlgorithmID& digest) const override;
    HxCrypt::CAlgorithmID getAlgorithmID() const override { return key_->getAlgorithmID(); }
    mutable std::vector<std::string> asked; // dotted digests

private:
    std::unique_ptr<HxCrypt::CPrivateKey> key_;
    bool refuseAll_;
    uint32_t code_;
};

} // namespace sigtest
