// What the user reads when a server of the PKI services (a CRL location, an OCSP responder,
// a time-stamp authority) gives no usable answer: one warning line naming what was asked,
// the server and the cause, said once per server until the notices are forgotten (at the
// start of each validation and of each time-stamp request).
#pragma once
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <string>

namespace HxPKI {

// Logs "<what> server <server> (<protocol>): <cause>" at warning level to the revocation
// log, unless something was said of that server for that kind already.  what is the
// kind asked for ("CRL", "OCSP", "time-stamp"); server is an address without user
// information; protocol its scheme as the user names it ("HTTP", "LDAP").
void SayServerFailure(const std::string& what, const std::string& server,
                      const std::string& protocol, const std::string& cause);
// The protocol word of an address: its scheme in capitals.
std::string ProtocolOf(const std::string& server);

// Whether key is new among the notices (it is one of them from now on): a line that repeats
// for every try of one server is said only when this answers true.
bool FirstNotice(const std::string& key);
// The bound of one object read whole (a certificate, a CRL, an answer), the host's own
// (kTarvMaxObjectSize), for the code here that does not see the host's headers.
constexpr uint32_t kMaxObjectSize = 16u << 20;
// Logs "the <what> in <file> is not used: it is N MiB; the limit of a <what> is M MiB" at
// warning level, once per file: a file larger than the bound of one object read whole.
void SayFileTooLarge(const std::string& what, const std::string& file, uint64_t size,
                     uint64_t limit);
// The same for an item whose size is not known, only that it is past what the host decodes of
// one stream: "... is not used: it decodes to more than the host reads of one stream; ...".
void SayDecodesTooLarge(const std::string& what, const std::string& file, uint64_t limit);
// Forgets what was said, so that the next operation says its failures again.
void ForgetServerFailures();

// Why an answer is not the thing asked for, from its outer encoding: "the answer is empty",
// "not a CRL: it begins with 0x3c, not a SEQUENCE", "not a CRL: its encoding says 300
// bytes, the answer has 12", ... ; what is the name of the thing ("CRL", "OCSP response").
std::string WhyNotDecodable(const HxUtil::IConstMem& answer, const std::string& what);

// The user's word for a transport kind: "CRL", "OCSP", "time-stamp", "certificate", "SOAP".
std::string TransportKindWord(const std::string& kind);

} // namespace HxPKI
