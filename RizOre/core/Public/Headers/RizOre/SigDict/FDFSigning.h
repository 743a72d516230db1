// Signing an FDF being built: the signature prepared through a security handler that can
// "signFDF", finished when the encoder writes the file, over the file's byte range.
#pragma once
#include "CFDFEncoder.h"
#include "CHxCab.h"

#include <TarvSecurityHandler.h>

// Who signs, from the signature's properties once the signing began: "Name" (the signer's
// common name unless the handler gave one) and "ContactInfo"; empty without the key.
struct FDFSigner {
    CHxText name;
    CHxText contactInfo;
};

// False without a handler, when the handler cannot sign FDFs, without an engine (the given one,
// else the handler's), or when the signing did not begin (the user cancelled, the handler
// declined).  params go to the signing as its options ("reason", "contactInfo", ...).  With
// signer, a signing that began fills it.
bool SignFDF(CFDFEncoder& fdf, TarvSecurityHandlerRec* handler, void* engine, bool interactive,
             const CHxCab& params, FDFSigner* signer = nullptr);
