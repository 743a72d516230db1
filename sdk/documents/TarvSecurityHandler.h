// Security handler records: the record a security handler hands to "RizOreHFT" entry 1 to
// register with the plug-in's signature layer, shared by the plug-in's own handlers and those
// of sibling plug-ins, and the small directory record that handlers with directory services
// carry.
//
// Fields stand in their documented order with native widths: pointers and callbacks are
// pointer-sized.  A callback field holds a host callback (Core entry 8) or null; the caller
// casts it back to the procedure type named beside it.
#pragma once
#include "TarvBase.h"
#include "TarvSigRecords.h"

// Boolean property of a handler: "signVisible", "signInvisible", "docEncrypt", "signAuthor".
extern "C" typedef TarvBool32 (*TarvHandlerBoolPropertyProc)(void* engine, const char* name,
                                                             TarvBool32 defaultValue);
// Atom property: "TelvorHandlerName", "TelvorHandlerAlias", "RizOreHandlerName", ...
extern "C" typedef TarvAtom (*TarvHandlerAtomPropertyProc)(void* engine, const char* name);
extern "C" typedef int32_t (*TarvHandlerInt32PropertyProc)(void* engine, const char* name,
                                                           int32_t defaultValue);
// Text property ("uiName", ...): a host string (8-bit, or UTF-16BE beginning FE FF) that
// stays the handler's; null when the handler has none.
extern "C" typedef const char* (*TarvHandlerTextPropertyProc)(void* engine, const char* name,
                                                              int32_t argument);

// The operations of the signature layer's records (TarvSigRecords.h).  Every one but the
// status text and the layer name gets the engine first.
// Operations: 3 signing, 4 validation; 1 answers that the operation runs until it is ended.
extern "C" typedef int32_t (*TarvHandlerBeginOperationProc)(void* engine, void* document,
                                                            int32_t operation, uintptr_t extra1,
                                                            uintptr_t extra2, uint16_t uiAllowed);
extern "C" typedef void (*TarvHandlerEndOperationProc)(void* engine, int32_t operation);
extern "C" typedef int32_t (*TarvHandlerAuthenticateProc)(void* engine, SigningRequest* request);
// Log in with a password: parameters is a cabinet that may carry the password as the text
// "password" (the caller's; it wipes it after the call), or null, and the handler asks for it
// itself when uiAllowed lets it.  1 when the signer is ready.  The third argument is a
// pointer-sized cabinet handle; a caller passing 0 passes no cabinet.
extern "C" typedef int32_t (*TarvHandlerLoginWithPasswordProc)(void* engine, void* document,
                                                               TarvCab parameters,
                                                               uint16_t uiAllowed);
extern "C" typedef int32_t (*TarvHandlerSignProc)(void* engine, SignatureSizeRequest* request);
extern "C" typedef TarvBool32 (*TarvHandlerOperationAvailableProc)(void* engine,
                                                                   int32_t operation);
// Log in (1), log out (2), create an ID (3), password time-out (5), IDs (7), stores (8):
// 1 success, 0 failure, -1 an unknown operation or missing parameters, -2 an error (the text
// property "exception" tells it).
extern "C" typedef int32_t (*TarvHandlerLoginProc)(void* engine, int32_t operation,
                                                   TarvCab parameters, int32_t uiAllowed);
extern "C" typedef void (*TarvHandlerEndSignSessionProc)(void* engine, SignSessionReport* report);
// openCMSEnvelope: 1 when opened.
extern "C" typedef int32_t (*TarvHandlerOpenCMSEnvelopeProc)(void* engine,
                                                             TarvEnvelopeOpenRequest* request,
                                                             uint16_t uiAllowed);
// The user's contact data of kind 1 into out: 1 filled, 0 nothing chosen, -1 an error.
extern "C" typedef int32_t (*TarvHandlerContactExportProc)(void* engine, int32_t kind, TarvCab out,
                                                           int32_t uiAllowed);
extern "C" typedef int32_t (*TarvHandlerCheckBuildProc)(void* engine, BuildCheckRequest* request);
extern "C" typedef int32_t (*TarvHandlerValidateProc)(void* engine, VerifyRequest* request);
extern "C" typedef int32_t (*TarvHandlerPropertiesProc)(void* engine, PropertiesRequest* request);
// A text the caller owns (Text entries), or null for none.
extern "C" typedef TarvText (*TarvHandlerStatusTextProc)(TarvCab sigInfo, int32_t number,
                                                         int32_t line);
extern "C" typedef TarvAtom (*TarvHandlerLayerNameProc)(TarvCab sigInfo, int32_t layer);
extern "C" typedef int32_t (*TarvHandlerListDirectoriesProc)(void* engine, TarvCab out);
extern "C" typedef int32_t (*TarvHandlerOpenDirectoryProc)(void* engine, TarvAtom id,
                                                           uint32_t reserved, uint32_t one,
                                                           void** connection);

// A logo by name, the null atom for the handler's own: its content stream and its box (four
// 16.16 values: left, top, right, bottom); a null stream when the handler has no such logo.
// The stream stays the handler's.
extern "C" typedef void (*TarvHandlerLogoProc)(TarvAtom name, const char** stream, int32_t* box);
// The signature being made, for a handler that draws its appearance itself.
struct TarvAppearanceRequest {
    uint32_t size;    // sizeof(TarvAppearanceRequest)
    uint32_t version; // 1
    TarvPDDoc document;
    TarvQelObj field;
    TarvQelObj widget;
};
// The appearance stream into *appearance (it starts as the null object): 1 made, a negative
// answer an error (the text property "exception" tells it).
extern "C" typedef int32_t (*TarvHandlerBuildAppearanceProc)(void* engine, TarvQelObj* appearance,
                                                             const TarvAppearanceRequest* request,
                                                             TarvBool32 noField);

// The handler record ("RizOreHFT" entry 1's argument).
struct TarvSecurityHandlerRec {
    uint32_t size;                       // sizeof(TarvSecurityHandlerRec)
    TarvSecurityHandlerRec* next;        // next registered record; written by registration
    struct TarvTelvorHandlerRec* telvor; // the signature plug-in's record, or null
    uint32_t reserved12;                 // 0
    void* engine;                        // the handler's object; never null
    TarvCallback newEngine;
    TarvCallback destroyEngine;
    TarvCallback getBoolProperty;  // required, TarvHandlerBoolPropertyProc
    TarvCallback getAtomProperty;  // required, TarvHandlerAtomPropertyProc
    TarvCallback getInt32Property; // required, TarvHandlerInt32PropertyProc
    TarvCallback getTextProperty;  // required, TarvHandlerTextPropertyProc
    TarvCallback selectCredential; // required; begins an operation, TarvHandlerBeginOperationProc
    TarvCallback performOperation; // required; ends it, TarvHandlerEndOperationProc
    TarvCallback isOperationAvailable; // required
    TarvCallback login;
    TarvCallback authenticateSigner; // TarvHandlerAuthenticateProc
    TarvCallback loginWithPassword;  // TarvHandlerLoginWithPasswordProc
    TarvCallback beginSignSession;   // sizes and signs, TarvHandlerSignProc
    TarvCallback checkBuild;         // optional, TarvHandlerCheckBuildProc
    TarvCallback validateSignature;  // TarvHandlerValidateProc
    TarvCallback reserved80;
    TarvCallback showSignatureProperties; // optional, TarvHandlerPropertiesProc
    TarvCallback getIDTexts;              // optional, TarvHandlerStatusTextProc
    TarvCallback getLogo;                 // TarvHandlerLogoProc
    TarvCallback getLayerName;            // optional, TarvHandlerLayerNameProc
    TarvCallback buildAppearance;         // optional, TarvHandlerBuildAppearanceProc
    TarvCallback getReservedData;
    TarvCallback getContactExportData;
    TarvCallback reserved112;
    TarvCallback forEachCredential;
    TarvCallback directory[5]; // the handler's directory services: [0] non-zero when it offers
                               // directories, [1] TarvHandlerListDirectoriesProc, [4]
                               // TarvHandlerOpenDirectoryProc
    TarvCallback openCMSEnvelope; // TarvHandlerOpenCMSEnvelopeProc
    TarvCallback endSignSession;
};

// The directory record a handler with directory services keeps beside its handler record.
struct TarvDirectoryRec {
    uint32_t size; // sizeof(TarvDirectoryRec)
    uint32_t reserved1;
    uint32_t reserved2;
};

// The last error of a handler or of a directory connection: the record's size, the error
// text (the record owner's) and a reserved word (0).
struct HandlerExceptionRecord {
    uintptr_t size; // sizeof(HandlerExceptionRecord)
    TarvText text;
    uintptr_t reserved;
};

// An open directory connection as a handler's connect entry hands it out (directory[4]).  Every
// entry takes the record first; a null entry is an operation the connection does not offer.
struct DirConnectionRecord;
extern "C" typedef void (*DirConnDestroyProc)(DirConnectionRecord* connection);
extern "C" typedef HandlerExceptionRecord* (*DirConnExceptionProc)(DirConnectionRecord* connection);
// Fills out: 1 done, -1 a failure (the exception record tells it).
extern "C" typedef int32_t (*DirConnCabProc)(DirConnectionRecord* connection, TarvCab out);
extern "C" typedef int32_t (*DirConnSearchProc)(DirConnectionRecord* connection, TarvCab criteria,
                                                TarvText group, TarvCab results);
// Asks for the fields under "0", "1", ... of fields; refused receives those it cannot return.
extern "C" typedef int32_t (*DirConnFieldsProc)(DirConnectionRecord* connection, TarvCab fields,
                                                TarvCab refused);
extern "C" typedef int32_t (*DirConnListProc)(DirConnectionRecord* connection, TarvText group,
                                              TarvCab results);
struct DirConnectionRecord {
    uintptr_t size;              // sizeof(DirConnectionRecord)
    void* owner;                 // the handler's connection object
    TarvCallback destroy;        // DirConnDestroyProc: ends the connection and its record
    TarvCallback exception;      // DirConnExceptionProc
    TarvCallback directoryInfo;  // DirConnCabProc: the directory's standard entry
    TarvCallback groups;         // DirConnCabProc: group names under "0", "1", ...
    TarvCallback setOutputFields; // DirConnFieldsProc: the standard fields results carry
    TarvCallback setCustomOutputFields; // DirConnFieldsProc: the directory's own field names
    TarvCallback search;         // DirConnSearchProc: the standard search
    TarvCallback customSearch;   // DirConnSearchProc
    TarvCallback customUISearch; // DirConnListProc: a search with the handler's own dialog
    TarvCallback list;           // DirConnListProc
};

// The argument of a handler's import-data entry (TarvSecurityHandlerRec::getReservedData).
struct ImportDataRecord {
    uint32_t size;      // sizeof(ImportDataRecord)
    uint32_t kind;      // 1 an FDF contacts cabinet, 2 the certificates of a signature
    TarvCab cabinet;    // the data
    uint32_t keepTrust; // kind 1: non-zero keeps the trust written in the data set
};
// 1 imported (kind 2: or shown, when already trusted), 0 cancelled or failed after reporting,
// -1 no engine or no record.
extern "C" typedef int32_t (*TarvHandlerImportDataProc)(void* engine,
                                                        const ImportDataRecord* record,
                                                        int32_t uiAllowed);

// Directory entries of a handler record (TarvSecurityHandlerRec::directory[0], [2], [3]).
extern "C" typedef int32_t (*TarvHandlerListDirHandlersProc)(void* engine, TarvCab out);
extern "C" typedef int32_t (*TarvHandlerDirInfoProc)(void* engine, TarvAtom id, TarvCab out);
extern "C" typedef int32_t (*TarvHandlerSetDirInfoProc)(void* engine, TarvCab entry);
extern "C" typedef int32_t (*TarvHandlerConnectProc)(void* engine, TarvAtom id, TarvCab params,
                                                     uint16_t uiAllowed,
                                                     DirConnectionRecord** connection);

// Entries of the plug-in's exported "RizOreHFT" that carry handler records.
namespace TarvRizOre {
enum Entry : unsigned {
    kRegisterSecurityHandler = 1,   // (extension identifier, record) -> registered
    kUnregisterSecurityHandler = 2, // (record)
};
using RegisterSecurityHandlerProc = TarvBool32 (*)(TarvExtensionID ext,
                                                   TarvSecurityHandlerRec* record);
using UnregisterSecurityHandlerProc = void (*)(TarvSecurityHandlerRec* record);
} // namespace TarvRizOre

// The engine word of a handler that has no engine of its own (the built-in address book).
constexpr uintptr_t kTarvNoEngineMarker = 0xDEADBEEFu;
