// Settings layers (cabinets for HxPKI::CabPrefContext) of an offline verification and of a
// time-stamp request, the root revocation-information lifetime of a validation, and the
// stored time-stamp servers they name.
#pragma once
#include "CHxCab.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/Cab.h>
#include <QvkHandler/RootPrefContext.h>

#include <string>

namespace QvkHandler {

HxUtil::CCab QvkHandlerUtils_OfflineRevocationContext();
HxUtil::CCab QvkHandlerUtils_NoTimeStampContext();
// A validation's cap on the cache lifetime of the revocation information of the certificate
// the maker's root issued; the maker's root is the built-in one unless one was set.
OrvaneRootRevInfoMaxCacheLifetimePrefContext QvkHandlerUtils_RootLifetimeContext(
    int32_t maxLifetime);
// From the signer's certificate: the time-stamp server its time-stamp extension names and the
// archived revocation information its extension asks for; either one critical makes them
// required.
HxUtil::CCab QvkHandlerUtils_TimeStampContextFromCert(const HxCrypt::IBaseCert& cert);
// From a cabinet's "timeStamp" text: the time-stamp server and its lockbox id.
HxUtil::CCab QvkHandlerUtils_TimeStampContextFromText(const CHxCab& cab);
// From seed values: "timeStampspec" ("url", "flags" above 0: required) and "shouldAddRevInfo"
// (with the "flags" bit 0x20: required).
HxUtil::CCab QvkHandlerUtils_TimeStampContextFromSpec(const CHxCab& cab);
bool QvkHandlerUtils_HasTimeStampSpec(const CHxCab& cab);
// The "LockboxId" of the stored time-stamp server of that URL, or "".
std::string QvkHandlerUtils_GetTimeStampLockboxId(const std::string& url);

} // namespace QvkHandler
