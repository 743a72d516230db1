// The security-handler callbacks that open CMS envelopes for the crypt handler and list the
// user's certificates (fields of TarvSecurityHandlerRec).  The first takes the request record
// TarvEnvelopeOpenRequest (TarvSigRecords.h), the one record every caller and handler uses.
#pragma once
#include "TarvBase.h"
#include "TarvCabHFT.h"
#include "TarvSecurityHandler.h"

#include <cstddef>

// The older envelope-decryption callback (the record's word before forEachCredential): the
// content in host memory; 1 when opened.
extern "C" typedef int32_t (*TarvHandlerDecryptEnvelopeProc)(void* engine, const uint8_t* envelope,
                                                             uint32_t length, uint8_t** content,
                                                             uint32_t* contentLength,
                                                             uint16_t uiAllowed);
// forEachCredential: the DER certificates of the user's digital IDs under "0", "1", ...; 1 when
// listed.
extern "C" typedef int32_t (*TarvHandlerForEachCredentialProc)(void* engine, TarvCab out,
                                                               uint16_t uiAllowed);
// isOperationAvailable (TarvSecurityHandler.h): 1 when the operation can run now.

// The operation code of decryption (selectCredential and performOperation).
constexpr int32_t kTarvHandlerOpDecrypt = 12;
