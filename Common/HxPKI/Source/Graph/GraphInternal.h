// Pieces that the matcher, the graph services and the chain builder share.
#pragma once
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Keys/KeyInterfaces.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <HxUtil/Cab.h>
#include <HxUtil/MemBlob.h>

#include <string>

namespace HxPKI {

// The certificate's signature over its to-be-signed part, checked with key; each pair of
// certificate and key is checked once per run (CertSignatures.cpp).
bool VerifyCertSignature(const HxCrypt::IBaseCert& cert, HxCrypt::CPublicKey& key);
// Whether the certificate's issuer name equals its subject name.
bool IsSelfIssued(const HxCrypt::IBaseCert& cert);
// Appends value under the next list key ("0", "1", ...) of list.
void AppendToList(HxUtil::CCab& list, const HxUtil::IConstMem& value);
// The sub-cabinet under key, made empty first when absent; it borrows cab's entry.
HxUtil::CCab SubCab(HxUtil::CCab& cab, const char* key);
std::string Decimal(uint32_t n);

} // namespace HxPKI
