// The LDAP transport: an anonymous search of the directory an "ldap" URL names, each value
// of the first entry found put out as one blob.  The connection and the search are bounded in
// time and size, and an answer in bytes: a message longer than the bound is refused by the
// client library from its length alone, before its body is read, a connection stops
// receiving once the messages together pass the bound, and either way the fetch fails as too
// large.  Referrals are not chased: a connection the library opened for one would have none
// of these bounds.
//
// A CRL fetch that brings no value (no server, no entry, no attribute, a refused or broken
// exchange) fails, and the user reads the server and the cause; a certificate fetch that
// finds nothing in the directory puts out nothing, as a directory lookup that found no one.
#include <QvkHandler/Transports.h>

#include "LdapLibrary.h"

#include <HostAccess.h>
#include <HostFrame.h>

#include <HxCrypt/BER/Decoder.h>
#include <HxPKI/Providers/CRLRevChecker.h>
#include <HxPKI/ServerNotice.h>
#include <HxPKI/URL.h>
#include <HxUtil/Logger.h>
#include <HxUtil/MemBlob.h>

#include <TarvInetAxesHFT.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/time.h>
#include <vector>

namespace Qvkline {

namespace {

constexpr const char* kFile = "CLDAPTransport";

std::atomic<uint32_t> gMaxAnswer{kMaxAnswerSize};

std::string Str(const HxUtil::STLBasicString& s) {
    return std::string(s.data(), s.size());
}

// A fetch that ended without a value: what a certificate fetch takes for "nothing found".
class NothingFound : public HxUtil::SimpleException {
public:
    NothingFound(const char* file, int32_t line)
        : HxUtil::SimpleException(TransportError::kInvalidResponse, file, line) {}
};

// One fetch: its context, address and kind, and how it fails.
struct Exchange {
    std::string server; // the address as the user reads it
    std::string what;   // "CRL" or "certificate"

    void Say(const std::string& cause) const {
        HxPKI::SayServerFailure(what, server, "LDAP", cause);
    }
    [[noreturn]] void Fail(uint32_t code, const std::string& cause, int line) const {
        Say(cause);
        throw HxUtil::SimpleException(code, kFile, line);
    }
    // Nothing came back that fails the exchange itself; a CRL fetch says why.
    [[noreturn]] void Nothing(const std::string& cause, int line) const {
        if (what == "CRL") Say(cause);
        throw NothingFound(kFile, line);
    }
};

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

// The framing of the messages received, followed header by header: the length the last
// message said it has, and whether the stream stopped inside one.
struct Framing {
    uint8_t head[10] = {};
    uint32_t headLength = 0;
    uint64_t left = 0;     // body bytes of the current message still to come
    uint64_t declared = 0; // the size the last header said its message has
    uint64_t got = 0;      // bytes of the current message received
    bool headerSeen = false;

    void Feed(const uint8_t* bytes, uint64_t n) {
        while (n) {
            if (left) {
                const uint64_t take = left < n ? left : n;
                left -= take, bytes += take, n -= take, got += take;
                continue;
            }
            if (headLength == 0) got = 0;
            if (headLength < sizeof head) head[headLength++] = *bytes;
            ++bytes, --n, ++got;
            if (headLength < 2) continue;
            const uint32_t count = head[1] & 0x80 ? head[1] & 0x7Fu : 0u;
            if (count > 8 || headLength < 2 + count) {
                if (count > 8) headLength = 0; // no LDAP header: left to the library to refuse
                continue;
            }
            declared = count ? 0 : head[1];
            for (uint32_t i = 0; i < count; ++i)
                declared = (declared << 8) | head[2 + i];
            declared += 2 + count; // the whole message, its header with it
            headerSeen = true;
            left = declared - (2 + count);
            headLength = 0;
        }
    }
    bool InsideMessage() const { return left > 0 || headLength > 0; }
};

// What a connection has received; past the bound its reads fail (ERANGE), and the library
// then gives the connection up.
struct Received {
    uint64_t bytes = 0;
    bool tooLarge = false;
    int first = -1; // the first byte: an LDAP message begins with a SEQUENCE (0x30)
    Framing framing;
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
    if (n > 0) r.framing.Feed(static_cast<const uint8_t*>(buf), static_cast<uint64_t>(n));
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

    // After a call that answered rc (errno cleared before it, its own errno given): fails
    // the exchange with the cause unless rc is success.  The library refuses a message of
    // no length and one past the bound alike (ERANGE); the framing tells them apart.
    void Check(int rc, int error, const Exchange& x, const char* step, int line) const {
        if (received.first >= 0 && received.first != 0x30) {
            char text[80];
            std::snprintf(text, sizeof text, "the answer is not LDAP (it begins with 0x%02x)",
                          static_cast<unsigned>(received.first));
            x.Fail(TransportError::kInvalidResponse, text, line);
        }
        const bool refused = rc == LDAP_SERVER_DOWN && error == ERANGE;
        if (received.tooLarge || (refused && received.framing.declared > gMaxAnswer))
            x.Fail(TransportError::kService,
                   "the answer is too large (more than " + std::to_string(gMaxAnswer.load()) +
                       " bytes)",
                   line);
        if (refused && received.framing.headerSeen && received.framing.declared == 2)
            x.Fail(TransportError::kInvalidResponse, "the answer is an empty LDAP message", line);
        if (rc == LDAP_TIMEOUT || rc == LDAP_TIMELIMIT_EXCEEDED)
            x.Fail(TransportError::kTimeout,
                   std::string("the ") + step + " timed out after " +
                       std::to_string(kLDAPTimeLimitSeconds) + " s",
                   line);
        if (rc == LDAP_SUCCESS) return;
        if (rc == LDAP_SERVER_DOWN && received.bytes == 0)
            x.Fail(TransportError::kNotConnected, "cannot connect (refused, or no route to the host)",
                   line);
        if (rc == LDAP_SERVER_DOWN && received.framing.InsideMessage())
            x.Fail(TransportError::kConnectionLost,
                   received.framing.headLength
                       ? std::string("the answer was cut short inside a message's header")
                       : "the answer was cut short: " + std::to_string(received.framing.got) +
                             " of " + std::to_string(received.framing.declared) + " bytes came",
                   line);
        if (rc == LDAP_NO_SUCH_OBJECT) x.Nothing(std::string("the directory has no such entry"), line);
        const char* text = lib.err2string(rc);
        x.Fail(rc == LDAP_SERVER_DOWN || rc == LDAP_DECODING_ERROR ? TransportError::kInvalidResponse
                                                                   : TransportError::kService,
               std::string("the ") + step + " failed: " + (text ? text : "error") + " (" +
                   std::to_string(rc) + ")",
               line);
    }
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
    const Exchange x{Str(url.GetDisplayText()), crl ? "CRL" : "certificate"};

    const LdapLibrary* loaded = Ldap();
    if (!loaded) x.Fail(TransportError::kNotLoaded, "the LDAP client library cannot be loaded", __LINE__);
    const LdapLibrary& lib = *loaded;
    Connection c{lib};
    if (lib.initialize(&c.ld, uri.c_str()) != LDAP_SUCCESS || !c.ld)
        x.Fail(TransportError::kHTTPFailure, "the address cannot be used", __LINE__);
    int version = LDAP_VERSION3;
    timeval bound{kLDAPTimeLimitSeconds, 0};
    if (lib.set_option(c.ld, LDAP_OPT_PROTOCOL_VERSION, &version) != LDAP_OPT_SUCCESS || !c.Bound())
        x.Fail(TransportError::kService, "the connection cannot be set up", __LINE__);
    lib.set_option(c.ld, LDAP_OPT_NETWORK_TIMEOUT, &bound);
    lib.set_option(c.ld, LDAP_OPT_TIMEOUT, &bound);
    berval anonymous{0, nullptr};
    errno = 0;
    int rc = lib.sasl_bind_s(c.ld, nullptr, LDAP_SASL_SIMPLE, &anonymous, nullptr, nullptr, nullptr);
    c.Check(rc, errno, x, "bind", __LINE__);
    errno = 0;
    rc = lib.search_ext_s(c.ld, base.c_str(), scope, filter.c_str(), names.data(), 0, nullptr,
                          nullptr, &bound, kLDAPSizeLimit, &c.result);
    c.Check(rc, errno, x, "search", __LINE__);
    LDAPMessage* entry = c.result ? lib.first_entry(c.ld, c.result) : nullptr;
    const std::string named = base.empty() ? "(the root)" : base;
    if (!entry) x.Nothing("the directory has no entry " + named, __LINE__);
    bool any = false;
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
            if ((*v)->bv_len > gMaxAnswer)
                x.Fail(TransportError::kService,
                       "the answer is too large (more than " +
                           std::to_string(gMaxAnswer.load()) + " bytes)",
                       __LINE__);
            const HxUtil::CMemBlob bytes((*v)->bv_val, static_cast<uint32_t>((*v)->bv_len));
            if (pair)
                SplitCrossPair(bytes, output);
            else
                output.Put(bytes);
            any = true;
        }
    }
    if (!any) x.Nothing("the entry " + named + " has no " + attributes.front(), __LINE__);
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
    if (strcasecmp(get()->kind.c_str(), "CRL") == 0) {
        Fetch(url, true, output);
    } else if (strcasecmp(get()->kind.c_str(), "CERT") == 0) {
        try {
            Fetch(url, false, output);
        } catch (const NothingFound&) {
            // a directory that holds no such certificate
        }
    }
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
