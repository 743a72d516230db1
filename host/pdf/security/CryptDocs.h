// Documents under a registered crypt handler: opening (the handler reads the encryption
// dictionary, grants opening and hands out the keys), permission requests, the security data
// the host keeps, and the save that writes new security.
#pragma once
#include "pdf/entries/QelHandles.h"
#include "StandardSecurity.h"

#include <TarvCryptHandler.h>

#include <vector>

namespace tarv::host::pdf {

// Failures of opening an encrypted document.
constexpr uint32_t kErrNoCryptHandler = 0x40050003; // no registered handler for its /Filter
constexpr uint32_t kErrSecurityData = 0x40050004;   // the handler cannot read its dictionary
constexpr uint32_t kErrOpenDenied = 0x40050005;     // the handler does not grant opening
constexpr uint32_t kErrNoKey = 0x40050006;          // a crypt filter without a key
// A crypt filter's method or key set while the document refuses changing its security.
constexpr uint32_t kErrSecurityLocked = 0x40050008;

// The registered crypt handler of that name, or null.
TarvCryptHandlerRec* FindCryptHandler(const std::string& name);

// After the object-layer document of rec was read: when its trailer names an encryption
// dictionary, the crypt handler its /Filter names reads it, grants opening and supplies the
// keys, which the document then reads with.  Raises the codes above.
void OpenSecurity(TarvPDDoc doc);

// The handler's answer to a permission request (0 granted); 0 without a crypt handler.
int32_t PermissionStatus(TarvPDDoc doc, int32_t object, int32_t operation);

// The viewer's document security panel: for a document under a registered crypt handler the
// handler shows its own (main slot 16).  Answers the name of the document's security ("Standard"
// for the password security), empty when it has none.
std::string ShowDocumentSecurity(TarvPDDoc doc);

// The viewer's document status tip (main slot 24, kind 2) of a document under a registered crypt
// handler; empty for other documents or when the handler gives none.
std::string DocumentStatusText(TarvPDDoc doc);

// The permission table (main slot 21) of the security the next save writes: 290 cells, objects
// 0 to 9 of operations 0 to 28 row after row, 1 allowed and 0 not.  Empty when the document has
// no new security of a crypt handler with that slot, or the handler filled no cell; raises
// kErrPermissionTable when it filled a cell with anything but 1 or 0, or left some unfilled.
constexpr uint32_t kErrPermissionTable = 0x40050009;
constexpr int kPermissionObjects = 10, kPermissionOperations = 29;
std::vector<int16_t> PendingPermissionTable(TarvPDDoc doc);

// The security method chosen in the document's security panel: "none" (or empty) removes the
// security; a registered crypt handler's name runs that handler's change of security (main
// slot 6), whose security data, when it answers 1, is the next save's.  Answers whether the
// security changed; raises kErrNoCryptHandler for a name no crypt handler registered.
bool ChangeDocumentSecurity(TarvPDDoc doc, const std::string& method);

// Gives the document new security for its next save (the handler's security data, which the
// host then owns).
void SetNewSecurity(TarvPDDoc doc, const std::string& handler, void* securityData);

// Before a save: when the document has new security, writes its encryption dictionary and puts
// the writing keys on the document; answers whether the save must be a full one.
bool PrepareSecuritySave(TarvPDDoc doc);
// Gives the document the host's password security for its next save.
void SetNewStandardSecurity(TarvPDDoc doc, const tarv::pdf::StandardSettings& settings);
// The part of PrepareSecuritySave for the password security: the dictionary (in object
// oldNum when there is one) and the writing keys.
void PrepareStandardSave(TarvPDDoc doc, const tarv::pdf::StandardSettings& settings,
                         uint32_t oldNum);

// Opens a document under the password security (its encryption dictionary, in object
// encryptNum when indirect): the empty password, else the one the user types.  Raises
// kErrOpenDenied when no password opens it.
void OpenStandardSecurity(TarvPDDoc doc, const tarv::pdf::Object& dict, uint32_t encryptNum);

// The host's "Password Security" dialog over incomplete settings: true when the user
// completed them (OK), false when cancelled.
bool PasswordSecurityDialog(TarvPDDoc doc, tarv::pdf::StandardSettings& settings);

// After a save that was not a copy: the new security becomes the current one.
void SecuritySaved(TarvPDDoc doc);

// Releases the security data of a document being closed.
void ReleaseSecurity(TarvPDDoc doc);

// The RC4 key length ("Qel" 242), a setting of the host.
void SetRc4KeyLength(int32_t bytes);

} // namespace tarv::host::pdf
