// The signing-server proxy of an account and the capability-mismatch exception.
#include "RC/RCServerProxy.h"

#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxUtil/DataSource.h>
#include <RC/AuthFactory.h>
#include <RC/SoapContext.h>
#include <RC/SoapErrors.h>

#include <memory>

namespace RC {

namespace {

// Sends an account's requests to its signing server over SOAP: configuration, certificates,
// decryption and signing. A request first gets the server configuration, which is fetched once and
// kept, then a security token; it builds its message in the utility context and goes out through
// Call with a header made from that token. Configuration, certificates, token and error handler
// live in one shared RCServerProxyImpl. Failures of these requests end in HandleError, which
// throws or calls the installed handler; if that returns, the request gives back a fallback value.
constexpr const char* kFile = "RCServerProxy";
constexpr float kTolerance = 0.01f;

// The end-entity certificate of each chain.
class EECertIterator : public HxUtil::CBase, public HxUtil::IIterator<const HxCrypt::CCert> {
public:
    using It = HxUtil::STLVector<UserCertChain>::const_iterator;
    explicit EECertIterator(It at) : at_(at) {}
    HxUtil::IIterator<const HxCrypt::CCert>* Clone() const override { return new EECertIterator(at_); }
    const HxCrypt::CCert& Get() const override { return at_->GetEECertificate(); }
    bool Equals(const HxUtil::IIterator<const HxCrypt::CCert>* other) const override {
        auto* same = dynamic_cast<const EECertIterator*>(other);
        return same && same->at_ == at_;
    }
    void Next() override { ++at_; }

private:
    It at_;
};

} // namespace

// The CA certificates of every chain, chain after chain, skipping chains without any.
class IteratorImpl : public HxUtil::CBase, public HxUtil::IIterator<const HxCrypt::CCert> {
public:
    using It = HxUtil::STLVector<UserCertChain>::const_iterator;
    using Inner = HxUtil::STLVector<HxCrypt::CCert>::const_iterator;

    // At the first CA certificate of the range, or at its end.
    IteratorImpl(It begin, It end, bool atEnd) : begin_(begin), end_(end), chain_(atEnd ? end : begin) {
        // With atEnd, chain_ starts at end_ and Settle leaves hasInner_ false. A begin whose
        // chains all lack CA certificates ends in the same state, so the two compare equal and the
        // range is empty.
        Settle();
    }
    // A unique_ptr cannot be copied, so the clone gets its own copy of the cached certificate.
    IteratorImpl(const IteratorImpl& other)
        : HxUtil::CBase(), begin_(other.begin_), end_(other.end_), chain_(other.chain_), inner_(other.inner_),
          hasInner_(other.hasInner_), cached_(other.cached_ ? new HxCrypt::CCert(*other.cached_) : nullptr) {}

    HxUtil::IIterator<const HxCrypt::CCert>* Clone() const override { return new IteratorImpl(*this); }
    const HxCrypt::CCert& Get() const override {
        // The certificate is copied on first use and kept, so the returned reference holds until
        // Next or the iterator's destruction. Get must not be called at the end, where inner_
        // points to no certificate.
        if (!cached_) cached_.reset(new HxCrypt::CCert(*inner_));
        return *cached_;
    }
    bool Equals(const HxUtil::IIterator<const HxCrypt::CCert>* other) const override {
        auto* same = dynamic_cast<const IteratorImpl*>(other);
        if (!same || same->begin_ != begin_ || same->end_ != end_ || same->chain_ != chain_) return false;
        // At the end inner_ may hold a leftover position, so it is compared only when both stand
        // on a certificate.
        return hasInner_ == same->hasInner_ && (!hasInner_ || inner_ == same->inner_);
    }
    void Next() override {
        // Without this, Get would go on returning the certificate just left.
        cached_.reset();
        if (chain_ == end_) return;
        ++inner_;
        // With chains of 2, 0 and 1 CA certificates, the second Next leaves the first chain,
        // Settle passes the empty one, and the third certificate comes from the last chain; the
        // third Next reaches the end.
        if (inner_ == chain_->GetCACertificates().end()) {
            ++chain_;
            Settle();
        }
    }

private:
    // Moves on to the first chain from here that has CA certificates.
    void Settle() {
        while (chain_ != end_ && chain_->GetCACertificates().empty()) ++chain_;
        hasInner_ = chain_ != end_;
        if (hasInner_) inner_ = chain_->GetCACertificates().begin();
    }

    It begin_, end_, chain_;
    Inner inner_{};
    bool hasInner_ = false;
    mutable std::unique_ptr<HxCrypt::CCert> cached_;
};

void CapabilityMismatchException::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void CapabilityMismatchException::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}

CapabilityMismatchExceptionImpl::CapabilityMismatchExceptionImpl(int32_t kind, float clientMin, float clientMax,
                                                                 float serverMin, float serverMax,
                                                                 const char* file, int32_t line)
    : CapabilityMismatchException(file, line), kind_(kind), clientMin_(clientMin), clientMax_(clientMax),
      serverMin_(serverMin), serverMax_(serverMax) {}

CapabilityMismatchExceptionImpl::CapabilityMismatchExceptionImpl(int32_t kind, int32_t param1, int32_t param2,
                                                                 const char* file, int32_t line)
    : CapabilityMismatchException(file, line), kind_(kind), param1_(param1), param2_(param2) {}

CapabilityMismatchExceptionImpl::CapabilityMismatchExceptionImpl(int32_t kind, Names clientBegin,
                                                                 const Names& clientEnd, Names serverBegin,
                                                                 const Names& serverEnd, const char* file,
                                                                 int32_t line)
    : CapabilityMismatchException(file, line), kind_(kind) {
    NameList& client = kind == kEnrollProtocol ? clientEnroll_ : clientMechanisms_;
    NameList& server = kind == kEnrollProtocol ? serverEnroll_ : serverMechanisms_;
    // The names are copied here, so the ranges need only last for the constructor call, as with
    // the local list in AcquireSecurityToken.
    for (; !(clientBegin == clientEnd); ++clientBegin) client.push_back(*clientBegin);
    for (; !(serverBegin == serverEnd); ++serverBegin) server.push_back(*serverBegin);
}

HxUtil::ChainedException* CapabilityMismatchExceptionImpl::Clone() const {
    return new CapabilityMismatchExceptionImpl(*this);
}

// Compares the kind alone; versions, parameters and name lists play no part.
bool CapabilityMismatchExceptionImpl::Matches(const HxUtil::ChainedException* other) const {
    auto* same = dynamic_cast<const CapabilityMismatchExceptionImpl*>(other);
    return same && same->kind_ == kind_;
}

// Keeps a pointer to the context, which must outlive the proxy since later requests use it again.
RCServerProxyImpl::RCServerProxyImpl(HxPKI::Context& context, const HxPKI::URL& url, float minVersion,
                                     float maxVersion, const HxUtil::CText& language)
    : context(&context), url(url), minVersion(minVersion), maxVersion(maxVersion), language(language) {}

RCServerProxyImpl::~RCServerProxyImpl() {
    delete errorHandler;
}

RCServerProxy::RCServerProxy(HxPKI::Context& context, const HxPKI::URL& url, float minVersion, float maxVersion,
                             const HxUtil::CText& language)
    : HxUtil::PImpl<RCServerProxyImpl>(
          HxUtil::HostNew<RCServerProxyImpl>(context, url, minVersion, maxVersion, language)) {}

RCServerProxy::~RCServerProxy() = default;

HxPKI::URL RCServerProxy::GetURL() const {
    return get()->url;
}

// Keeps a copy of the token. While it is set, AcquireSecurityToken returns it and asks no
// authentication server.
void RCServerProxy::SetSecurityToken(const SecurityToken& token) {
    get()->token.reset(new SecurityToken(token));
}

void RCServerProxy::ClearSecurityToken() {
    get()->token.reset();
}

void RCServerProxy::SetErrorHandler(Handler* handler) {
    // The proxy owns its handler and deletes the previous one. Setting the same pointer again must
    // stop here, or the handler would be deleted and then kept as a dangling pointer.
    if (handler == get()->errorHandler) return;
    delete get()->errorHandler;
    get()->errorHandler = handler;
}

void RCServerProxy::ClearErrorHandler() {
    delete get()->errorHandler;
    get()->errorHandler = nullptr;
}

void RCServerProxy::HandleError(uint32_t code, int32_t line) const {
    try {
        try {
            // Rethrows the exception being handled to sort it by type, so HandleError may only be
            // called from inside a catch block; with no current exception a bare throw ends the
            // program.
            throw;
        } catch (const HxUtil::CErr& caught) {
            HxUtil::SimpleException wrapped(code, kFile, line);
            wrapped.SetCause(caught);
            throw wrapped;
        } catch (...) {
            throw HxUtil::SimpleException(code, kFile, line);
        }
    } catch (const HxUtil::SimpleException&) {
        // Without a handler the wrapped exception goes to the caller. With one it is swallowed
        // unless the handler itself throws, and HandleError returns, so its callers need a result
        // to give back. The handler runs while the wrapped exception is current and can rethrow it
        // with a bare throw.
        if (!get()->errorHandler) throw;
        (*get()->errorHandler)();
    }
}

namespace {

// Calls and security headers use this context; requests and answers are built in the utility one.
soap* MainContext(HxPKI::Context& context) {
    return GetSoapContext(context, "main_SOAP", 1);
}
soap* UtilityContext(HxPKI::Context& context) {
    return GetSoapContext(context, "utility_SOAP", 0);
}

// One call of a generated stub over the main context: the header set just before it (when
// given) is let go after it, whatever the outcome, so that no later call carries it.
template <class Sent, class Answer>
void Call(soap* main, const HxPKI::URL& url, _wsse__Security* header,
          int (*stub)(soap*, const char*, const char*, Sent*, Answer*), Sent* sent, Answer* answer, int32_t line) {
    struct Reset {
        soap* main;
        ~Reset() { main->header = nullptr; }
    } reset{main};
    if (header) {
        auto* installed = static_cast<SOAP_ENV__Header*>(soap_malloc(main, sizeof(SOAP_ENV__Header)));
        if (!installed) throw HxUtil::SimpleException(0x10000002, kFile, 568);
        // soap_malloc returns memory with arbitrary contents, so the defaults must be set before
        // the header is used.
        soap_default_SOAP_ENV__Header(main, installed);
        installed->wsse__Security = soap_new__wsse__Security(main, -1);
        if (!installed->wsse__Security) ThrowSoapError(main, SOAP_EOM, kFile, 572);
        *installed->wsse__Security = *header;
        main->header = installed;
    }
    HxUtil::STLBasicString endpoint = url.GetText();
    int rc = stub(main, endpoint.c_str(), kServerAction, sent, answer);
    if (rc != SOAP_OK) ThrowSoapError(main, rc, kFile, line);
}

// Whether the server's range of versions meets the client's (single precision, 0.01 slack;
// a NaN meets nothing).
bool VersionsMeet(float a, float b, float m, float big) {
    const float e = kTolerance;
    // The ranges meet when the one that starts lower reaches the start of the other. Client 1.0 to
    // 2.0 and server 2.0 to 3.0 meet, as 1.99 is at most 2.01. Server 2.1 to 3.0 does not: 2.09
    // exceeds 2.01, and the second half fails because 2.1 is above 1.0. Slack on both sides lets a
    // gap of up to about 0.02 pass.
    return (a - e <= m - e && m - e <= b + e) || (m - e <= a - e && a - e <= big + e);
}

} // namespace

// Runs on each GetServerConfig that has a configuration, also a kept one. The server must offer
// credential exchange or server signing; either is enough.
void RCServerProxy::CheckConfig() const {
    const RCServerProxyImpl& d = *get();
    auto [m, big] = d.config.GetVersions();
    if (!VersionsMeet(d.minVersion, d.maxVersion, m, big))
        throw CapabilityMismatchExceptionImpl(CapabilityMismatchException::kVersion, d.minVersion, d.maxVersion,
                                              m, big, kFile, 440);
    if (!d.config.IsCredExchangeSupported() && !d.config.IsServerSigningSupported())
        throw CapabilityMismatchExceptionImpl(CapabilityMismatchException::kNoService, 0, 0, kFile, 444);
}

const ServerConfigResponse& RCServerProxy::GetServerConfig(const ServerConfigRequest* request) {
    RCServerProxyImpl& d = *get();
    try {
        // Fetched once per proxy: with a kept configuration the request argument has no effect,
        // because no call is made.
        if (!d.configFetched) {
            soap* main = MainContext(*d.context);
            soap* util = UtilityContext(*d.context);
            ServerConfigRequest sent(util, d.minVersion, d.maxVersion,
                                     RCString(HxUtil::ToString(d.language)));
            if (request) sent = *request;
            _tqrv__ServerConfigResponse* answer = SoapNew(util, soap_new__tqrv__ServerConfigResponse);
            Call(main, d.url, nullptr, soap_call___tqrv__GetServerConfig, sent.ToSoap(), answer, 420);
            d.config = ServerConfigResponse(util, answer);
            // Set before CheckConfig, so a server that does not fit is not asked again: later
            // calls meet the same mismatch in the kept configuration.
            d.configFetched = true;
            EndSoapContext(main);
            EndSoapContext(util);
        }
        CheckConfig();
    } catch (...) {
        HandleError(0x21000033, 450);
    }
    return d.config;
}

SecurityToken RCServerProxy::AcquireSecurityToken(const ServerConfigResponse& config) const {
    if (get()->token) return *get()->token;
    for (const AuthServerConfig& server : config.GetAuthServers()) {
        // The first entry with a registered type is the only one tried: if its login throws or
        // gives no token, the later entries are not used. The token is not stored here, so the
        // next request asks for one again.
        if (!AuthFactory::IsRegistered(server.GetType())) continue;
        std::unique_ptr<IAuth> auth = AuthFactory::CreateAuth(server.GetType(), HxPKI::URL(server.GetURL().c_str()));
        std::unique_ptr<SecurityToken> token = auth->GetSecurityToken();
        if (!token) throw HxUtil::SimpleException(0x22000037, kFile, 520);
        return *token;
    }
    HxUtil::STLVector<RCString> types;
    for (const AuthServerConfig& server : config.GetAuthServers()) types.push_back(server.GetType());
    throw CapabilityMismatchExceptionImpl(CapabilityMismatchException::kAuthMechanism, AuthFactory::MechanismsBegin(),
                                          AuthFactory::MechanismsEnd(), PositionIn<RCString>(types.begin()),
                                          PositionIn<RCString>(types.end()), kFile, 512);
}

NameIdentifier RCServerProxy::GetSubjectNameIdentifier(const SecurityToken& token) {
    const HxUtil::STLBasicString& type = token.GetType();
    // The token's type says which form its value must have; a type whose matching value is absent
    // is an error, not a reason to try the other form.
    if (type == kHolderOfKeyTokenType) {
        const SamlHoKAuth* hok = token.GetValue().GetSamlHoK();
        if (!hok) throw HxUtil::SimpleException(0x10000006, kFile, 540);
        return hok->GetAssertion().GetSubject();
    }
    if (type == kBearerTokenType) {
        const SamlBearerAuth* bearer = token.GetValue().GetSamlBearer();
        if (!bearer) throw HxUtil::SimpleException(0x10000006, kFile, 546);
        return bearer->GetAssertion().GetSubject();
    }
    throw HxUtil::SimpleException(0x22000038, kFile, 536);
}

_wsse__Security* RCServerProxy::SetSecurityHeader(soap* main, const SecurityToken& token) {
    // Stricter than GetSubjectNameIdentifier: a holder-of-key token has a subject there but is
    // refused here, so a request with one ends before it is sent.
    if (!(token.GetType() == kBearerTokenType)) throw HxUtil::SimpleException(0x22000038, kFile, 560);
    const SamlBearerAuth* bearer = token.GetValue().GetSamlBearer();
    if (!bearer) throw HxUtil::SimpleException(0x10000006, kFile, 563);
    SamlAssertion assertion = bearer->GetAssertion();
    SecurityHeader header(main, &assertion);
    // The header and assertion objects are local, so the result is written to an object allocated
    // in main, which Call then copies into the SOAP header. It must be used before main is ended.
    _wsse__Security* written = SoapNew(main, soap_new__wsse__Security);
    *written = *header.ToSoap();
    return written;
}

void RCServerProxy::GetUserCert(const KeyInfo* keyInfo, bool refresh) {
    RCServerProxyImpl& d = *get();
    // Without refresh the kept certificates stay, whatever keyInfo says.
    if (!refresh && d.userCertFetched) return;
    try {
        const ServerConfigResponse& config = GetServerConfig(nullptr);
        SecurityToken token = AcquireSecurityToken(config);
        soap* main = MainContext(*d.context);
        soap* util = UtilityContext(*d.context);
        UserCertRequest request(util, GetSubjectNameIdentifier(token), keyInfo);
        _tqrv__UserCertRequest* sent = request.ToSoap();
        _tqrv__UserCertResponse* answer = SoapNew(util, soap_new__tqrv__UserCertResponse);
        Call(main, d.url, SetSecurityHeader(main, token), soap_call___tqrv__GetUserCert, sent, answer, 610);
        // The old response goes only after the new call has worked, so a failed refresh leaves the
        // previous certificates in place. Replacing it makes iterators over the old chains
        // invalid.
        d.userCerts.reset(new UserCertResponse(util, answer));
        d.userCertFetched = true;
        EndSoapContext(main);
        EndSoapContext(util);
    } catch (...) {
        HandleError(0x21000034, 620);
    }
}

HxUtil::SecretBytes RCServerProxy::Decrypt(const KeyInfo& keyInfo, const SignatureType& algorithm,
                                           const Base64Binary& cipherText) {
    RCServerProxyImpl& d = *get();
    try {
        const ServerConfigResponse& config = GetServerConfig(nullptr);
        // Checked before a token is acquired, so no login takes place for a server that cannot
        // decrypt.
        if (!config.IsDecryptSupported())
            throw CapabilityMismatchExceptionImpl(CapabilityMismatchException::kDecrypt, 0, 0, kFile, 640);
        SecurityToken token = AcquireSecurityToken(config);
        soap* main = MainContext(*d.context);
        soap* util = UtilityContext(*d.context);
        DecryptRequest request(util, GetSubjectNameIdentifier(token), keyInfo, algorithm, cipherText.Bytes());
        _tqrv__DecryptRequest* sent = request.ToSoap();
        _tqrv__DecryptResponse* answer = SoapNew(util, soap_new__tqrv__DecryptResponse);
        Call(main, d.url, SetSecurityHeader(main, token), soap_call___tqrv__Decrypt, sent, answer, 655);
        DecryptResponse response(util, answer);
        HxUtil::SecretBytes plain = response.GetPlainText();
        EndSoapContext(main);
        EndSoapContext(util);
        return plain;
    } catch (...) {
        HandleError(0x21000039, 665);
    }
    // Reached only when the error handler returned; the empty result then stands for a failure.
    return HxUtil::SecretBytes();
}

SignResponse RCServerProxy::SendSign(const KeyInfo* keyInfo, const HxCrypt::CAlgorithmID& digestAlgorithm,
                                     int32_t signatureKind, const HxUtil::IConstMem& digest,
                                     const AnyType* optionsBegin, const AnyType* optionsEnd,
                                     const SigMetadata* metadata, int32_t timestamp, int32_t addRevocationInfo,
                                     const HxUtil::IConstMem& revocationInfo, bool predictSize) {
    // Nothing is caught here: Sign and PredictSignatureSize both call this inside their own try,
    // so its errors come out under the code they share.
    RCServerProxyImpl& d = *get();
    const ServerConfigResponse& config = GetServerConfig(nullptr);
    SecurityToken token = AcquireSecurityToken(config);
    soap* main = MainContext(*d.context);
    soap* util = UtilityContext(*d.context);

    // The caller's options keep their order and the one built below goes last, even when nothing
    // was set in it.
    HxUtil::STLVector<AnyType> options(optionsBegin, optionsEnd);
    AnyType mine(util);
    if (metadata) mine.SetSigMetadata(*metadata);
    // Three cases: -1 sends no timestamp element, 0 sends one set to false, and other values send
    // one set to true.
    if (timestamp != -1) mine.SetTimestamp(Timestamp(util, timestamp != 0, RCString(kTimestampType)));
    if (addRevocationInfo == 1) mine.SetAddRevocationInfo(AddRevocationInfo(util, RCString(kRevocationInfoType)));
    // Supplied revocation data travels as a property. The pointer range passed below covers just
    // that one item, and the null pair is an empty range.
    if (revocationInfo.Size()) {
        Property property(util, RCString(kRevocationInfoType),
                          AnyType(util, RevocationInfo(util, HxUtil::CMemBlob(revocationInfo))));
        mine.SetProperties(Properties(util, &property, &property + 1, nullptr, nullptr));
    }
    options.push_back(mine);

    NameIdentifier user = GetSubjectNameIdentifier(token);
    const RCString kind = SignatureTypeURI(signatureKind);
    SignRequest request(util, RCString(""), user, keyInfo, options.data(), options.data() + options.size(),
                        DigestMethod(util, DigestMethodURI(digestAlgorithm.getType()), RCString()),
                        HxUtil::CMemBlob(digest), SignatureType(kind), predictSize);
    _tqrv__SignRequest* sent = request.ToSoap();
    _tqrv__SignResponse* answer = SoapNew(util, soap_new__tqrv__SignResponse);
    Call(main, d.url, SetSecurityHeader(main, token), soap_call___tqrv__Sign, sent, answer, 720);
    SignResponse response(util, answer);
    // The reply must be of the kind asked for: a size for a prediction; for a signature no size,
    // no request id and the same signature type.
    if (predictSize) {
        if (!response.IsSizePrediction()) throw HxUtil::SimpleException(0x22000017, kFile, 760);
    } else if (response.IsSizePrediction() || !response.GetRequestID().IsEmpty() ||
               !(response.GetSignatureType() == kind)) {
        throw HxUtil::SimpleException(0x22000017, kFile, 730);
    }
    EndSoapContext(main);
    EndSoapContext(util);
    return response;
}

SignResponse RCServerProxy::Sign(const KeyInfo* keyInfo, const HxCrypt::CAlgorithmID& digestAlgorithm,
                                 int32_t signatureKind, const HxUtil::IConstMem& digest,
                                 const AnyType* optionsBegin, const AnyType* optionsEnd,
                                 const SigMetadata* metadata, int32_t timestamp, int32_t addRevocationInfo,
                                 const HxUtil::IConstMem& revocationInfo) {
    try {
        // A digest is required, and asking the server to add revocation data excludes supplying
        // it. The throw is inside the try, so the error handler sees it too.
        if (digest.Size() == 0 || (addRevocationInfo != 0 && revocationInfo.Size() != 0))
            throw HxUtil::SimpleException(0x10000007, kFile, 700);
        return SendSign(keyInfo, digestAlgorithm, signatureKind, digest, optionsBegin, optionsEnd, metadata,
                        timestamp, addRevocationInfo, revocationInfo, false);
    } catch (...) {
        HandleError(0x21000037, 740);
    }
    return SignResponse();
}

int32_t RCServerProxy::PredictSignatureSize(const KeyInfo* keyInfo, const HxCrypt::CAlgorithmID& digestAlgorithm,
                                            int32_t signatureKind, const AnyType* optionsBegin,
                                            const AnyType* optionsEnd, const SigMetadata* metadata,
                                            int32_t timestamp, int32_t addRevocationInfo,
                                            const HxUtil::IConstMem& revocationInfo) {
    try {
        if (addRevocationInfo != 0 && revocationInfo.Size() != 0)
            throw HxUtil::SimpleException(0x10000007, kFile, 750);
        // Always the digest of the same five bytes: the four characters and their zero.
        static const char kFixed[] = "0000";
        HxUtil::CDataSource fixed(HxUtil::CConstMem(kFixed, sizeof kFixed));
        // The result has the length that the algorithm produces, for example 32 bytes with
        // SHA-256, just as the digest of a document would.
        HxUtil::CMemBlob digest = HxCrypt::digest(digestAlgorithm, fixed);
        return SendSign(keyInfo, digestAlgorithm, signatureKind, digest, optionsBegin, optionsEnd, metadata,
                        timestamp, addRevocationInfo, revocationInfo, true)
            .GetSigSize();
    } catch (...) {
        HandleError(0x21000037, 770);
    }
    // A size of -1 tells the caller that the error handler took a failure.
    return -1;
}

RCServerProxy::Certs RCServerProxy::EECertsBegin() const {
    const auto& d = *get();
    // Before certificates are fetched both ends are value-initialized iterators, which compare
    // equal, so the range is empty.
    if (!d.userCerts) return Certs(new EECertIterator({}));
    return Certs(new EECertIterator(d.userCerts->GetChains().begin()));
}

RCServerProxy::Certs RCServerProxy::EECertsEnd() const {
    const auto& d = *get();
    if (!d.userCerts) return Certs(new EECertIterator({}));
    return Certs(new EECertIterator(d.userCerts->GetChains().end()));
}

// Walks the CA certificates of the chains and not the end-entity ones, which EECertsBegin gives.
RCServerProxy::Certs RCServerProxy::AllCertsBegin() const {
    const auto& d = *get();
    if (!d.userCerts) return Certs(new IteratorImpl({}, {}, true));
    const auto& chains = d.userCerts->GetChains();
    return Certs(new IteratorImpl(chains.begin(), chains.end(), false));
}

RCServerProxy::Certs RCServerProxy::AllCertsEnd() const {
    const auto& d = *get();
    if (!d.userCerts) return Certs(new IteratorImpl({}, {}, true));
    const auto& chains = d.userCerts->GetChains();
    // The same chain range as in AllCertsBegin is passed because Equals compares begin and end as
    // well.
    return Certs(new IteratorImpl(chains.begin(), chains.end(), true));
}

// Positions in the proxy's own list, so they must not be used after the proxy is gone.
HxUtil::CIterator<const CredentialBundle> RCServerProxy::CredentialBundlesBegin() const {
    return PositionIn<CredentialBundle>(get()->bundles.begin());
}

HxUtil::CIterator<const CredentialBundle> RCServerProxy::CredentialBundlesEnd() const {
    return PositionIn<CredentialBundle>(get()->bundles.end());
}

} // namespace RC
