// libFuzzer target over the certificate decoder: both stages on arbitrary bytes (DER, PEM or
// Base64), every accessor and extension, the comparisons; and what the value promises: a
// certificate read from its own encoding has the same encoding, to-be-signed part, signature,
// serial number and names, and copies agree.
#include "DecoderWalk.h"
#include "FuzzHost.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Extensions/CertExtensions.h>

namespace {

using fuzzhost::Require;
using fuzzwalk::Try;

void Walk(const HxUtil::CMemBlob& in) {
    const HxCrypt::CCert cert(in);
    fuzzwalk::WalkCert(cert);
    const HxUtil::CMemBlob der = cert.getEncoded();
    const HxCrypt::CCert again(der);
    Require(HxUtil::EqualMem(again.getEncoded(), der));
    Require(HxUtil::EqualMem(again.getTBSEncoding(), cert.getTBSEncoding()));
    Require(HxUtil::EqualMem(again.getSignatureValue(), cert.getSignatureValue()));
    Require(HxCrypt::encodingEquals(cert, again));
    Require(HxCrypt::encodingEquals(cert, der));
    const HxCrypt::CCert copy(cert);
    Require(HxCrypt::encodingEquals(copy, cert));
    Try([&] {
        const HxUtil::CMemBlob serial = cert.getSerialNumber();
        Require(HxUtil::EqualMem(again.getSerialNumber(), serial));
        Require(again.getSubject() == cert.getSubject());
        Require(again.getIssuer() == cert.getIssuer());
        Require(HxCrypt::sameCertID(cert, again));
        Require(HxCrypt::sameCertID(der, cert));
    });
    Try([&] {
        if (auto* ski = HxCrypt::getCertExtension<HxCrypt::CKeyIdentifier>(cert))
            (void)HxCrypt::certMatchesKeyIdentifier(*ski, cert);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzwalk::Run(data, size, {Walk});
}
