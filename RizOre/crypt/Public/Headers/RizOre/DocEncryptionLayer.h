// The certificate-security layer behind the documents' script encryption methods.
#pragma once
#include "HxUtil/ConstMem.h"

#include <TarvPDModelHFT.h>

// Makes the layer the one the methods use.
void InstallDocEncryptionLayer();
// The signature layer's import of a data object for a recipient: a crypt filter
// "DefEmbeddedFile" (the default cipher) whose key goes to the one certificate, added to the
// document's new certificate security or made its new security; false when it cannot.
bool MakeEmbeddedFileFilter(TarvPDDoc doc, const HxUtil::IConstMem& certificate);
