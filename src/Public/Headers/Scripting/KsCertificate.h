// Certificate script objects (class "Certificate"): the certificate's names, digests, serial
// number, key usage, validity and DER bytes as properties, with a writable "binary".
#pragma once
#include "KsValues.h"

#include "HxCrypt/Certificates/Cert.h"

#include <TarvDateHFT.h>
#include <TarvKsHFT.h>

// A new Certificate object holding a copy of the certificate.
CKs::Object MakeKsCertificateObject(const CKs::Context& ctx, const HxCrypt::CCert& cert);
// The certificate a Certificate object holds (borrowed), or null for any other object.
const HxCrypt::CCert* KsCertificateOf(TarvKsObject object);
// A script array of new Certificate objects.
CKs::Val KsArrayFromCerts(const CKs::Context& ctx, const std::vector<HxCrypt::CCert>& certs);
// A script array of strings.
CKs::Val KsArrayFromStrings(const CKs::Context& ctx, const std::vector<std::string>& strings);

// Writes a script Date for a host date-time record into a result cell; the validity
// properties are set through it.  The bundle installs the dialog toolkit's conversion; while
// none is installed, reading a validity raises the script-layer error.
using KsDateSetter = void (*)(TarvKsVal cell, const TarvDateRec& record);
void SetKsDateSetter(KsDateSetter setter);
