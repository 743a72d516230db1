// The signature layer's procedures behind "RizOreHFT" entries 3 to 27 and "PrivRizOreHFT"
// entries 1 to 13 (sdk/signatures/TarvRizOreHFT.h), installed into the host bridge's tables before the
// host first asks for them.
#pragma once
#include <HxUtil/ConstMem.h>

#include <TarvCabHFT.h>
#include <TarvPDModelHFT.h>

void InstallSigLayerTables();

// Entry 24: whether a certificate of the cabinet ("0", "1", ... to the first absent key) lists
// the test policy among its certificate policies; exceptions pass to the caller.
extern "C" TarvBool32 RizOreHFT_CabHasPolicyCertificate(TarvCab cab);
// Entry 18: the trust flags the trusted identities grant the certificate.
extern "C" uint32_t RizOreHFT_GetCertificateTrustFlags(const uint8_t* der, int32_t length,
                                                       TarvCab chain, TarvCab extra);

// Adds to the document a crypt filter "DefEmbeddedFile" for the one recipient certificate;
// false when it cannot.  Set by the certificate-encryption code; none: entry 27 answers 0.
using EmbeddedFileFilterMaker = bool (*)(TarvPDDoc doc, const HxUtil::IConstMem& certificate);
EmbeddedFileFilterMaker SetEmbeddedFileFilterMaker(EmbeddedFileFilterMaker maker);
