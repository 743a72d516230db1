// The host's own script objects: the global console and Date, documents' objects (class "Doc",
// private data "PDDoc") with getField, fields with signatureValidate and signatureInfo, and the
// "SigInfo" objects (private data "signatureInfo": the field's signature information after
// validation in this run).
#pragma once
#include <TarvKsHFT.h>

#include <string>
#include <vector>

namespace tarv::host::script {

// Defines console and Date in a new context.
void InstallGlobals();
// The document's object, made (and extended) on first use; borrowed.
TarvKsObject DocumentObject(TarvPDDoc doc);
// Registers, once per host, for the document layer's notice that a document closes.
void WatchDocumentCloses();
// The document closes: its object is marked dead (private data "Dead") and forgets it.
void DocumentClosing(TarvPDDoc doc);
// Runs the method of the document's object with string arguments; false when the object has
// no such method or it threw (the pending exception).
bool RunDocMethod(TarvPDDoc doc, const std::string& method,
                  const std::vector<std::string>& arguments);
// Runs the extenders registered for className on the object (KsEntries.cpp).
void ExtendObject(TarvKsObject object, const std::string& className);
// Runs the registered context initialisations on a context just made (KsEntries.cpp).
void RunContextInits();
// Forgets what the host kept for the context's objects (its end); destroy false when the
// host's cabinets are gone already (a host reset).
void ForgetHostObjects(bool destroy);

} // namespace tarv::host::script
