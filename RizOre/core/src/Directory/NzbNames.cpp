/*
 * Keeps the host atoms and the last-error text in file-level state shared by all callers. The
 * exception record doesn't own its text: it points into the last error, so whatever replaces or
 * deletes that error must update the record as well.
 */
#include "NzbNames.h"

#include "ErrorReport.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "StringTable.h"

namespace {

TarvAtom gHandler = kTarvNullAtom, gDirectory = kTarvNullAtom, gDirType = kTarvNullAtom;
CHxText* gLastError = nullptr; // made in the host's lifetime, released at the handler's end
HandlerExceptionRecord gException{sizeof(HandlerExceptionRecord), nullptr, 0};

// A null atom means not made yet, so the host is asked once per name, and again after a reset.
TarvAtom Cached(TarvAtom& atom, const char* name) {
    if (atom == kTarvNullAtom) atom = HX_HOST_CALL("NzbHandler", HostAtom(name));
    return atom;
}

} // namespace

TarvAtom NzbHandlerAtom() {
    return Cached(gHandler, "Orvane.Nzb");
}
TarvAtom NzbDirectoryAtom() {
    return Cached(gDirectory, "Orvane.Nzb.Nzb");
}
TarvAtom NzbDirTypeAtom() {
    return Cached(gDirType, "Orvane.DirType.File");
}

CHxText NzbDisplayName() {
    return CHxText(static_cast<uint16_t>(StringTableNumber("IDS_NzbHandlerName")));
}

void ResetNzbNames() {
    gHandler = gDirectory = gDirType = kTarvNullAtom;
    // Giving the text up first leaves the delete below nothing to release in the new host.
    if (gLastError) static_cast<void>(gLastError->Handover()); // the old host's text
    delete gLastError;
    gLastError = nullptr;
    gException.text = nullptr;
}

void NzbHandler_SetLastError(const char* resource) {
    CHxText text(static_cast<uint16_t>(StringTableNumber(resource)));
    if (!gLastError) gLastError = new CHxText(static_cast<TarvText>(nullptr));
    *gLastError = text;
    // Set again after each assignment, which can replace the characters the record pointed to.
    gException.text = gLastError->Text();
}

CHxText NzbHandler_LastError() {
    return gLastError ? *gLastError : CHxText(static_cast<TarvText>(nullptr));
}

void NzbHandler_ReleaseLastError() {
    delete gLastError;
    gLastError = nullptr;
    gException.text = nullptr;
}

HandlerExceptionRecord& NzbHandler_ExceptionRecord() {
    return gException;
}

// The throw wraps the exception in flight and is caught at once, so nothing escapes from it and
// the boundary report sees the outer error with its cause.
int32_t NzbReportFailure(const char* message, int32_t line) {
    try {
        ThrowGeneralErrorWithCause(static_cast<uint32_t>(StringTableNumber(message)), line,
                                   "NzbHandler");
    } catch (...) {
        ReportAtBoundary(line, "NzbHandler");
    }
    return 0;
}
