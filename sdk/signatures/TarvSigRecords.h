// Records of PDF signatures that cross between the signature layer, the security handlers and
// the host's signature plug-in: the signed bytes (the byte-range record), the placeholders of
// a signature being saved, and the requests handed to a handler to size, sign, check and show
// a signature, to accept its build data, and to the signature plug-in to make a reference.
//
// Fields stand in their documented order with native widths; a record's size field holds
// sizeof the record.  Numbers crossing here:
//   sub-filter kinds  0 none, 1 orvq.x509.rsa_sha1, 2 orvq.pkcs7.detached, 3 orvq.pkcs7.sha1
//   digest kinds      0 none, 1 MD5, 2 SHA-1, 3 SHA-256, 4 SHA-384, 5 SHA-512, 6 RIPEMD-160
//   signed objects    1 a PDF document, 2 FDF data, 3 further data
//   signature types   0 unknown, 1 approval, 2 certification
#pragma once
#include "TarvBase.h"
#include "TarvCabHFT.h"
#include "TarvDateHFT.h"
#include "TarvFileHFT.h"
#include "TarvPDModelHFT.h"
#include "TarvQelHFT.h"
#include "TarvTextHFT.h"
#include <cstddef>

extern "C" {

constexpr int32_t kTarvSubFilterNone = 0;
constexpr int32_t kTarvSubFilterX509RsaSha1 = 1;
constexpr int32_t kTarvSubFilterPkcs7Detached = 2;
constexpr int32_t kTarvSubFilterPkcs7Sha1 = 3;

constexpr int32_t kTarvDigestNone = 0;
constexpr int32_t kTarvDigestMD5 = 1;
constexpr int32_t kTarvDigestSHA1 = 2;
constexpr int32_t kTarvDigestSHA256 = 3;
constexpr int32_t kTarvDigestSHA384 = 4;
constexpr int32_t kTarvDigestSHA512 = 5;
constexpr int32_t kTarvDigestRIPEMD160 = 6;

// One range of signed bytes: [start, end); length is end - start where a producer stores it.
struct ByteRange {
    int32_t start;
    int32_t end;
    uint32_t length;
};

// The signed bytes of a signature.  Stream mode reads them from a file of the signature
// plug-in ("TelvorHFT" entries 3 and 4) into the caller's chunk buffer; memory mode (stream
// null) hands out pointers into buffer, which then holds all of the data.  The reading state
// (offset, rangeIndex) moves as chunks are handed out; rewinding sets both to 0.
struct ByteRangeRecord {
    uint32_t size;      // sizeof(ByteRangeRecord)
    TarvFile stream;    // the document's file, or null: memory mode
    int32_t offset;     // absolute position of the next byte to deliver
    int16_t rangeIndex; // the range being read
    int16_t rangeCount; // ranges in use, 1 to 3
    uint8_t* buffer;    // memory mode: the data; stream mode: the chunk buffer
    int32_t bufferSize; // memory mode: the data's length; stream mode: the buffer's capacity
    ByteRange ranges[3];
};

// The two placeholders of a signature dictionary being saved: the signature layer puts the
// objects in, the signature plug-in's save the positions in the saved file (lengths count
// every byte of the value as written, brackets and delimiters included).
struct PlaceholderRecord {
    TarvQelObj byteRange; // the /ByteRange array
    int32_t byteRangeOffset;
    int32_t byteRangeLength;
    TarvQelObj contents; // the /Contents string
    int32_t contentsOffset;
    int32_t contentsLength;
};

// What is signed, built by the caller of the signing: kind 1 a signature field (the field
// follows), kind 2 an object-layer document; kind 0 names a document only (properties).
struct SignTargetRecord {
    uint32_t size; // sizeof(SignTargetRecord)
    int32_t kind;
    TarvPDDoc document;
    TarvQelDoc qelDoc;
    TarvQelObj field; // kind 1: the signature field's dictionary
};

// The signature field being signed.  The field object is the field as the signature plug-in
// knows it (its terminal field dictionary); certLevel is -1 while none is chosen.  The
// signing dialog leaves the findings of the document-warnings review it ran in warnings, a
// direct dictionary of the document (null when none was run).
struct SignFieldRecord {
    TarvQelObj field;
    TarvQelObj fieldDict;
    uint16_t certify; // non-zero: the signature certifies the document
    TarvQelObj warnings;
    int32_t certLevel;
};

// A handler's signer authentication (registration word 15).
struct SigningRequest {
    uint32_t size; // sizeof(SigningRequest)
    uint32_t reserved4;
    uint32_t callerWord;
    uint16_t uiAllowed;
    TarvText callerText;
    TarvCab options;
    uint32_t status;     // out: 0 refuse, 1 a logged-in signer, 2 none
    uint32_t loginState; // out: 1, 2 or 3
    TarvCab certificates;
    TarvCab properties;
    TarvCab buildData;
    int32_t signedObject;
    SignTargetRecord* target;
    int32_t subFilterKind;
    int32_t digestMethod;
    int32_t sigType;
};

// The size query and the signing of registration word 17, told apart by sign.  The size query
// answers the largest value the handler may produce in length; signing answers the value in
// host memory (TarvSupport entry 1), which the caller frees.
struct SignatureSizeRequest {
    uint32_t size; // sizeof(SignatureSizeRequest)
    int32_t subFilterKind;
    int32_t digestMethod;
    const uint8_t* digest;   // signing: the layer's digest of the signed bytes, or null
    ByteRangeRecord* source; // signing: the signed bytes
    uint16_t sign;           // 0 size query, 1 signing
    uint8_t* value;          // out: the value
    uint32_t length;         // out: the size answer, or the value's length
    TarvCab results;
};
using SignRequest = SignatureSizeRequest;

// A handler's check of a signature (registration word 19).
struct VerifyRequest {
    uint32_t size; // sizeof(VerifyRequest)
    int32_t subFilterKind;
    int32_t digestMethod; // the digest the layer computed; 0 when the handler digests itself
    const uint8_t* digest;
    const uint8_t* value;
    uint32_t valueLength;
    TarvCab certificates;
    uint16_t revocationRequired;
    int32_t maxRevInfoCacheLifetime; // minutes, -1 for none
    TarvCab sigInfo;
    TarvCab results;
    ByteRangeRecord* source;
    const TarvDateRec* signingTime;
    int32_t sigType;
    TarvQelDoc qelDoc;
};

// The report of a signing session (the handler's end of signing): the cabinet the signing
// handed the session in, or null.
struct SignSessionReport {
    uint32_t size; // sizeof(SignSessionReport)
    TarvCab session;
};

// Opening a CMS envelope with one of the user's digital IDs (a handler's openCMSEnvelope): nine
// words, each as wide as a pointer, in this order for every caller and every handler.  Output
// fields start at 0; the handler allocates content and key with the host's memory service
// (TarvSupport entry 1), and the caller frees them.
struct TarvEnvelopeOpenRequest {
    uint32_t size;           // sizeof(TarvEnvelopeOpenRequest)
    const uint8_t* envelope; // the DER of a ContentInfo holding EnvelopedData
    uint32_t envelopeLength;
    uint8_t* content; // out: the decrypted content
    uint32_t contentLength;
    uint8_t* key; // out: the content-encryption key
    uint32_t keyLength;
    TarvCab certificates; // out: a new cabinet the caller owns, the certificates (DER) of the
                          // digital ID that opened it under "0", "1", ...; or null
    // Why the envelope is opened, read only when size covers it: 1 a document's permissions,
    // 2 a named crypt filter (an attachment), 3 every filter at once (a batch command).
    uint32_t mode;
};
static_assert(offsetof(TarvEnvelopeOpenRequest, envelope) == 1 * sizeof(void*));
static_assert(offsetof(TarvEnvelopeOpenRequest, envelopeLength) == 2 * sizeof(void*));
static_assert(offsetof(TarvEnvelopeOpenRequest, content) == 3 * sizeof(void*));
static_assert(offsetof(TarvEnvelopeOpenRequest, contentLength) == 4 * sizeof(void*));
static_assert(offsetof(TarvEnvelopeOpenRequest, key) == 5 * sizeof(void*));
static_assert(offsetof(TarvEnvelopeOpenRequest, keyLength) == 6 * sizeof(void*));
static_assert(offsetof(TarvEnvelopeOpenRequest, certificates) == 7 * sizeof(void*));
static_assert(offsetof(TarvEnvelopeOpenRequest, mode) == 8 * sizeof(void*));
static_assert(sizeof(TarvEnvelopeOpenRequest) == 9 * sizeof(void*));

// A handler's acceptance of the build data of a signature (registration word 18).
struct BuildCheckRequest {
    uint32_t size; // sizeof(BuildCheckRequest)
    TarvAtom filter;
    TarvAtom subFilter;
    int32_t version;
    int32_t revision;
    TarvCab buildFilter; // the entries of /Prop_Build /Filter
};

// A handler's showing of a signature's properties (registration word 21).
struct PropertiesRequest {
    uint32_t size; // sizeof(PropertiesRequest)
    TarvCab certificates;
    uint32_t reserved2;
    uint32_t reserved3;
    TarvCab sigInfo;
    uint32_t reserved5;
    int32_t mode; // in and out
    int32_t two;  // 2
    SignTargetRecord* document;
    TarvCab valueTexts;
    TarvCab properties;
};

// The transform parameters of a new reference ("TelvorHFT" entry 36).
struct ReferenceRequest {
    uint32_t size; // sizeof(ReferenceRequest)
    TarvQelDoc qelDoc;
    TarvQelObj params;   // a new, empty dictionary for the transform parameters
    TarvQelObj sigDict;  // the signature dictionary
    TarvAtom method;     // DocMDP, FieldMDP or Identity
    TarvQelObj argument; // DocMDP, Identity: an integer (the level); FieldMDP: the lock
    uint16_t reserved;
};

// The answer of the reference entries: kind 1 a missing component, the text the host's.
struct ReferenceAnswer {
    uint32_t reserved;
    int32_t kind;
    TarvText text;
};

} // extern "C"
