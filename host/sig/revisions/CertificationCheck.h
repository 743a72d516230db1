// Whether a document's certification can be relied on: validated through the default handler.
#pragma once
#include <TarvPDModelHFT.h>
#include <TarvQelHFT.h>

namespace tarv::host::sig {

// True when the certification field of doc validates with a trusted signer (validity 4) through
// the first registered handler and nothing after it changed what its level forbids.  False
// without a handler, or when the validation fails.
bool CertificationValidates(TarvPDDoc doc, TarvQelObj field);

} // namespace tarv::host::sig
