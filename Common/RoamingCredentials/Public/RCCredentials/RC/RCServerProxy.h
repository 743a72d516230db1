// The client of one signing server for one account: the server configuration with its
// version and capability checks, the user's certificate chains, signing and decryption; and
// the exception of a server that cannot serve the client.
#pragma once
#include <HxCrypt/AlgorithmID.h>
#include <HxCrypt/Cert.h>
#include <HxPKI/Context.h>
#include <HxPKI/URL.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Functional.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/PImpl.h>
#include <HxUtil/SecretBytes.h>
#include <HxUtil/Text.h>

#include <RC/Decrypt.h>
#include <RC/Enroll.h>
#include <RC/KeyInfo.h>
#include <RC/ServerConfig.h>
#include <RC/Sign.h>
#include <RC/UserCert.h>

#include <cstdint>
#include <utility>

namespace RC {

class CapabilityMismatchException : public HxUtil::CErr {
public:
    // The kinds of mismatch; the error display picks its message by them.
    enum Kind : int32_t {
        kVersion = 0,
        kNoService = 1,      // neither server signing nor credential exchange
        kEnrollProtocol = 2,
        kAuthMechanism = 3,
        kDecrypt = 4,
    };
    using Names = HxUtil::CIterator<const RCString>;

    using HxUtil::CErr::CErr;
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    virtual int32_t GetKind() const = 0;
    virtual std::pair<float, float> GetClientVersions() const = 0;
    virtual std::pair<float, float> GetServerVersions() const = 0;
    virtual int32_t GetParam1() const = 0;
    virtual int32_t GetParam2() const = 0;
    virtual int32_t GetParam3() const = 0;
    virtual Names ClientEnrollProtocolsBegin() const = 0;
    virtual Names ClientEnrollProtocolsEnd() const = 0;
    virtual Names ServerEnrollProtocolsBegin() const = 0;
    virtual Names ServerEnrollProtocolsEnd() const = 0;
    virtual Names ClientMechanismsBegin() const = 0;
    virtual Names ClientMechanismsEnd() const = 0;
    virtual Names ServerMechanismsBegin() const = 0;
    virtual Names ServerMechanismsEnd() const = 0;
};

class CapabilityMismatchExceptionImpl final : public CapabilityMismatchException {
public:
    using NameList = HxUtil::STLVector<RCString>;

    CapabilityMismatchExceptionImpl(int32_t kind, float clientMin, float clientMax, float serverMin,
                                    float serverMax, const char* file, int32_t line);
    CapabilityMismatchExceptionImpl(int32_t kind, int32_t param1, int32_t param2, const char* file,
                                    int32_t line);
    // Kind 2 fills the enrollment-protocol lists, any other kind the mechanism lists.
    CapabilityMismatchExceptionImpl(int32_t kind, Names clientBegin, const Names& clientEnd,
                                    Names serverBegin, const Names& serverEnd, const char* file,
                                    int32_t line);
    CapabilityMismatchExceptionImpl(const CapabilityMismatchExceptionImpl& other) = default;

    HxUtil::ChainedException* Clone() const override;
    // Another capability mismatch of the same kind.
    bool Matches(const HxUtil::ChainedException* other) const override;
    int32_t GetKind() const override { return kind_; }
    std::pair<float, float> GetClientVersions() const override { return {clientMin_, clientMax_}; }
    std::pair<float, float> GetServerVersions() const override { return {serverMin_, serverMax_}; }
    int32_t GetParam1() const override { return param1_; }
    int32_t GetParam2() const override { return param2_; }
    int32_t GetParam3() const override { return param3_; }
    Names ClientEnrollProtocolsBegin() const override { return Begin(clientEnroll_); }
    Names ClientEnrollProtocolsEnd() const override { return End(clientEnroll_); }
    Names ServerEnrollProtocolsBegin() const override { return Begin(serverEnroll_); }
    Names ServerEnrollProtocolsEnd() const override { return End(serverEnroll_); }
    Names ClientMechanismsBegin() const override { return Begin(clientMechanisms_); }
    Names ClientMechanismsEnd() const override { return End(clientMechanisms_); }
    Names ServerMechanismsBegin() const override { return Begin(serverMechanisms_); }
    Names ServerMechanismsEnd() const override { return End(serverMechanisms_); }

private:
    static Names Begin(const NameList& list) { return PositionIn<RCString>(list.begin()); }
    static Names End(const NameList& list) { return PositionIn<RCString>(list.end()); }

    int32_t kind_ = 0;
    float clientMin_ = 0, clientMax_ = 0, serverMin_ = 0, serverMax_ = 0;
    int32_t param1_ = 0, param2_ = 0, param3_ = 0;
    NameList clientEnroll_, serverEnroll_, clientMechanisms_, serverMechanisms_;
};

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
    HxUtil::STLVector<int32_t> bundles;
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
    virtual HxUtil::CIterator<const int32_t> CredentialBundlesBegin() const;
    virtual HxUtil::CIterator<const int32_t> CredentialBundlesEnd() const;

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
