// The secure envelope of the hosted protect service: whether a policy travels in one, the
// protected copy of a document, and the envelope document that carries it.
#pragma once
#include "CHxPathName.h"
#include "CHxText.h"

#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

// The policy is one of the online policy service (its server is the configured one, its
// handler "Orvane.Kvt"), "ProtectPDF:UseEnvelope" is on (absent: on) and the interface
// language is one the service supports.
bool UseEnvelopeForProtect(const std::string& policyId);
// A copy of the document's file in a temporary folder of its own, named after the source,
// opened, given fresh identifiers and the policy, and saved; null when the folder cannot be
// made or the copy does not open.  The caller closes it.
TarvPDDoc MakeProtectedCopy(const std::string& policyId, TarvPDDoc doc);
// The folder walk's callback: a file whose type the viewer reports as exactly "pdf" is
// appended to *(std::vector<CHxPathName>*)list; always 0.
extern "C" int32_t CollectPDFFile(TarvFileSys fs, TarvPath item, const TarvItemProps* props,
                                  void* list);
// The document-open record's authorisation callback: the viewer's entry 249.
extern "C" TarvBool32 ForwardViewerEntry249(TarvPDDoc doc);

// The envelope: a copy of the first template of the viewer's services folder with the
// protected copy attached, its fields filled, a link to the attachment, in a window.  The
// source document is never changed.
void CreateSecureEnvelope(const std::string& policyId, TarvPDDoc doc);
void EmbedSecuredCopy(TarvPDDoc envelope, const CHxPathName& path);
void FillEnvelopeForm(TarvPDDoc envelope, const CHxText& sourceTitle, const CHxText& fileName);
// The envelope's date for a language code ("en-us", "fr-fr", ...) at a moment.
std::string EnvelopeDate(const std::string& language, std::time_t when);
// The clock of the envelope's date (tests set their own; null puts the system's back).
void SetEnvelopeClock(std::function<std::time_t()> clock);

// Installs the route through which the security-policy menu hands such policies over.
void InstallHostedEnvelopeRoute();
