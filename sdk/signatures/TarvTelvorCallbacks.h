// The parameter blocks and procedure types of the callbacks in a TarvTelvorHandlerRec: what the
// signature plug-in hands a signature handler when it signs a field, validates it, shows its
// status, and signs or validates a dictionary or a caller's data.
//
// A field and a widget are object-layer objects passed by value; a handler atom of kTarvNullAtom
// names no handler; a script handler reference is a scripting object standing for a handler.
#pragma once
#include "TarvBase.h"
#include "TarvCabHFT.h"
#include "TarvPDModelHFT.h"
#include "TarvQelHFT.h"
#include "TarvTextHFT.h"

extern "C" {

// The block of the begin-signing callback.  The caller object is handed on to the signing
// preparation; a null object signs without building an appearance (an invisible field).
struct TarvTelvorSignParams {
    uint32_t size; // sizeof(TarvTelvorSignParams)
    TarvPDDoc document;
    TarvQelObj field;
    TarvQelObj widget;
    TarvQelObj callerObject;
    TarvAtom handlerAtom;
    void* scriptHandler;  // script handler reference, or null
    void* scriptOptions;  // script value with the signing options, or null
    uint16_t interactive; // non-zero: the user may be asked, alerts may be shown
    uint16_t certify;     // non-zero: a certification signature
    int32_t permission;   // the modification-detection permission asked, -1 none
};

// The block of the dictionary signing and validation callbacks (a signature dictionary that is
// not a field's).
struct TarvTelvorSigDictParams {
    uint32_t size; // sizeof(TarvTelvorSigDictParams)
    TarvPDDoc document;
    TarvQelDoc qelDoc;
    TarvAtom handlerAtom;
    void* scriptHandler;
    uintptr_t signValue;
    int32_t setup[3];   // setup[0] is also the interactive flag
    TarvText errorText; // out (signing): the failure's text in a non-interactive call
    uintptr_t values[2];
    // validation: the file whose bytes a /ByteRange of the dictionary covers, or null (the
    // document's own file)
    TarvFile file;
};

// The block of the data-signature callbacks; the two read different fields.
struct TarvTelvorDataSigParams {
    uint32_t size; // sizeof(TarvTelvorDataSigParams)
    TarvPDDoc document;
    TarvAtom handlerAtom;
    void* scriptHandler;
    void* scriptOptions;         // begin: signing options
    int32_t digestAlgorithm;     // kinds other than 1 and 2
    int32_t kind;                // 1 bare value in an OCTET STRING, 2 SHA-1 CMS, 4 detached CMS
    TarvCab acquireCab;          // begin: handed to the handler taking up the signing
    int32_t validateInteractive; // validate: interactive when above 0
    TarvText uiTexts[2];         // begin
    TarvCab certificates;        // validate: "0" the signer's certificate
    int32_t beginInteractive;    // begin: interactive when above 0
    const uint8_t* data;         // validate: the signed data
    uint32_t dataLength;
    TarvCab outCertificates; // begin: receives the certificates; validate: unused
    const uint8_t* value;    // validate: the signature value
    uint32_t valueLength;
    TarvCab outProperties;
    TarvCab outThird;
    TarvText* errorText; // begin: required; a non-interactive failure's text lands there
    // validate: a check answering 0 marks the signature invalid ("status" 2)
    TarvBool32 (*check)(void* clientData);
    void* checkData;
};

// What the end of a data signature fills.
struct TarvTelvorDataSigOutput {
    uint32_t size; // sizeof(TarvTelvorDataSigOutput)
    const uint8_t* data;
    uint32_t length;
    uint8_t* value; // out: host memory (TarvSupport entry 1), the caller frees it
    uint32_t valueLength;
    TarvText errorText; // out: a non-interactive failure's text
};

// The kind the prepare callback answers with its object pointer: the placeholder record
// (TarvSigRecords.h PlaceholderRecord) of the dictionary to save.
constexpr int32_t kTarvTelvorPlaceholderKind = 2;

typedef int32_t (*TarvTelvorBeginSignProc)(TarvTelvorSignParams* params, void** sigData);
typedef int32_t (*TarvTelvorPrepareSigDictProc)(TarvPDDoc doc, void* sigData, TarvQelObj field,
                                                TarvQelObj widget, void** object, int32_t* kind);
typedef int32_t (*TarvTelvorEndSignProc)(TarvPDDoc doc, void* sigData, TarvQelObj field,
                                         TarvQelObj widget, void* object, int32_t kind);
typedef void (*TarvTelvorFreeSigDataProc)(void* sigData);
typedef TarvText (*TarvTelvorGetErrorTextProc)(void* sigData);
typedef int32_t (*TarvTelvorGetValidityProc)(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget);
typedef void (*TarvTelvorFieldProc)(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget);
typedef void (*TarvTelvorRefreshAppearanceProc)(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                                int32_t quiet);
typedef TarvText (*TarvTelvorGetStatusTextProc)(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                                int32_t quiet);
typedef int32_t (*TarvTelvorValidateFieldProc)(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                               TarvAtom handler, void* scriptHandler,
                                               int32_t interactive);
typedef void (*TarvTelvorRunFollowUpProc)(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                          TarvAtom handler, void* scriptHandler, int32_t action);
typedef int32_t (*TarvTelvorIsSignedProc)(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                          TarvAtom handler);
typedef void (*TarvTelvorShowStatusProc)(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                         int32_t mode, int32_t interactive);
typedef int32_t (*TarvTelvorSeedValueProc)(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                           void* scriptObject, void* scriptArguments);
typedef TarvBool32 (*TarvTelvorCanSignProc)(TarvAtom handler, int32_t kind);
typedef TarvCab (*TarvTelvorGetStateCabProc)(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget);
typedef int32_t (*TarvTelvorSignSigDictProc)(TarvTelvorSigDictParams* params);
typedef int32_t (*TarvTelvorValidateSigDictProc)(TarvTelvorSigDictParams* params, TarvCab results);
typedef int32_t (*TarvTelvorBeginDataSigProc)(TarvTelvorDataSigParams* params, void** dataSig);
typedef int32_t (*TarvTelvorEndDataSigProc)(void* dataSig, TarvTelvorDataSigOutput* output);
typedef int32_t (*TarvTelvorValidateDataSigProc)(TarvTelvorDataSigParams* params, TarvCab results);

} // extern "C"

// Entries of the host's tables that the field callbacks ask, beside those of TarvTelvorHFT.h,
// TarvViewDocHFT.h and TarvCoreToolHFT.h.
namespace TarvTelvorField {
enum Entry : unsigned {
    // "TelvorHFT": (doc, field, widget) -> 1 when a later revision of the document differs in
    // content from the one the field's signature ends, 0 when not
    kChangedAfterSignature = 10,
    // "TelvorHFT": (doc, field): the signature plug-in's own view of the field
    kShowFieldProperties = 26,
    // "TelvorPrivHFT": the document's saved revisions, counted from the oldest: (doc) -> how
    // many there are; (doc, field, widget) -> the number of the revision the field's signature
    // ends, 0 when its byte range ends at none
    kRevisionCount = 7,
    kSignedRevision = 8,
    // "TelvorPrivHFT": (doc, field, widget) -> what the later change is: 1 only /DSS changed,
    // 2 the change breaks the field's lock or the certification's DocMDP level, 0 otherwise
    kChangeKind = 9,
    // "TelvorPrivHFT": (signature dictionary, start, end) -> 1 when the file defines the
    // dictionary (or, for a direct one, the indirect object holding it) at an offset within
    // [start, end), else 0
    kObjectInRange = 16,
    // "TarvView": () -> non-zero while a modal window is open (the viewer's one entry 37,
    // TarvUiView::kModalOpen); the properties steps get its answer
    kPropertiesShown = 37,
    // "CoreTool": (object-layer document, 16-bit minor): the catalogue's /Version becomes
    // 1.minor when that is newer than the document's version
    kSetMinorVersion = 17,
    // "CoreTool": (PD document) -> the document's tool flags (0x100000: locked)
    kDocumentFlags = 326,
};
using ChangedAfterSignatureProc = int32_t (*)(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget);
using ShowFieldPropertiesProc = void (*)(TarvPDDoc doc, TarvQelObj field);
using RevisionCountProc = int32_t (*)(TarvPDDoc doc);
using SignedRevisionProc = int32_t (*)(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget);
using ChangeKindProc = int32_t (*)(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget);
using ObjectInRangeProc = TarvBool32 (*)(TarvQelObj object, int32_t start, int32_t end);
using PropertiesShownProc = TarvBool32 (*)(void);
using SetMinorVersionProc = void (*)(TarvQelDoc qelDoc, int16_t minor);
using DocumentFlagsProc = uint32_t (*)(TarvPDDoc document);
} // namespace TarvTelvorField
