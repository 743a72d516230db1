// The script objects of FDFs (class "FDF", private data "QelDoc": the FDF's object-layer
// document; "Dead" once that document closed), extended by the plug-ins' "FDF" extenders.
#pragma once
#include <TarvKsHFT.h>
#include <TarvQelHFT.h>

namespace tarv::host::script {

// The FDF's object, made (and extended) on first use; borrowed.
TarvKsObject FDFObject(TarvQelDoc doc);
// The FDF's document closes: its object is marked dead and forgets it.
void FDFClosing(TarvQelDoc doc);
// Puts the object under name on the global object.
void SetGlobalObject(const char* name, TarvKsObject object);

} // namespace tarv::host::script
