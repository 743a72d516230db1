// A document's security as crypt handlers see it: the procedures of a crypt handler's blocks
// (TarvCryptHandler.h), the document entries that name the handler and security data a
// document has and will have, and the object layer's crypt-filter calls.
//
// Security data is the crypt handler's own block: the host keeps it with the document and
// gives it back through the handler's release procedure.  The "current" security is the one
// the document was opened with; the "new" security is what the next save writes (a save that
// changes it writes a whole new file).
#pragma once
#include "TarvBase.h"
#include "TarvCabHFT.h"
#include "TarvPDModelHFT.h"
#include "TarvQelHFT.h"
#include "TarvTextHFT.h"

// A crypt handler that cannot write the encryption dictionary (slot 8) raises this code; the
// save then fails and writes nothing.
constexpr uint32_t kTarvPDErrSecurityNotWritten = 0x40050007;

// Procedures of the main block, by slot (slot n is the n-th pointer-sized word).
namespace TarvCryptProcs {
using SecurityDataFromDictProc = void* (*)(TarvPDDoc doc, TarvQelObj encryptDict);      // slot 4
using ChangeSecurityProc = int32_t (*)(TarvPDDoc doc, void* data, void** securityData); // 6
using WriteEncryptDictProc = void (*)(TarvPDDoc doc, TarvQelObj encryptDict);           // slot 8
using ReleaseSecurityDataProc = void (*)(TarvPDDoc doc, void* securityData);            // slot 10
using ReleaseBlockProc = void (*)(TarvPDDoc doc, void* block);                          // 11, 12
// Slot 13: the document key (a host block, given back through slot 12), its length in bytes
// and the encryption version; no key means the crypt filters' keys are asked for.
using GetDocumentKeyProc = void (*)(TarvPDDoc doc, char** key, int32_t* length, int32_t* v);
using CheckPermissionProc = int32_t (*)(TarvPDDoc doc, int32_t object, int32_t operation,
                                        void* authData); // slot 14
using RequestPermissionProc = int32_t (*)(TarvPDDoc doc, int32_t object, int32_t operation,
                                          void** authData);                           // slot 15
using ShowSecurityDataProc = int32_t (*)(TarvPDDoc doc);                              // slot 16
using AcceptsEncryptDictProc = TarvBool32 (*)(TarvPDDoc doc, TarvQelObj encryptDict); // 19
// Slot 21: the permission table of the new security, 10 rows (objects) of 29 cells
// (operations), each 1 allowed or 0 not; the version is 3.  No new security of the handler
// leaves the table as it was.
using FillPermissionTableProc = void (*)(TarvPDDoc doc, int16_t* table, int32_t* version);
using IsMetadataEncryptedProc = TarvBool32 (*)(TarvPDDoc doc); // slot 22
using CopySecurityDataProc = int32_t (*)(TarvPDDoc newDoc, TarvQelObj newDict, TarvPDDoc source,
                                         TarvQelObj sourceDict, void** securityData); // 23
using GetStatusTextProc = TarvText (*)(TarvPDDoc doc, int32_t kind);                  // 24
using SecurityDataFromPermsProc = void* (*)(TarvPDDoc doc, TarvCab cab);              // 25

// The crypt-filter block (main slot 20): callbacks 1 and 2.
using CheckFilterAccessProc = TarvBool32 (*)(TarvQelDoc doc, TarvAtom filter, void*, void*, void*,
                                             TarvBool32 userInterface);
// The key of a filter in a new host block (given back through slot 12); answers its length.
using GetFilterKeyProc = int32_t (*)(TarvQelDoc doc, TarvAtom filter, char** key, void*,
                                     TarvBool32 reportErrors);

// The batch block (main slot 18): procedures 1 to 8.
using BatchChooseProc = int32_t (*)(TarvCab params);
using BatchDescribeProc = void (*)(TarvCab params, TarvCab summary);
using BatchLoginProc = void* (*)(void);
using BatchCheckPermissionProc = int32_t (*)(TarvPDDoc doc, int32_t object, int32_t operation,
                                             void* authData);
using BatchLogoutProc = void (*)(void* authData);
using BatchApplyProc = int32_t (*)(TarvCab params, TarvPDDoc doc, void*, void** securityData);
using BatchPrepareProc = int32_t (*)(TarvCab params);
using BatchFinishProc = void (*)(TarvCab params);
} // namespace TarvCryptProcs

// Permission objects and operations of the host's requests (PDModel entry 361).
namespace TarvPerm {
constexpr int32_t kDocument = 1;
constexpr int32_t kCopy = 5;
constexpr int32_t kOpen = 8;
constexpr int32_t kChangeSecurity = 9;
constexpr int32_t kPrintHigh = 10;
constexpr int32_t kPrint = 11;
} // namespace TarvPerm

// "PDModel" entries of a document's security.
namespace TarvPDSecurity {
enum Entry : unsigned {
    kGetSecurityData = 106,    // (doc) -> the current security data, or null
    kGetNewSecurityData = 107, // (doc) -> the new security data, or null
    kGetNewCryptHandler = 112, // (doc) -> atom of the new security's crypt handler, or null atom
    kSetNewCryptHandler = 113, // (doc, atom of a registered crypt handler, or the null atom for
                               // none): the next save's handler, with no security data and no
                               // crypt filters yet; the document counts as changed
    kSetNewSecurityData = 114, // (doc, the new handler's security data, which the host then
                               // owns): raises kTarvCryptErrParameter without a new handler
    kGetCryptHandler = 532,    // (doc) -> atom of the current crypt handler, or null atom
};
using GetSecurityDataProc = void* (*)(TarvPDDoc doc);
using GetCryptHandlerProc = TarvAtom (*)(TarvPDDoc doc);
using SetNewCryptHandlerProc = void (*)(TarvPDDoc doc, TarvAtom handler);
using SetNewSecurityDataProc = void (*)(TarvPDDoc doc, void* securityData);
} // namespace TarvPDSecurity

// "Qel" entries: crypt filters of the security a document will be saved with.
namespace TarvQelCrypt {
enum Entry : unsigned {
    kSetCryptFilterMethod = 240, // (doc, filter atom, method atom /V2, /AESV2 or /AESV3)
    kSetCryptFilterKey = 241,    // (doc, filter atom, key bytes, length)
    kGetCryptKeyLength = 242,    // (which: 2 RC4) -> key length in bytes (a host setting)
};
using SetCryptFilterMethodProc = void (*)(TarvQelDoc doc, TarvAtom filter, TarvAtom method);
using SetCryptFilterKeyProc = void (*)(TarvQelDoc doc, TarvAtom filter, const char* key,
                                       int32_t length);
using GetCryptKeyLengthProc = int32_t (*)(int32_t which);
} // namespace TarvQelCrypt

// The trust handler's request (its callback 1 reads and fills it; callback 11 fills
// basicAnswer).
struct TarvTrustRequest {
    TarvPDDoc doc;
    uint32_t reserved;
    int32_t kind;        // the question, 0 to 9 and beyond
    int32_t answer;      // out: 0 or 1
    TarvText authorName; // out, for kind 0: the author's name (a host text), or null
    int16_t basicAnswer; // out: callback 11's answer
    uint16_t reserved2;
};

// "CoreTool" 321: whether the document's security may be changed by its user (non-zero), as
// the crypt handler asks for documents whose security has only named crypt filters.
namespace TarvDocTool {
enum Entry : unsigned {
    kSecurityChangeable = 321,
    kDescribeSecurity = 322, // (doc, style, text): the viewer's description of the document's
                             // security into the text; style 3 is one short line
};
using SecurityChangeableProc = int32_t (*)(TarvPDDoc doc);
using DescribeSecurityProc = void (*)(TarvPDDoc doc, int32_t style, TarvText text);
} // namespace TarvDocTool
