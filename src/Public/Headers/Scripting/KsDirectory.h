// Directory and DirConnection script objects: one directory of a security handler (its settings
// as "info", and connect) and an open connection to it (what it can do, its groups, the output
// fields and searches, whose entries come back as UserIdentity objects).
#pragma once
#include "KsSecurityHandler.h"

#include <TarvCabHFT.h>
#include <TarvTextHFT.h>

// A directory connection as a handler hands it out: a record of procedure words, each called
// with the connection itself; a null word is an operation the connection does not offer.
struct KsDirConnection {
    void* words[12];
};
namespace KsDirWord {
enum : int {
    kRelease = 2,        // (connection)
    kLastError = 3,      // (connection) -> error record: its second word a host text
    kInfo = 4,           // (connection, cabinet to fill) -> 1 on success
    kGroups = 5,         // (connection, cabinet "0", "1", ... to fill) -> status
    kStdFields = 6,      // (connection, fields, unsupported fields to fill) -> status
    kCustomFields = 7,   // the same for custom fields
    kStdSearch = 8,      // (connection, parameters, group or null, results) -> status
    kCustomSearch = 9,   // the same
    kCustomUISearch = 10, // (connection, group or null, results) -> status
    kList = 11,          // (connection, group or null, results) -> status
};
}
using KsDirReleaseProc = void (*)(KsDirConnection* connection);
using KsDirLastErrorProc = void** (*)(KsDirConnection* connection);
using KsDirCabProc = int32_t (*)(KsDirConnection* connection, TarvCab out);
using KsDirFieldsProc = int32_t (*)(KsDirConnection* connection, TarvCab fields,
                                    TarvCab unsupported);
using KsDirSearchProc = int32_t (*)(KsDirConnection* connection, TarvCab params, TarvText group,
                                    TarvCab results);
using KsDirGroupSearchProc = int32_t (*)(KsDirConnection* connection, TarvText group,
                                         TarvCab results);

// Handler record words of directories (TarvSecurityHandlerRec::directory[2], [3], [4]).
using KsDirReadInfoProc = int32_t (*)(void* engine, TarvAtom directory, TarvCab out);
using KsDirWriteInfoProc = int32_t (*)(void* engine, TarvCab settings);
using KsDirConnectProc = int32_t (*)(void* engine, TarvAtom directory, TarvCab params,
                                     uint32_t ui, void** connection);

// A Directory object for the directory of the handler's reference (which it counts a use of;
// null for none).
CKs::Object JSDirectory_registerMethods(const CKs::Context& ctx, HandlerRef* ref,
                                        TarvAtom directory);
// A DirConnection object owning the connection.
CKs::Object JSDirConnection_registerMethods(const CKs::Context& ctx, HandlerRef* ref,
                                            KsDirConnection* connection);
