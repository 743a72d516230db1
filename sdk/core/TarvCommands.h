// The viewer's command facility: entries of "TarvViewUserInterface".
//
// A command is one run of a command type, named by the type's atom.  It carries three
// cabinets that the caller fills before running it: its parameters, its configuration and its
// inputs (the document it works on, as the pointer "PDDoc" of type "PDDoc").  A command type
// is either one of the host's own ("DocSecurity", the document-security command) or one a
// plug-in registers with a handler record, whose procedures the host calls for the commands
// of that type.  Running answers a status; 2 means done.
//
// "DocSecurity": parameters "CryptHandler" (atom: "Standard" is the host's password
// security, the null atom removes security, any other names a registered crypt handler whose
// batch procedures secure the document) and "SecuritySettings" (cabinet).  The password
// security reads "Revision" (2, 3, 4, 5), "EncryptionMethod" (with revision 4: 2 RC4, other
// AES), "PDPerms", "PlaintextMetadata", "EncryptAttachmentsOnly", "NewUserPW", "NewOwnerPW",
// "UserPW", "OwnerPW"; "SP_AllowUI" lets the command show its "Password Security" dialog when
// the settings are incomplete, and "SP_HandlerResults" (pointer of type "HxCab") receives
// "SP_UserAborted" when the user cancels it.  The security is written by the document's next
// save, which is then a full save.
#pragma once
#include "TarvBase.h"
#include "TarvCabHFT.h"
#include "TarvPDModelHFT.h"
#include "TarvTextHFT.h"

extern "C" {
typedef struct TarvCommandRec* TarvCommand;
}

// Statuses of a run.
constexpr int32_t kTarvCommandDone = 2;
constexpr int32_t kTarvCommandFailed = 3;

// A command type's handler record: the size field holds sizeof the record, then seventeen
// procedure slots.
struct TarvCommandHandlerRec {
    uintptr_t size; // sizeof(TarvCommandHandlerRec)
    // (record) -> non-zero when commands of the type may be made
    TarvProc available;
    // (record): the type is going away
    TarvProc release;
    // (record, type atom): a command type of that name is being looked up
    TarvProc typeAsked;
    // (command): made; (command): about to be destroyed
    TarvProc created;
    TarvProc destroyed;
    // (command, cabinet): take the parameters; (command, cabinet): hand them out
    TarvProc setParams;
    TarvProc getParams;
    // (command, cabinet): the command's properties
    TarvProc getProps;
    // (command) -> a status: the command's dialog
    TarvProc showDialog;
    // (command) -> a status: the run
    TarvProc run;
    // (command) -> a status: cancel and reset
    TarvProc cancel;
    TarvProc reset;
    TarvProc reserved[5];
};

namespace TarvCommands {
enum Entry : unsigned {
    kRegisterType = 560, // (type atom, handler record) -> non-zero when registered; a record
                         // stays the caller's and must live while the host runs
    kNew = 561,          // (type atom) -> new command, null for an unknown type
    kSetParams = 562,    // (command, cabinet): copied
    kSetConfig = 563,    // (command, cabinet): merged into the command's configuration
    kSetInputs = 564,    // (command, cabinet): copied; typed pointers kept
    kRunUI = 565,        // (command) -> 0, or non-zero when the user cancelled
    kRun = 566,          // (command) -> status
    kFinish = 567,       // (command): ends the run, releasing what it held
    kDestroy = 568,      // (command)
    kGetCabinet = 569,   // (command, which: 0 parameters, 1 configuration, 2 inputs, 3 data)
                         // -> the command's cabinet, borrowed
    kTypeRegistered = 570, // (type atom) -> non-zero when the type is known
    kDocStateChanged = 571, // (viewer document, flags): its security state is shown anew
    kParentDocument = 572,  // (viewer document) -> the document that the window belongs to
                            // while it shows a document embedded in it, else null
    kGetProps = 573,        // (command, cabinet): the command's properties into the cabinet
    kGetParams = 574,       // (command, cabinet): the command's parameters into the cabinet
    kRegisterGlobal = 575,  // (command): kept as the global command of its type (one a type;
                            // a later one replaces it, the earlier is destroyed)
    kFindGlobal = 576,      // (type atom) -> the global command of the type, or null
    kGetName = 577,         // (command, text): the command's name, as the viewer shows it,
                            // into the text
};
using RegisterTypeProc = TarvBool32 (*)(TarvAtom type, TarvCommandHandlerRec* handler);
using NewProc = TarvCommand (*)(TarvAtom type);
using SetCabProc = void (*)(TarvCommand command, TarvCab cab);
using RunUIProc = int32_t (*)(TarvCommand command);
using RunProc = int32_t (*)(TarvCommand command);
using FinishProc = void (*)(TarvCommand command);
using DestroyProc = void (*)(TarvCommand command);
using GetCabinetProc = TarvCab (*)(TarvCommand command, int32_t which);
using TypeRegisteredProc = TarvBool32 (*)(TarvAtom type);
using DocStateChangedProc = void (*)(void* viewerDoc, int32_t flags);
using ParentDocumentProc = TarvPDDoc (*)(void* viewerDoc);
using RegisterGlobalProc = void (*)(TarvCommand command);
using FindGlobalProc = TarvCommand (*)(TarvAtom type);
using GetNameProc = void (*)(TarvCommand command, TarvText name);
} // namespace TarvCommands

// Handler record procedures.
using TarvCommandAvailableProc = TarvBool32 (*)(TarvCommandHandlerRec* record);
using TarvCommandTypeAskedProc = void (*)(TarvCommandHandlerRec* record, TarvAtom type);
using TarvCommandCabProc = void (*)(TarvCommand command, TarvCab cab);
using TarvCommandStatusProc = int32_t (*)(TarvCommand command);
using TarvCommandNotifyProc = void (*)(TarvCommand command);
