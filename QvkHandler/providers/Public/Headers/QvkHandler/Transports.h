// The network transports of the PKI services: HTTP and HTTPS through the host's network
// service ("InetAxes"), LDAP through the LDAP client library.  The engine registers them once
// at start-up; callers make them by scheme and kind (HxPKI::CreateTransport).
#pragma once
#include <HxPKI/EFSErrorException.h>
#include <HxPKI/Library.h>
#include <HxPKI/MultiSession.h>
#include <HxUtil/Base.h>
#include <HxUtil/Exception.h>
#include <HxUtil/PImpl.h>
#include <HxUtil/SecretBytes.h>

#include <TarvLimits.h>

#include <cstdint>
#include <functional>
#include <string>

namespace Qvkline {

// The host's trust-manager access identifier of the document a time-stamp request serves,
// kept in the PKI context under "HxPKI.TMAccessID".
class TMAccess : public HxUtil::ISession {
public:
    explicit TMAccess(void* document) : document(document) {}
    void* document;
};

// Failure codes of the transports.
namespace TransportError {
constexpr uint32_t kServerNotFound = 0x3000010cu; // HTTP 404
constexpr uint32_t kNotLoaded = 0x40000101u;      // the host has no network service
constexpr uint32_t kService = 0x40000102u;        // any other failure of the service
constexpr uint32_t kNotConnected = 0x40000103u;   // offline, or no connection
constexpr uint32_t kHTTPFailure = 0x40000104u;    // the address could not be opened
constexpr uint32_t kSendError = 0x40000105u;      // the request body could not be written
constexpr uint32_t kAborted = 0x40000107u;
constexpr uint32_t kAuthorization = 0x40000108u;
constexpr uint32_t kProxy = 0x40000109u;
constexpr uint32_t kInvalidResponse = 0x4000010au;
constexpr uint32_t kConnectionLost = 0x4000010bu;
constexpr uint32_t kSSLCertificate = 0x4000010cu;
constexpr uint32_t kTooManyRedirects = 0x4000010du;
constexpr uint32_t kNoServer = 0x4000010eu; // the host name was not found
constexpr uint32_t kTimeout = 0x4000010fu;
} // namespace TransportError

// Answers above this size are refused (kService): the one bound of the host and the plug-in.
constexpr uint32_t kMaxAnswerSize = kTarvMaxObjectSize;

// What the credentials of a transfer come from besides its address: the user, asked after a
// first refusal (the engine's simple authentication dialog), and the password lockbox.
struct AuthenticationRequest {
    std::string server, realm, reason;
    int32_t attempt = 0;
    bool proxy = false;
};
struct HTTPCredentialServices {
    // Answers whether the user confirmed; absent: the user cancels.
    std::function<bool(const AuthenticationRequest&, std::string& user,
                       HxUtil::SecretBytes& password)>
        askUser;
    // The saved user name and password of a lockbox identifier; absent: none saved.
    std::function<bool(const std::string& id, std::string& user, HxUtil::SecretBytes& password)>
        lockbox;
};
void SetHTTPCredentialServices(HTTPCredentialServices services);

class CHTTPTransportImpl : public HxUtil::CBase {
public:
    CHTTPTransportImpl(const char* scheme, const char* kind) : scheme(scheme), kind(kind) {}
    HxUtil::STLBasicString scheme, kind;
};

class CHTTPTransport : public HxUtil::CBase,
                       public HxPKI::ITransport,
                       public HxUtil::PImpl<CHTTPTransportImpl> {
public:
    CHTTPTransport(const char* scheme, const char* kind);
    HxPKI::ITransport* Clone() const override;
    HxUtil::STLBasicString GetScheme() const override { return get()->scheme; }
    HxUtil::STLBasicString GetKind() const override { return get()->kind; }
    // The HTTP exchange writes its own headers: a header given is ignored.
    void AddHeader(const std::pair<HxUtil::STLBasicString, HxUtil::STLBasicString>&) override {}
    // GET for "CRL" and "CERT", POST for "OCSP", "TSP" and "SOAP"; the answer is one blob
    // (GET: always; POST: when not empty), put out before a failure is raised.
    void Send(HxPKI::Context& context, const HxPKI::URL& url, const HxUtil::IConstMem& request,
              Output& output, uint32_t timeout) override;
};

class CLDAPTransportImpl : public HxUtil::CBase {
public:
    CLDAPTransportImpl(const char* scheme, const char* kind) : scheme(scheme), kind(kind) {}
    HxUtil::STLBasicString scheme, kind;
};

class CLDAPTransport : public HxUtil::CBase,
                       public HxPKI::ITransport,
                       public HxUtil::PImpl<CLDAPTransportImpl> {
public:
    CLDAPTransport(const char* scheme, const char* kind);
    HxPKI::ITransport* Clone() const override;
    HxUtil::STLBasicString GetScheme() const override { return get()->scheme; }
    HxUtil::STLBasicString GetKind() const override { return get()->kind; }
    // Each value of the first entry found is one blob ("crossCertificatePair" values split
    // into their certificates).  A CRL fetch without a value fails and says the server and
    // the cause; a certificate fetch that finds no entry or value puts out nothing.
    void Send(HxPKI::Context& context, const HxPKI::URL& url, const HxUtil::IConstMem& request,
              Output& output, uint32_t timeout) override;
};

// ("http" and "https") x ("CRL", "OCSP", "TSP", "CERT", "SOAP").
void RegisterHTTPTransports();

// Whether the host's network service says it is offline (ready, and not online): the HTTP
// transports then fail with kNotConnected before asking anything.
bool HostIsOffline();
// ("ldap") x ("CRL", "CERT").
void RegisterLDAPTransports();

// Bounds of an LDAP exchange: a search that runs longer, or finds more entries, fails.
constexpr int kLDAPTimeLimitSeconds = 30;
constexpr int kLDAPSizeLimit = 100;
// An LDAP message longer than this (kMaxAnswerSize unless a test says less) fails the fetch
// (kService), as too large.
void SetLDAPMaxAnswer(uint32_t bytes);

} // namespace Qvkline
