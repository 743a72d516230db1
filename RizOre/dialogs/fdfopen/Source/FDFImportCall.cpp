/*
 * Passes an opened FDF's data to a security handler and returns its answer. The caller's handler
 * is tried first and the chooser is the fallback; whichever is used must accept the operation
 * before a session is opened. The session scope covers both the import call and the fetching of
 * the error text.
 */
#include "FDFImportCall.h"

#include "FDFDialogParts.h"

#include "Errors.h"
#include "HostFrame.h"

#include <RizOre/Callbacks/ChooseSecurityHandler.h>
#include <RizOreDialogs/HandlerSessionScope.h>

namespace fdfdialogs {
namespace {

// A true result also proves that h and its getReservedData entry are non-null, which the import
// call below relies on.
bool Takes(const TarvSecurityHandlerRec* h, void* engine, const char* operation) {
    if (!h || !h->getBoolProperty || !h->getReservedData) return false;
    return TarvCallbackProc<TarvHandlerBoolPropertyProc>(h->getBoolProperty)(engine, operation,
                                                                             0) != 0;
}

CHxText ExceptionText(const TarvSecurityHandlerRec* h, void* engine, int32_t result) {
    if (h->getTextProperty)
        if (const char* text = TarvCallbackProc<TarvHandlerTextPropertyProc>(h->getTextProperty)(
                engine, "exception", result))
            return CHxText(text, TextEncoding::PDFText);
    return Str("IDS_ErrFDFImportFailed");
}

} // namespace

int32_t ImportThroughHandler(const FDFImportCall& call, const CHxCab& data) {
    TarvSecurityHandlerRec* h = call.handler;
    void* engine = call.engine;
    if (!Takes(h, engine, call.operation)) {
        h = ChooseSecurityHandler(call.operation, call.prefKey, call.prompt, true, nullptr,
                                  kTarvNullAtom, nullptr);
        // The engine belongs to its handler, so both are replaced together.
        engine = h ? h->engine : nullptr;
    }
    // Catches a null choice as well as a chosen handler that refuses the operation.
    if (!Takes(h, engine, call.operation))
        throw general_error(static_cast<uint32_t>(Id("IDS_ErrFeatureNotSupported")), call.context,
                            call.line);
    HandlerSessionScope scope(h, engine, nullptr, call.sessionMode, true);
    ImportDataRecord record{sizeof(ImportDataRecord), call.kind, data.Cab(), call.trustFlags};
    const int32_t result = HX_HOST_CALL(
        call.context,
        TarvCallbackProc<TarvHandlerImportDataProc>(h->getReservedData)(engine, &record, 1));
    if (result < 0) throw general_error(ExceptionText(h, engine, result), call.context, call.line);
    return result;
}

} // namespace fdfdialogs
