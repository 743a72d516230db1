// New self-signed digital IDs from a certificate specification cabinet, and the unlock
// time-out record the file provider keeps beside its digital IDs.
#pragma once
#include <HxCrypt/Algorithms/SecData.h>
#include <HxUtil/Cab.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Time.h>

#include <cstdint>
#include <optional>

namespace HxCrypt {

struct SelfSignedID {
    HxUtil::CMemBlob certificate; // DER
    CSecData privateKey;          // PKCS#8 PrivateKeyInfo DER, masked
};

// A new RSA key pair ("certspec:keysize", default 1024) and a self-signed certificate for
// the subject in "oRDN", with keyUsage, the digital-ID marker, an optional policy ("oCPS")
// and the alternative names "certspec:altcn", "certspec:alto" and "certspec:altou".
SelfSignedID buildSelfSignedCert(const HxUtil::CCab& spec);

// A positive, minimal INTEGER contents from random bytes: leading zeros dropped, a 00 put in
// front of a high first bit, never zero.
HxUtil::CMemBlob positiveSerial(const HxUtil::IConstMem& random);

class PasswordTimeout {
public:
    // A negative time-out is kept as 0 (always unlock again).
    explicit PasswordTimeout(int32_t seconds) { setTimeout(seconds); }

    void setTimeout(int32_t seconds) { timeout_ = seconds < 0 ? 0u : uint32_t(seconds); }
    uint32_t timeout() const { return timeout_; }
    void markUsed() { lastUse_.emplace(); }
    // True when the digital ID must be unlocked again.
    bool expired() const;

private:
    uint32_t timeout_ = 0;
    std::optional<HxUtil::CTime> lastUse_;
};

} // namespace HxCrypt
