// The address-book handler's record: its properties, the refused signing entries and the
// five directory entries of its one directory.
#include "NzbBook.h"
#include "NzbConnection.h"
#include "NzbNames.h"

#include "RizOre/DocAuthorTrust.h"
#include "RizOre/Directory/NzbDirectory.h"

#include "ErrorReport.h"
#include "Errors.h"
#include "SecurityHandler.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "StringTable.h"

#include <cstring>
#include <string>

namespace {

const char* const kSource = "NzbHandler";
std::string gText; // the text property's answer, kept until the next question

// A null name matches nothing, so the property entries treat it like an unknown one.
bool Is(const char* name, const char* wanted) {
    return name && std::strcmp(name, wanted) == 0;
}

// Converts to the viewer's 8-bit encoding and copies by length, so the result does not depend on
// the text object staying alive.
std::string HostBytes(const CHxText& text) {
    if (text.IsEmpty()) return {};
    int32_t n = 0;
    const char* bytes = text.GetBytesRef(&n, TextEncoding::Viewer8Bit);
    return bytes && n > 0 ? std::string(bytes, static_cast<size_t>(n)) : std::string();
}

// The frame for the directory entries that need an engine. A null engine sets the last error and
// gives -1; an exception is reported under the given message and the line of the calling entry, so
// it does not reach the host.
template <class F> int32_t DirectoryEntry(void* engine, const char* message, int32_t line,
                                          F&& body) {
    if (!engine) {
        NzbHandler_SetLastError("IDS_ErrParameter");
        return -1;
    }
    try {
        return body();
    } catch (...) {
        return NzbReportFailure(message, line);
    }
}

// One result under "0" of a cabinet that the caller handed in.
void PutFirst(TarvCab out, const char* nameKey, const char* idKey) {
    CHxCab list = CHxCab::Borrow(out);
    CHxCab entry;
    entry.PutText(nameKey, NzbDisplayName().Text());
    entry.PutAtom(idKey, NzbDirectoryAtom());
    // There is one directory, so a single entry under "0" is the whole list; this agrees with the
    // count of 1 that the "directories" property gives.
    list.PutCab("0", entry.Handover());
}

// The handler keeps no state per engine, so a constant marker is given out. The other entries only
// test it for null, and destroying it has nothing to free.
extern "C" void* NzbHandler_NewEngine() {
    return reinterpret_cast<void*>(kTarvNoEngineMarker);
}
extern "C" void NzbHandler_DestroyEngine(void*) {}
extern "C" TarvBool32 NzbHandler_GetBoolProperty(void*, const char* name, TarvBool32 def) {
    if (Is(name, "importContact")) return 1;
    // The caller's default is reduced to 0 or 1: a default of 5 answers 1.
    return def ? 1 : 0;
}
extern "C" TarvAtom NzbHandler_GetAtomProperty(void*, const char* name) {
    if (!Is(name, "RizOreHandlerName")) return kTarvNullAtom;
    // The atom lookup may throw, and the exception must not pass into the host; the answer is then
    // the same null atom as for an unknown name.
    try {
        return NzbHandlerAtom();
    } catch (...) {
        return kTarvNullAtom;
    }
}
extern "C" int32_t NzbHandler_GetInt32Property(void*, const char* name, int32_t def) {
    return Is(name, "directories") ? 1 : def;
}
// The index is ignored because there is one handler and one directory. An unknown name gives an
// empty string, while null is kept for a null name or a failure.
extern "C" const char* NzbHandler_GetTextProperty(void*, const char* name, int32_t) {
    if (!name) return nullptr;
    try {
        if (Is(name, "uiName") || Is(name, "directoryHandlers") || Is(name, "directories"))
            gText = HostBytes(NzbDisplayName());
        else if (Is(name, "exception"))
            gText = HostBytes(NzbHandler_LastError());
        else
            gText.clear();
        // The pointer refers to the shared gText, so the caller must use or copy it before asking
        // for another text property.
        return gText.c_str();
    } catch (...) {
        return nullptr;
    }
}
// This entry and the next two do no work: they answer 1 for an engine and -1 without one, whatever
// the other arguments are.
extern "C" int32_t NzbHandler_SelectCredential(void* engine, void*, int32_t, uintptr_t, uintptr_t,
                                               uint16_t) {
    return engine ? 1 : -1;
}
extern "C" int32_t NzbHandler_PerformOperation(void* engine, int32_t) {
    return engine ? 1 : -1;
}
extern "C" int32_t NzbHandler_IsOperationAvailable(void* engine, int32_t) {
    return engine ? 1 : -1;
}
// Unlike the three entries above, this one answers 0 when there is an engine.
extern "C" int32_t NzbHandler_Login(void* engine, int32_t, TarvCab, int32_t) {
    return engine ? 0 : -1;
}

// This entry and the next give the same name and atom and differ only in the keys, "name" and "id"
// here against the standard-entry keys there.
extern "C" int32_t NzbHandler_GetDirHandlers(void* engine, TarvCab out) {
    return DirectoryEntry(engine, "IDS_Err_Nzb_GetDirHandlerInfo", __LINE__, [&] {
        PutFirst(out, "name", "id");
        return 1;
    });
}
extern "C" int32_t NzbHandler_GetDirectories(void* engine, TarvCab out) {
    return DirectoryEntry(engine, "IDS_Err_Nzb_GetDirHandlerInfo", __LINE__, [&] {
        PutFirst(out, "dirStdEntryName", "dirStdEntryID");
        return 1;
    });
}
extern "C" int32_t NzbHandler_GetDirInfo(void* engine, TarvAtom directory, TarvCab out) {
    return DirectoryEntry(engine, "IDS_Err_Nzb_GetDirHandlerInfo", __LINE__, [&] {
        // Another directory's atom is answered with 0 and no error text, while -1 is the answer to
        // a null engine.
        if (directory != NzbDirectoryAtom()) return 0;
        CHxCab cab = CHxCab::Borrow(out);
        NzbHandler_FillStdEntry(cab);
        return 1;
    });
}
// The directory's description cannot be changed, so each call is refused with -2 and an error
// text, with or without an engine.
extern "C" int32_t NzbHandler_SetDirInfo(void*, TarvCab) {
    NzbHandler_SetLastError("IDS_DIR_ERR_READ_ONLY_FIELDS");
    return -2;
}
extern "C" int32_t NzbHandler_Connect(void* engine, TarvAtom directory, TarvCab, uint16_t ui,
                                      DirConnectionRecord** connection) {
    return DirectoryEntry(engine, "IDS_Err_Nzb_OpeningConnection", __LINE__, [&] {
        if (directory != NzbDirectoryAtom() || !connection) return 0;
        // The caller owns the connection from here on. It sees only the record inside the object
        // and ends the connection through the record's destroy callback, which deletes the object.
        auto* made = new CNzbConnectionData(ui != 0);
        *connection = &made->Record();
        return 1;
    });
}

TarvCallback CB(auto proc) {
    return HostCallback(reinterpret_cast<TarvProc>(proc));
}

// Undoes what the handler keeps for the whole process: the registered provider goes first, then
// the stored error text.
void TearDownNzb() {
    DestroyNzbDirProvider();
    NzbHandler_ReleaseLastError();
}

} // namespace

// The import-data entry lives with the contact import.
extern "C" int32_t NzbHandler_ImportData(void* engine, const ImportDataRecord* record,
                                         int32_t uiAllowed);

void FillNzbHandlerRecord(TarvSecurityHandlerRec& r) {
    ResetNzbNames(); // the atoms of the host the record is made for
    r.newEngine = CB(&NzbHandler_NewEngine);
    r.destroyEngine = CB(&NzbHandler_DestroyEngine);
    r.getBoolProperty = CB(&NzbHandler_GetBoolProperty);
    r.getAtomProperty = CB(&NzbHandler_GetAtomProperty);
    r.getInt32Property = CB(&NzbHandler_GetInt32Property);
    r.getTextProperty = CB(&NzbHandler_GetTextProperty);
    r.selectCredential = CB(&NzbHandler_SelectCredential);
    r.performOperation = CB(&NzbHandler_PerformOperation);
    r.isOperationAvailable = CB(&NzbHandler_IsOperationAvailable);
    r.login = CB(&NzbHandler_Login);
    // The contact import is reached through the getReservedData field.
    r.getReservedData = CB(&NzbHandler_ImportData);
    // The directory entries are told apart only by their index, so their order must not change:
    // handlers, directories, reading the info, setting it, connecting.
    r.directory[0] = CB(&NzbHandler_GetDirHandlers);
    r.directory[1] = CB(&NzbHandler_GetDirectories);
    r.directory[2] = CB(&NzbHandler_GetDirInfo);
    r.directory[3] = CB(&NzbHandler_SetDirInfo);
    r.directory[4] = CB(&NzbHandler_Connect);
}

// Only function pointers are handed over here. FillNzbHandlerRecord runs later, when a record is
// to be filled, and TearDownNzb is registered beside it as its counterpart.
void InstallNzbDirectory() {
    SetAddressBookRecordFiller(&FillNzbHandlerRecord, &TearDownNzb);
    SetAuthorTrustAdder(&NzbTrustAuthor);
    InstallAuthorSignatureReader();
}
