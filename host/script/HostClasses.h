// The host's own script objects: the global console and Date, documents' objects (class "Doc",
// private data "PDDoc") with getField, fields with signatureValidate and signatureInfo, and the
// "SigInfo" objects (private data "signatureInfo": the field's signature information after
// validation in this run).
#pragma once
#include <TarvKsHFT.h>

#include <string>

namespace tarv::host::script {

// Defines console and Date in a new context.
void InstallGlobals();
// The document's object, made (and extended) on first use; borrowed.
TarvKsObject DocumentObject(TarvPDDoc doc);
// Runs the extenders registered for className on the object (KsEntries.cpp).
void ExtendObject(TarvKsObject object, const std::string& className);
// Runs the registered context initialisations on a context just made (KsEntries.cpp).
void RunContextInits();
// Forgets what the host kept for the context's objects (its end); destroy false when the
// host's cabinets are gone already (a host reset).
void ForgetHostObjects(bool destroy);

} // namespace tarv::host::script
