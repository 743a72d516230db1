// The LDAP transport: an anonymous search of the directory an "ldap" URL names, each value
// of the first entry found put out as one blob.  Directory failures put out nothing; the
// connection and the search are bounded in time and size, and an answer in bytes: a message
// longer than the bound is refused by the client library from its length alone, before its
// body is read, a connection stops receiving once the messages together pass the bound, and
// either way the fetch fails as too large.  Referrals are not chased: a connection the
// library opened for one would have none of these bounds.
#include <QvkHandler/Transports.h>

#include "LdapLibrary.h"

#include <HostAccess.h>
#include <HostFrame.h>

#include <HxCrypt/BER/Decoder.h>
#include <HxPKI/Providers/CRLRevChecker.h>
#include <HxPKI/URL.h>
#include <HxUtil/Logger.h>
#include <HxUtil/MemBlob.h>

#include <TarvInetAxesHFT.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <sys/time.h>
#include <vector>

namespace Qvkline {

namespace {

constexpr const char* kFile = "CLDAPTransport";

std::atomic<uint32_t> gMaxAnswer{kMaxAnswerSize};

[[noreturn]] void NotLDAP(const std::string& uri, int line) {
    HxPKI::GetRevocationLog().Printf(HxUtil::Logger::kWarning,
                                     "LDAP: the answer of %s is not LDAP", uri.c_str());
    throw HxUtil::SimpleException(TransportError::kInvalidResponse, kFile, line);
}

[[noreturn]] void TooLarge(const std::string& uri, int line) {
    HxPKI::GetRevocationLog().Printf(HxUtil::Logger::kWarning,
                                     "LDAP: the answer of %s is too large (more than %u bytes)",
                                     uri.c_str(), static_cast<unsigned>(gMaxAnswer.load()));
    throw HxUtil::SimpleException(TransportError::kService, kFile, line);
}

// A server that did not answer within the bound: said, and the fetch fails as timed out.
void TimedOut(int rc, const std::string& uri, int line) {
    if (rc != LDAP_TIMEOUT && rc != LDAP_TIMELIMIT_EXCEEDED) return;
    HxPKI::GetRevocationLog().Printf(HxUtil::Logger::kWarning,
                                     "LDAP: %s did not answer in time: timed out after %d s",
                                     uri.c_str(), kLDAPTimeLimitSeconds);
    throw HxUtil::SimpleException(TransportError::kTimeout, kFile, line);
}

std::string Str(const HxUtil::STLBasicString& s) {
    return std::string(s.data(), s.size());
}

bool Offline() {
    if (!gInetAxesHFT.hft) return false;
    return WithHostFrame(
        [] {
            return HostEntry<TarvInetAxes::StatusProc>(gInetAxesHFT, TarvInetAxes::kStatus)() == 0 &&
                   HostEntry<TarvInetAxes::OnlineProc>(gInetAxesHFT, TarvInetAxes::kOnline)() == 0;
        },
        [](uint32_t) { return false; });
}

// The certificates of a crossCertificatePair: forward ([0]) first, then reverse ([1]).
void SplitCrossPair(const HxUtil::IConstMem& value, HxPKI::ITransport::Output& output) {
    BER::CDecoder d(value);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    for (uint32_t tag : {0u, 1u}) {
        if (!d.hasMore() || d.currentRecord().tagClass != BER::kContext ||
            d.currentRecord().number != tag)
            continue;
        d.beginConstructed(BER::kContext, tag);
        while (d.hasMore())
            output.Put(d.readEncoded());
        d.endConstructed(BER::kContext, tag);
    }
}

// What a connection has received; past the bound its reads fail (ERANGE), and the library
// then gives the connection up.
struct Received {
    uint64_t bytes = 0;
    bool tooLarge = false;
    int first = -1; // the first byte: an LDAP message begins with a SEQUENCE (0x30)
};

int CountSetup(Sockbuf_IO_Desc* sbiod, void* arg) {
    sbiod->sbiod_pvt = arg;
    return 0;
}
int CountCtrl(Sockbuf_IO_Desc* sbiod, int opt, void* arg) {
    return LBER_SBIOD_CTRL_NEXT(sbiod, opt, arg);
}
ber_slen_t CountRead(Sockbuf_IO_Desc* sbiod, void* buf, ber_len_t len) {
    auto& r = *static_cast<Received*>(sbiod->sbiod_pvt);
    if (r.tooLarge) {
        errno = ERANGE;
        return -1;
    }
    const ber_slen_t n = LBER_SBIOD_READ_NEXT(sbiod, buf, len);
    if (n > 0 && r.first < 0) r.first = *static_cast<const unsigned char*>(buf);
    if (n > 0 && r.first != 0x30) { // what follows is no LDAP message, whatever its length says
        errno = EPROTO;
        return -1;
    }
    if (n > 0 && (r.bytes += static_cast<uint64_t>(n)) > gMaxAnswer) {
        r.tooLarge = true;
        errno = ERANGE;
        return -1;
    }
    return n;
}
ber_slen_t CountWrite(Sockbuf_IO_Desc* sbiod, void* buf, ber_len_t len) {
    return LBER_SBIOD_WRITE_NEXT(sbiod, buf, len);
}
Sockbuf_IO kCounting = {&CountSetup, nullptr, &CountCtrl, &CountRead, &CountWrite, nullptr};

struct Connection {
    const LdapLibrary& lib;
    Received received; // outlives the library's hold on it (ld is released first)
    LDAP* ld = nullptr;
    LDAPMessage* result = nullptr;
    BerElement* ber = nullptr;
    ~Connection() {
        if (ber) lib.ber_free(ber, 0);
        if (result) lib.msgfree(result);
        if (ld) lib.unbind_ext_s(ld, nullptr, nullptr);
    }
    // Each message read is bounded by its length, so an oversized value never sits in
    // memory, and all of them together by the count of what was received.
    bool Bound() {
        Sockbuf* sb = nullptr;
        ber_len_t most = gMaxAnswer;
        return lib.set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF) == LDAP_OPT_SUCCESS &&
               lib.get_option(ld, LDAP_OPT_SOCKBUF, &sb) == LDAP_OPT_SUCCESS && sb &&
               lib.ber_sockbuf_ctrl(sb, LBER_SB_OPT_SET_MAX_INCOMING, &most) == 1 &&
               lib.ber_sockbuf_add_io(sb, &kCounting, LBER_SBIOD_LEVEL_TRANSPORT, &received) == 0;
    }
    // Whether the call that answered rc was given up for a message, or for all of them, past
    // the bound (errno cleared before the call).
    bool TooLarge(int rc) const {
        return received.tooLarge || (rc == LDAP_SERVER_DOWN && errno == ERANGE);
    }
    bool NotLDAP() const { return received.first >= 0 && received.first != 0x30; }
};

void Fetch(const HxPKI::URL& url, bool crl, HxPKI::ITransport::Output& output) {
    const HxPKI::LDAPUrl ldapUrl(url.GetText().c_str(),
                                 crl ? "certificateRevocationList;binary" : nullptr, "base",
                                 "(objectClass=*)");
    std::vector<std::string> attributes;
    for (auto it = ldapUrl.GetAttributes(); !(it == ldapUrl.GetAttributesEnd()); ++it)
        attributes.push_back(Str(*it));
    if (!crl && attributes.empty()) attributes = {"cACertificate;binary", "crossCertificatePair;binary"};
    for (std::string& a : attributes)
        if (a.find(";binary") == std::string::npos) a += ";binary";
    std::vector<char*> names;
    for (std::string& a : attributes)
        names.push_back(a.data());
    names.push_back(nullptr);

    const std::string path = Str(url.GetPath()); // already percent-decoded
    const std::string base = path.empty() ? std::string() : path.substr(1);
    const std::string scopeText = Str(ldapUrl.GetScope());
    const int scope = scopeText == "one" ? LDAP_SCOPE_ONELEVEL
                      : scopeText == "sub" ? LDAP_SCOPE_SUBTREE
                                           : LDAP_SCOPE_BASE;
    const std::string filter = Str(ldapUrl.GetFilter());
    const int port = url.GetPort() > 0 ? url.GetPort() : 389;
    const std::string uri = "ldap://" + Str(url.GetHost()) + ":" + std::to_string(port);

    const LdapLibrary* loaded = Ldap();
    if (!loaded) return; // as a server that cannot be reached
    const LdapLibrary& lib = *loaded;
    Connection c{lib};
    if (lib.initialize(&c.ld, uri.c_str()) != LDAP_SUCCESS || !c.ld) return;
    int version = LDAP_VERSION3;
    timeval bound{kLDAPTimeLimitSeconds, 0};
    if (lib.set_option(c.ld, LDAP_OPT_PROTOCOL_VERSION, &version) != LDAP_OPT_SUCCESS) return;
    lib.set_option(c.ld, LDAP_OPT_NETWORK_TIMEOUT, &bound);
    lib.set_option(c.ld, LDAP_OPT_TIMEOUT, &bound);
    if (!c.Bound()) return;
    berval anonymous{0, nullptr};
    errno = 0;
    int rc = lib.sasl_bind_s(c.ld, nullptr, LDAP_SASL_SIMPLE, &anonymous, nullptr, nullptr, nullptr);
    if (c.NotLDAP()) NotLDAP(Str(url.GetDisplayText()), __LINE__);
    if (c.TooLarge(rc)) TooLarge(Str(url.GetDisplayText()), __LINE__);
    TimedOut(rc, Str(url.GetDisplayText()), __LINE__);
    if (rc != LDAP_SUCCESS) return;
    errno = 0;
    rc = lib.search_ext_s(c.ld, base.c_str(), scope, filter.c_str(), names.data(), 0, nullptr,
                           nullptr, &bound, kLDAPSizeLimit, &c.result);
    if (c.NotLDAP()) NotLDAP(Str(url.GetDisplayText()), __LINE__);
    if (c.TooLarge(rc)) TooLarge(Str(url.GetDisplayText()), __LINE__);
    TimedOut(rc, Str(url.GetDisplayText()), __LINE__);
    if (rc != LDAP_SUCCESS || !c.result) return;
    LDAPMessage* entry = lib.first_entry(c.ld, c.result);
    if (!entry) return;
    for (char* a = lib.first_attribute(c.ld, entry, &c.ber); a;
         a = lib.next_attribute(c.ld, entry, c.ber)) {
        const bool pair = std::strncmp(a, "crossCertificatePair", 20) == 0;
        berval** values = lib.get_values_len(c.ld, entry, a);
        lib.memfree(a);
        if (!values) continue;
        struct Values {
            const LdapLibrary& lib;
            berval** v;
            ~Values() { lib.value_free_len(v); }
        } held{lib, values};
        for (berval** v = values; *v; ++v) {
            if ((*v)->bv_len > gMaxAnswer) TooLarge(Str(url.GetDisplayText()), __LINE__);
            const HxUtil::CMemBlob bytes((*v)->bv_val, static_cast<uint32_t>((*v)->bv_len));
            if (pair)
                SplitCrossPair(bytes, output);
            else
                output.Put(bytes);
        }
    }
}

} // namespace

void SetLDAPMaxAnswer(uint32_t bytes) {
    gMaxAnswer = bytes;
}

CLDAPTransport::CLDAPTransport(const char* scheme, const char* kind)
    : HxUtil::PImpl<CLDAPTransportImpl>(HxUtil::HostNew<CLDAPTransportImpl>(scheme, kind)) {}

HxPKI::ITransport* CLDAPTransport::Clone() const {
    return new CLDAPTransport(get()->scheme.c_str(), get()->kind.c_str());
}

void CLDAPTransport::Send(HxPKI::Context&, const HxPKI::URL& url, const HxUtil::IConstMem&,
                          Output& output, uint32_t) {
    if (Offline()) throw HxUtil::SimpleException(TransportError::kNotConnected, kFile, __LINE__);
    if (strcasecmp(get()->kind.c_str(), "CRL") == 0)
        Fetch(url, true, output);
    else if (strcasecmp(get()->kind.c_str(), "CERT") == 0)
        Fetch(url, false, output);
}

namespace {
HxPKI::ITransport* MakeLDAP(const char* scheme, const char* kind) {
    return new CLDAPTransport(scheme, kind);
}
} // namespace

void RegisterLDAPTransports() {
    for (const char* kind : {"CRL", "CERT"})
        HxPKI::RegisterTransport("ldap", kind, &MakeLDAP);
}

} // namespace Qvkline
