// "Add to Trusted Identities" of the single-page properties: the signer's certificates go to
// the import entry of a handler that takes contacts.
#include "RizOreDialogs/SigPropSinglePage.h"

#include "RizOreDialogs/SigTexts.h"

#include "Errors.h"
#include "HostFrame.h"

#include <RizOre/Callbacks/ChooseSecurityHandler.h>

namespace {

constexpr const char* kSource = "CRtkSigProp";

// The handler is asked for its "exception" text with the failed result as argument; a missing
// callback or a null answer falls back to the table's not-supported string.
CHxText ExceptionText(const TarvSecurityHandlerRec* h, void* engine, int32_t result) {
    if (h->getTextProperty)
        if (const char* text = TarvCallbackProc<TarvHandlerTextPropertyProc>(h->getTextProperty)(
                engine, "exception", result))
            return CHxText(text, TextEncoding::PDFText);
    return SigDialogString("IDS_ErrFeatureNotSupported");
}

} // namespace

int32_t ImportSignerContacts(const TarvSecurityHandlerRec* h, void* engine, CHxCab& list) {
    // getReservedData is the slot called below as the import entry, so a handler that leaves it
    // null is refused before the record is built.
    if (!h || !h->getReservedData)
        throw general_error(SigDialogString("IDS_ErrFeatureNotSupported"), kSource, __LINE__);
    ImportDataRecord record{sizeof(ImportDataRecord), 2, list.Cab(), 0};
    const int32_t result = HX_HOST_CALL(
        kSource, TarvCallbackProc<TarvHandlerImportDataProc>(h->getReservedData)(engine, &record, 1));
    // A negative result throws, so the caller gets a return value only for an accepted import: 0
    // and 1 both come back as they are.
    if (result < 0) throw general_error(ExceptionText(h, engine, result), kSource, __LINE__);
    return result;
}

const TarvSecurityHandlerRec* ChooseContactImportHandler() {
    return ChooseSecurityHandler("importContact", "Handlers:AddressBook",
                                 "IDS_FDFOpenImportContactHandlerOperation", true, nullptr,
                                 kTarvNullAtom, nullptr);
}
