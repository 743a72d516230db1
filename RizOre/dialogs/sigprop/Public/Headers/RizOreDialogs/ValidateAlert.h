// The alert that ends a validation the user asked for when the handler has no result display
// of its own ("rtkValidateAlert"): the signature's status icon and text, 'Okay' (nothing more),
// 'Butt' (the signature's properties) and 'LegB' (the signer's certificate).
#pragma once
#include <TarvSecurityHandler.h>

#include <cstdint>

class CDSSig;

// Runs the alert for the signature; its choice (0, 1 or 2) goes to choice when given.
void ShowValidateAlert(const TarvSecurityHandlerRec* handler, void* engine, CDSSig& sig,
                       int32_t* choice);
