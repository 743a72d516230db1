// The security-handler callbacks that open CMS envelopes for the crypt handler and list the
// user's certificates (fields of TarvSecurityHandlerRec), and the request record of the first.
#pragma once
#include "TarvBase.h"
#include "TarvCabHFT.h"
#include "TarvSecurityHandler.h"

#include <cstddef>

// What openCMSEnvelope is given and fills.  Output fields start at 0; the handler allocates
// content and key with the host's memory service, and the caller frees them.
struct TarvEnvelopeOpenRequest {
    uint32_t size;           // sizeof(TarvEnvelopeOpenRequest)
    const uint8_t* envelope; // the DER of a ContentInfo holding EnvelopedData
    uint32_t envelopeLength;
    uint8_t* content; // out: the decrypted content
    uint32_t contentLength;
    uint8_t* key; // out: the content-encryption key
    uint32_t keyLength;
    TarvCab certificates; // out: the certificates of the digital ID that opened it, or null
    uint32_t mode;        // 1 permissions, 2 a named crypt filter, 3 every filter at once
};

// openCMSEnvelope: 1 when opened.
extern "C" typedef int32_t (*TarvHandlerOpenCMSEnvelopeProc)(void* engine,
                                                             TarvEnvelopeOpenRequest* request,
                                                             uint16_t uiAllowed);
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
