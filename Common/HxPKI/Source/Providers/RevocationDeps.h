// What the revocation checkers call of the signature operations, as HxPKI/SigOperations.h of
// the signature-operations work declares them: Verify validates a CRL's or an OCSP
// response's signer (kind 0, the PKCS#1 value as a DER OCTET STRING) in the active
// verification session.  Replace this header by that one when both are in one tree.
#pragma once
#include <HxPKI/CertSource.h>
#include <HxPKI/Context.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/Sessions.h>

#include <HxUtil/Cab.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Time.h>

namespace HxPKI {

using VerifyHook = void (*)(Context& context, IDocVerSession* session);

struct VerifyHooks {
    VerifyHook afterSignature = nullptr;
    VerifyHook afterTime = nullptr;
    VerifyHook afterValidation = nullptr;
    VerifyHook afterRevocation = nullptr;
};

// The status of the verification (0 valid, 1 invalid, 2 unknown, 3 trouble), also left in the
// active verification session.  Failures are 0x30000401; the user's cancel throws the
// integer 1.
ValidityStatus Verify(Context& context, IPrefContext& prefs, int32_t sigKind,
                      const HxUtil::IConstMem& signatureValue, HxUtil::IDataSource& signedData,
                      const HxUtil::IConstMem& signerCert, ICertSource& extraCerts,
                      const HxUtil::CTime* time, HxUtil::CCab* evidence,
                      const VerifyHooks& hooks = {});

} // namespace HxPKI
