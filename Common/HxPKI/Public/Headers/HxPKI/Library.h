// Start-up and shut-down of the PKI library, the transport table, the request preferences of
// an operation and unique identifiers.
//
// Request preferences, in section "HxPKI": "<Operation>:ReqRevCheck" (integer; 2 for Sign
// and Verify, 0 for Encrypt and Decrypt when absent), "Sign:ReqSigPropRetrieval" and
// "Verify:ReqSigPropVerification" (booleans, false when absent), "Verify:RevCheckTrust"
// (boolean or integer, non-zero is true; true when absent).  Writers keep them as
// "HxPKI" -> operation -> flag in a preference cabinet.
#pragma once
#include <utility>
#include <HxUtil/Cab.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/OutputIterator.h>
#include <HxUtil/Text.h>
#include <HxUtil/VirtualDestructor.h>

#include <cstdint>

namespace HxPKI {

class Context;
class IPrefContext;

// Provider registry, signature-factory registries and transport table, in that order;
// Terminate deletes them (providers stay).
void Initialize();
void Terminate();
bool IsInitialized();
// Has no effect.
void ContextNotify(Context& context);

class URL;

// One network exchange of the PKI layer, chosen by URL scheme and request kind ("CRL",
// "OCSP", "TSP", "CERT", "SOAP").
class ITransport : public HxUtil::VirtualDestructor {
public:
    using Output = HxUtil::IOutputIterator<HxUtil::CMemBlob>;
    // A new transport of the same class, scheme and kind, owned by the caller.
    virtual ITransport* Clone() const = 0;
    // The texts the transport was made with (as registered).
    virtual HxUtil::STLBasicString GetScheme() const = 0;
    virtual HxUtil::STLBasicString GetKind() const = 0;
    // A header (name, value) for the exchanges to come; a transport that writes its own
    // headers ignores it.
    virtual void AddHeader(const std::pair<HxUtil::STLBasicString, HxUtil::STLBasicString>& header) {
        (void)header;
    }
    // One exchange: request is ignored by kinds that only fetch; each object received goes
    // to output as one blob; timeout in milliseconds, 0 for the transport's default.  The
    // user's cancel arrives as a CancelException.
    virtual void Send(Context& context, const URL& url, const HxUtil::IConstMem& request,
                      Output& output, uint32_t timeout) = 0;
};
// Makes a transport for the registered scheme and kind texts.
using TransportFactory = ITransport* (*)(const char* scheme, const char* kind);
// The first registration of a (scheme, kind) pair stays; letter case is ignored.
void RegisterTransport(const char* scheme, const char* kind, TransportFactory factory);
// A new transport made with the registered texts, owned by the caller; 0x30000182 when none is
// registered (or the library is not started).
ITransport* CreateTransport(const char* scheme, const char* kind);

enum Operation : int32_t { kSign = 0, kVerify = 1, kEncrypt = 2, kDecrypt = 3 };
const char* OperationText(Operation operation);

int32_t GetReqRevCheck(Operation operation, const IPrefContext& prefs);
// Sign and Verify only.
bool GetReqSigProp(Operation operation, const IPrefContext& prefs);
bool GetRevCheckTrust(const IPrefContext& prefs);
// Answers cab, which now holds "HxPKI" -> operation -> "ReqRevCheck" = level.
HxUtil::CCab& SetReqRevCheck(HxUtil::CCab& cab, Operation operation, int32_t level);
// "ReqSigPropRetrieval" (Sign) or "ReqSigPropVerification" (Verify).
HxUtil::CCab& SetReqSigProp(HxUtil::CCab& cab, Operation operation, bool flag);

// 32 upper-case hexadecimal digits: the MD5 of 8 random bytes.
HxUtil::CText NewUniqueID();

} // namespace HxPKI
