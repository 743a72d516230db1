// The signature layer's procedures behind "RizOreHFT" entries 3 to 27 and "PrivRizOreHFT"
// entries 1 to 13 (sdk/TarvRizOreHFT.h), installed into the host bridge's tables before the
// host first asks for them.
#pragma once
#include <HxUtil/ConstMem.h>

#include <TarvPDModelHFT.h>

void InstallSigLayerTables();

// Adds to the document a crypt filter "DefEmbeddedFile" for the one recipient certificate;
// false when it cannot.  Set by the certificate-encryption code; none: entry 27 answers 0.
using EmbeddedFileFilterMaker = bool (*)(TarvPDDoc doc, const HxUtil::IConstMem& certificate);
EmbeddedFileFilterMaker SetEmbeddedFileFilterMaker(EmbeddedFileFilterMaker maker);
