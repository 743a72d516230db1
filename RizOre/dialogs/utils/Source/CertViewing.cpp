// The certificate viewer the dialogs show certificates in.
#include <RizOreDialogs/CertViewing.h>

#include "Errors.h"
#include "StringTable.h"

#include <utility>

namespace {

// A function-local static is built on first use, so a viewer can be put in place during static
// initialisation, whatever order the source files start in.
DialogCertViewer& Viewer() {
    static DialogCertViewer viewer;
    return viewer;
}

} // namespace

void SetDialogCertViewer(DialogCertViewer viewer) {
    Viewer() = std::move(viewer);
}

void ShowDialogCertificate(const CUIContext& context, const HxCrypt::CCert& cert, TarvCab extra,
                           const CertViewerOptions& options) {
    // Calling an empty std::function would throw std::bad_function_call, which carries no message
    // ID for the caller.
    if (!Viewer())
        throw general_error(static_cast<uint32_t>(StringTableNumber("IDS_ErrFeatureNotSupported")),
                            "CertViewing", __LINE__);
    Viewer()(context, cert, extra, options);
}

void ShowDialogCertificate(const CUIContext& context, const HxCrypt::CCert& cert) {
    ShowDialogCertificate(context, cert, nullptr, CertViewerOptions());
}
