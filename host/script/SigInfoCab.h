// The signature information the host's "SigInfo" objects carry for a field validated in the run:
// what the validation left in the field's state ("sigValue", "revInfo", the signer's "Name"
// and the rest), the validity it answered ("status"), what the signer is trusted for
// ("trustFlags": the state's word, 0 when the state tells none), and the certificates the
// signature carries ("certificates": DER under "0", "1", ..., the signer's first), read from its
// value.
#pragma once
#include "cab/Cabinets.h"
#include "sig/TelvorSigning.h"

#include <TarvPDModelHFT.h>

#include <string>

namespace tarv::host::script {

// A new cabinet the caller owns.
cab::Cab* SignatureInfoCab(TarvPDDoc doc, const std::string& field, const sig::FieldValidation& v);

} // namespace tarv::host::script
