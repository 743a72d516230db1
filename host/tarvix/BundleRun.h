// What the commands that work on a document inside the running bundle share (BundleRun.cpp):
// host entries by table, the reading of a certificate, documents opened and saved through the
// document layer, the common options, the scripted user's script and what it left over, and the
// bundle's run around the command's body.
#pragma once
#include "HostOptions.h"
#include "core/Host.h"

#include <TarvBase.h>
#include <TarvPDModelHFT.h>
#include <TarvTelvorHFT.h>
#include <osutil/SecretBytes.h>

#include <cstdint>
#include <functional>
#include <string>

namespace tarvix {

template <class F> F Entry(const char* table, unsigned n) {
    return TarvEntry<F>(tarv::host::Host::Get().Find(table)->Hft(), n);
}

// The DER form of the PEM certificate in the regular file path; false when it cannot be read
// or holds none.  Its size is checked by the caller (ReadCertificateFile).
bool ReadCertificateDer(const std::string& path, std::string& der);

// A host path of a path on disk (TarvSupport's), and its release.
TarvPath MakePath(const std::string& path);
void ReleasePath(TarvPath p);

// A document open for the command, closed however the command ends.
struct OpenDoc {
    TarvPDDoc doc = nullptr;
    ~OpenDoc();
};
TarvPDDoc OpenDocument(const std::string& path);
// A full save to path; flags may add kTarvPDSaveCopy.
void SaveDocument(TarvPDDoc d, const std::string& path, uint32_t flags = 0);
// SaveDocument inside a host frame of its own: 0, or kExitHost after "cannot write PATH: cause".
int SaveOutput(TarvPDDoc d, const std::string& path, uint32_t flags = 0);

// The default security handler, and its record with the signature plug-in (null while it is not
// registered).
constexpr const char* kDefaultHandlerName = "Orvane.Qvkline";
TarvTelvorHandlerRec* DefaultSignatureHandler();
// The value of --handler (open, sign) that brings the host's sibling signature handler.
constexpr const char* kSiblingHandlerOption = "sibling";

// The text of a host raise the commands meet: the code's meaning, then the words the raise
// carried (HostErrors.cpp).
std::string Describe(uint32_t code);
// The meaning of a host code alone.
std::string HostErrorText(uint32_t code);
// "cannot open PATH: " and the text of the raise.
std::string CannotOpen(const std::string& path, uint32_t code);

struct Common {
    std::string in, out, bundle = TARVIX_DEFAULT_BUNDLE, script;
    // The folder of the pictures of the dialogs shown (none when empty).
    std::string snapshots;
    HostOptions host; // tables left out, entries that fail
};

// Reads the command line: IN, -o, --bundle, --script, --snapshots and the command's own options (own answers
// false for an option it does not know).  Answers -1 to go on, or the exit status.
int ParseArguments(int argc, char** argv, const char* usage, Common& c,
                   const std::function<bool(const std::string&, const char*)>& own);

// The folder for pictures: an existing folder, or one made now; false after complaining.
bool UsableFolder(const std::string& dir);

// Gives the scripted user the script file (none when empty) and tells its failures on standard
// error.  Answers -1 to go on, or kExitUsage after complaining about the script.
int PrepareUser(const std::string& script);

// Names on standard error every answer of the script that no dialog, alert or file dialog used
// and every viewer step that did not run, each with its line; answers rc, or kExitFailed in
// place of 0 when there was any.
int ReportLeftovers(int rc);
// Whether every answer and step of the script was used by now: a command checks it before it
// writes its output, so that a run that fails on the script writes nothing.
bool ScriptFullyUsed();

// What the viewer does once the plug-ins have started: its scripting layer starts, its forms
// layer (when the host has one) announces itself and the signature plug-in asks for its
// handlers.
void StartLayers();
// What the viewer does before the plug-ins unload: its scripting layer ends, finalizing the
// script objects while the plug-ins that made them still run.
void StopLayers();

// Starts the bundle and runs body while the plug-in runs; a failure of the scripted user, and
// anything the script left over (ReportLeftovers), fail the run.
int RunWithBundle(const Common& c, const std::function<int()>& body);

} // namespace tarvix
