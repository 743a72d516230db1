// Signing an FDF being built: the signature prepared through a security handler that can
// "signFDF", finished when the encoder writes the file, over the file's byte range.
#pragma once
#include "CFDFEncoder.h"
#include "CHxCab.h"

#include <TarvSecurityHandler.h>

// False without a handler, when the handler cannot sign FDFs, without an engine (the given one,
// else the handler's), or when the signing did not begin (the user cancelled, the handler
// declined).  params go to the signing as its options ("reason", "contactInfo", ...).
bool SignFDF(CFDFEncoder& fdf, TarvSecurityHandlerRec* handler, void* engine, bool interactive,
             const CHxCab& params);
