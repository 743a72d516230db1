// The client of one signing server for one account: the server configuration with its
// version and capability checks, the user's certificate chains, signing and decryption.
#pragma once
#include "RC/CapabilityMismatch.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxPKI/Context.h>
#include <HxPKI/URL.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Functional.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/PImpl.h>
#include <HxUtil/SecretBytes.h>
#include <HxUtil/Text.h>

#include <RC/Credential.h>
#include <RC/Decrypt.h>
#include <RC/Enroll.h>
#include <RC/KeyInfo.h>
#include <RC/ServerConfig.h>
#include <RC/Sign.h>
#include <RC/UserCert.h>

#include <cstdint>
#include <utility>

namespace RC {

// The server's security-token types and the wire constants of its requests.
inline constexpr const char* kBearerTokenType = "urn:orvane:names:tarvix:security:authentication:saml:bearer:1.0";
inline constexpr const char* kHolderOfKeyTokenType =
    "urn:orvane:names:tarvix:security:authentication:saml:holder-of-key:1.0";
inline constexpr const char* kTimestampType = "urn:ietf:rfc:3161";
inline constexpr const char* kRevocationInfoType = "urn:orvane:names:tarvix:security:signature:properties:revocationInfo";
inline constexpr const char* kServerAction = "urn:orvane:names:tarvix:tqrv";

class RCServerProxyImpl : public HxUtil::CBase {
public:
    RCServerProxyImpl(HxPKI::Context& context, const HxPKI::URL& url, float minVersion, float maxVersion,
                      const HxUtil::CText& language);
    virtual ~RCServerProxyImpl();

    HxPKI::Context* context;
    HxPKI::URL url;
    float minVersion;
    float maxVersion;
    HxUtil::CText language;
    bool configFetched = false;
    ServerConfigResponse config;
    bool userCertFetched = false;
    Owned<UserCertResponse> userCerts;
    // Credential bundles: no operation fills the list.
    HxUtil::STLVector<CredentialBundle> bundles;
    Owned<SecurityToken> token;
    HxUtil::virtual_nullary_function<void>* errorHandler = nullptr; // owned
};

class RCServerProxy : public HxUtil::PImpl<RCServerProxyImpl> {
public:
    using Handler = HxUtil::virtual_nullary_function<void>;
    using Certs = HxUtil::CIterator<const HxCrypt::CCert>;

    RCServerProxy(HxPKI::Context& context, const HxPKI::URL& url, float minVersion, float maxVersion,
                  const HxUtil::CText& language);
    virtual ~RCServerProxy();
    RCServerProxy(const RCServerProxy&) = delete;
    RCServerProxy& operator=(const RCServerProxy&) = delete;

    // The end-entity certificate of each fetched chain, in the server's order.
    virtual Certs EECertsBegin() const;
    virtual Certs EECertsEnd() const;
    // The CA certificates of every fetched chain, chain after chain.
    virtual Certs AllCertsBegin() const;
    virtual Certs AllCertsEnd() const;
    // Credential bundles are never fetched: begin equals end.
    virtual HxUtil::CIterator<const CredentialBundle> CredentialBundlesBegin() const;
    virtual HxUtil::CIterator<const CredentialBundle> CredentialBundlesEnd() const;

    HxPKI::URL GetURL() const;
    void SetSecurityToken(const SecurityToken& token);
    void ClearSecurityToken();
    const SecurityToken* GetSecurityToken() const { return get()->token.get(); }
    // Takes ownership of handler.
    void SetErrorHandler(Handler* handler);
    void ClearErrorHandler();

    // Fetched once (request, when given, only for that first fetch) and checked on every
    // call: an incompatible server is refused each time without a second request.
    const ServerConfigResponse& GetServerConfig(const ServerConfigRequest* request);
    // Sends only when nothing was fetched yet or refresh is set.
    void GetUserCert(const KeyInfo* keyInfo, bool refresh);
    // timestamp: -1 no Timestamp option, 0 one asking for none, else one asking for a
    // time-stamp; addRevocationInfo: 1 asks the server for revocation information.
    SignResponse Sign(const KeyInfo* keyInfo, const HxCrypt::CAlgorithmID& digestAlgorithm, int32_t signatureKind,
                      const HxUtil::IConstMem& digest, const AnyType* optionsBegin, const AnyType* optionsEnd,
                      const SigMetadata* metadata, int32_t timestamp, int32_t addRevocationInfo,
                      const HxUtil::IConstMem& revocationInfo);
    // The size the server reports for such a signature (over a fixed digest).
    int32_t PredictSignatureSize(const KeyInfo* keyInfo, const HxCrypt::CAlgorithmID& digestAlgorithm,
                                 int32_t signatureKind, const AnyType* optionsBegin, const AnyType* optionsEnd,
                                 const SigMetadata* metadata, int32_t timestamp, int32_t addRevocationInfo,
                                 const HxUtil::IConstMem& revocationInfo);
    HxUtil::SecretBytes Decrypt(const KeyInfo& keyInfo, const SignatureType& algorithm,
                                const Base64Binary& cipherText);

private:
    // Wraps the pending exception in code; calls the error handler, or throws.
    void HandleError(uint32_t code, int32_t line) const;
    SecurityToken AcquireSecurityToken(const ServerConfigResponse& config) const;
    static NameIdentifier GetSubjectNameIdentifier(const SecurityToken& token);
    // The header element carrying the token's bearer assertion, in main.
    static _wsse__Security* SetSecurityHeader(soap* main, const SecurityToken& token);
    void CheckConfig() const;
    SignResponse SendSign(const KeyInfo* keyInfo, const HxCrypt::CAlgorithmID& digestAlgorithm,
                          int32_t signatureKind, const HxUtil::IConstMem& digest, const AnyType* optionsBegin,
                          const AnyType* optionsEnd, const SigMetadata* metadata, int32_t timestamp,
                          int32_t addRevocationInfo, const HxUtil::IConstMem& revocationInfo, bool predictSize);
};

} // namespace RC
