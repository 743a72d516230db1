#include "ErrorDocument.h"

#include "HostFrameCore.h"

namespace {

// "TarvView": the viewer document of a PD document, and the PD document of a viewer document.
constexpr unsigned kViewerDocOfPDDoc = 358;
constexpr unsigned kPDDocOfViewerDoc = 48;
using ViewerDocOfPDDocProc = void* (*)(TarvPDDoc doc);
using PDDocOfViewerDocProc = TarvPDDoc (*)(void* wyDoc);

} // namespace

ErrorDocument ErrorDocument::FromPDDoc(TarvPDDoc pdDoc) {
    ErrorDocument d;
    d.pdDoc = pdDoc;
    if (!pdDoc) return d;
    // A failed lookup does not fail the error.
    d.wyDoc = WithHostFrame(
        [&] { return HostEntry<ViewerDocOfPDDocProc>(gTarvViewHFT, kViewerDocOfPDDoc)(pdDoc); },
        [](uint32_t) -> void* { return nullptr; });
    return d;
}

ErrorDocument ErrorDocument::FromWyDoc(void* wyDoc) {
    ErrorDocument d;
    d.wyDoc = wyDoc;
    if (!wyDoc) return d;
    d.pdDoc = WithHostFrame(
        [&] { return HostEntry<PDDocOfViewerDocProc>(gTarvViewHFT, kPDDocOfViewerDoc)(wyDoc); },
        [](uint32_t) -> TarvPDDoc { return nullptr; });
    return d;
}
