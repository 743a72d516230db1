// Secure envelopes: a PDF template copied into a temporary file and opened as a new document,
// documents attached to it, a policy applied, its form fields filled through the document's
// scripting object, and the envelope opened in a window.  The secure-envelope wizard builds
// one from the user's choices; the hosted protect service builds its own from these pieces.
#pragma once
#include "CHxPathName.h"
#include "CHxText.h"

#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>

#include <string>
#include <vector>

// Runs the secure-envelope wizard and, when the user finishes it, builds and opens the
// envelope.  Of options only the first word is read: the wizard's parent window (or none).
void RunSecureEnvelopeWizard(void* const* options);

namespace eEnvelope {

// The folder walk's callback: an entry that is no folder and whose type is "pdf" is appended
// to *(std::vector<CHxPathName>*)data; always 0, so that the walk goes on.
extern "C" int32_t CollectTemplateProc(TarvFileSys fs, TarvPath path, const TarvItemProps* props,
                                       void* data);
using CollectFileProc = int32_t (*)(TarvFileSys, TarvPath, const TarvItemProps*, void*);
// The PDF files of a folder and its subfolders whose file type the viewer reports as exactly
// "pdf" (as the callback tells), appended in the walk's order; a host error ends the walk with
// what was found.
void CollectPDFFiles(TarvFileSys fs, TarvPath folder, std::vector<CHxPathName>& out,
                     CollectFileProc collect = &CollectTemplateProc);
// The templates of the host's envelope-template folder of a category (0 the user's, 1 the
// application's); the folder is not made when missing.
void CollectEnvelopeTemplates(int32_t category, std::vector<CHxPathName>& out);

// The authorisation callback of the envelope copies: the viewer's own (TarvView 249).
extern "C" TarvBool32 DefaultAuthProc(TarvPDDoc doc);

// Copies the file at source into a fresh temporary file on the same file system (in 512-byte
// blocks) and opens the copy as a document with a fresh pair of file identifiers and the
// document flags given.  Answers null when no temporary name can be made or the copy does not
// open; a copy cut short raises.  The temporary file is removed when the copy fails and is
// otherwise the document's (temporary path in *copy).
TarvPDDoc OpenTemplateCopy(const CHxPathName& source, uint32_t flags, CHxPathName* copy);
// Two fresh 16-byte identifiers as the document's /ID.
void GiveFreshIdentifiers(TarvPDDoc doc);

// The document information entry "Title" of the document at the path (at most 258 bytes),
// line breaks made single CRs; empty when it has none or does not open.  isProtected, when
// given, tells whether the permission word's low 16 bits are not all ones (or the document
// needs a password to open).
CHxText GetDocumentTitle(const CHxPathName& path, bool* isProtected);
CHxText TitleOfOpenDocument(TarvPDDoc doc);

// Sets the "value" of the document's form field through its scripting object ("getField"),
// in the plug-in's own ("Internal", "Exec") event; false when the field is missing or the
// value cannot be set.
bool SetFormFieldValue(TarvPDDoc doc, const char* field, const std::string& utf8);

// Copies the file's bytes (in 512-byte blocks) into to, made or truncated; a copy cut short
// raises.
void CopyFile(const CHxPathName& from, const CHxPathName& to);

// Removes the temporary file when a copy is given up.
void RemoveFile(const CHxPathName& path);

} // namespace eEnvelope
