// What the revocation checkers call of the signature operations: Verify validates a CRL's or
// an OCSP response's signer (kind 0) in the active verification session.
#pragma once
#include <HxPKI/SigOperations.h>
