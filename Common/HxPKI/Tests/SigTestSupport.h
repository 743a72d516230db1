// Helpers of the signing and verification tests: the fixtures of testdata/sig (made by
// make_sig_fixtures.sh), openssl and python3-asn1crypto as the judges of what is made here,
// and property providers that reserve room, fail or cancel.
#pragma once
#include "PkiTestSupport.h"

#include <HxPKI/CertGraph.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/Sessions.h>
#include <HxPKI/SigFactory.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/Keys/PrivateKey.h>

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
    std::vector<std::string> certs;     // SHA-1 of each carried certificate, in order
    std::vector<std::string> attrCerts; // and of each attribute certificate
    std::string digest;                 // the first signer's digest algorithm, dotted
    std::vector<std::string> signedAttrs, unsignedAttrs; // types, dotted
    bool hasSignedAttrs = false;
    std::string content; // the encapsulated content in hex, "-" when detached
    int signers = 0;
    std::string firstSerial; // the first signer's serial number, decimal
};
CmsView Inspect(const HxUtil::IConstMem& contentInfo);

// Whether `openssl cms -verify` accepts the value, trusting the root of the fixtures (the
// value carries the rest of the chain); a detached value is checked over content.  out receives the
// content it writes.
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

// A chain builder with chains named by the test: each is a list of fixture names from the
// anchor down to the certificate's issuer, the certificate itself appended.  Links of the
// fixtures in trusted get "TrustFlags" 1.  Validation marks a certificate outside its
// validity at the time (0x8) on its link and the chain; it can be told to fail.
class ScriptedChainBuilder : public pkitest::Named<HxPKI::ICertGraphBuilder> {
public:
    using Named::Named;
    void Register() override { HxPKI::SPIRegistry::RegisterChainBuilder(this); }
    void BuildGraph(HxPKI::Context&, const HxCrypt::CCert& cert, HxPKI::ICertSource&,
                    HxPKI::ICertGraph& graph) override;
    void BuildACGraph(HxPKI::Context&, const HxCrypt::CAttrCert& cert, HxPKI::ICertSource&,
                      HxPKI::ICertGraph& graph) override;
    void ValidateChain(HxPKI::Context&, HxPKI::IPrefContext&, HxPKI::LinkIterator first,
                       HxPKI::LinkIterator end, HxPKI::ICertSource&, HxUtil::CCab& chainResults,
                       const HxUtil::CTime& time) override;

    std::vector<std::vector<std::string>> chains{{}};
    std::vector<std::string> trusted;
    uint32_t failValidation = 0; // a code to throw
    int built = 0, validated = 0;
    std::vector<std::string> validatedAt; // GeneralizedTime texts
};

// A revocation checker that finds the certificates of the fixtures in revoked revoked and
// every other certificate it judges good.
class ScriptedRevChecker : public pkitest::FakeRevChecker {
public:
    using FakeRevChecker::FakeRevChecker;
    uint8_t GetCapabilities() const override { return 63; }
    const char* GetProtocolID() const override { return "OCSP"; }
    void CheckChain(HxPKI::Context&, HxPKI::IPrefContext&, HxPKI::ICertSource&,
                    HxPKI::LinkIterator first, HxPKI::LinkIterator start, HxPKI::LinkIterator end,
                    HxUtil::CCab& evidence) override;

    std::vector<std::string> revoked;
    int checks = 0;
};

// A credential provider whose digital IDs are fixtures with their keys: creators come from
// the signature factory, decryption from the key.
class SoftCredProvider : public pkitest::FakeCredProvider {
public:
    using FakeCredProvider::FakeCredProvider;
    HxPKI::ISigCreator* CreateSigCreator(HxUtil::MultiSession& store,
                                         const HxPKI::CredPosition& cred, int32_t sigKind,
                                         const HxCrypt::CAlgorithmID& digest) override;
    void DecryptInit(HxUtil::MultiSession& store, const HxPKI::CredPosition& cred) override;
    HxUtil::CMemBlob DecryptUpdate(HxUtil::MultiSession& store,
                                   const HxUtil::IConstMem& ciphertext) override;
    HxUtil::CMemBlob DecryptFinal(HxUtil::MultiSession& store) override;

    // The fixture name.der with the key of name.p8.der.
    void Add(const std::string& name);
    // The credential of that fixture in the context.
    HxPKI::Credential Find(HxPKI::Context& context, const std::string& name);

    std::vector<std::string> names;  // beside credentials
    std::vector<std::string> events; // "creator:KIND:NAME", "decrypt:NAME"
    int created = 0;

private:
    std::string NameAt(const HxPKI::CredPosition& cred) const;
    std::string decrypting_;
};

// The request preferences of a test ("HxPKI" flags written into requests) over the
// defaults, a context, and the bytes to sign; made once the host is up.
class OperationTest : public pkitest::PkiTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Made at first use after requests changed (Reset forgets the one made).
    HxPKI::PrefContextComposition& Prefs();
    void ResetPrefs() { prefs_.reset(); }

public: // the cases of a table arrange them
    std::unique_ptr<HxUtil::CCab> requests;
    std::unique_ptr<HxPKI::Context> context;
    std::unique_ptr<HxUtil::CMemBlob> data;

private:
    std::unique_ptr<HxPKI::PrefContextComposition> prefs_;
};

} // namespace sigtest
