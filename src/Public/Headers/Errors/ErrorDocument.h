// The document an error concerns: the PD document and the viewer document showing it (either
// may be null).  Copied by value.
#pragma once
#include <TarvPDModelHFT.h>

struct ErrorDocument {
    TarvPDDoc pdDoc = nullptr;
    void* wyDoc = nullptr; // the viewer document

    // The PD document as given, and the viewer document the host shows it in (null when the
    // host cannot say, and for a null PD document).
    static ErrorDocument FromPDDoc(TarvPDDoc pdDoc);
    // The viewer document as given, and its PD document (null when the host cannot say, and
    // for a null viewer document).
    static ErrorDocument FromWyDoc(void* wyDoc);
};
