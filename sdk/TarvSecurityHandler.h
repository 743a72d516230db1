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

// The handler record ("RizOreHFT" entry 1's argument).
struct TarvSecurityHandlerRec {
    uint32_t size;                       // sizeof(TarvSecurityHandlerRec)
    TarvSecurityHandlerRec* next;        // next registered record; written by registration
    struct TarvTelvorHandlerRec* telvor; // the signature plug-in's record, or null
    uint32_t reserved12;                 // 0
    void* engine;                        // the handler's object; never null
    TarvCallback newEngine;
    TarvCallback destroyEngine;
    TarvCallback getBoolProperty;      // required, TarvHandlerBoolPropertyProc
    TarvCallback getAtomProperty;      // required, TarvHandlerAtomPropertyProc
    TarvCallback getInt32Property;     // required, TarvHandlerInt32PropertyProc
    TarvCallback getTextProperty;      // required, TarvHandlerTextPropertyProc
    TarvCallback selectCredential;     // required
    TarvCallback performOperation;     // required
    TarvCallback isOperationAvailable; // required
    TarvCallback login;
    TarvCallback authenticateSigner;
    TarvCallback loginWithPassword;
    TarvCallback beginSignSession;
    TarvCallback reserved72;
    TarvCallback validateSignature;
    TarvCallback reserved80;
    TarvCallback showSignatureProperties;
    TarvCallback getIDTexts;
    TarvCallback getLogo;
    TarvCallback reserved96;
    TarvCallback reserved100;
    TarvCallback getReservedData;
    TarvCallback getContactExportData;
    TarvCallback reserved112;
    TarvCallback forEachCredential;
    TarvCallback directory[5]; // the handler's directory services
    TarvCallback openCMSEnvelope;
    TarvCallback endSignSession;
};

// The directory record a handler with directory services keeps beside its handler record.
struct TarvDirectoryRec {
    uint32_t size; // sizeof(TarvDirectoryRec)
    uint32_t reserved1;
    uint32_t reserved2;
};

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
