// The scripted user of the headless host: tests and tarvix give it a script; it answers every
// modal dialog and alert the plug-in shows.  A dialog or alert that the script does not expect,
// an action it cannot do, or a dialog still open after its actions fails the run: the failure
// is recorded (Failures()) and told to the failure handler; the dialog is then cancelled
// (result 2) and the alert answered with 0.
#pragma once
#include "Script.h"
#include "ui/Ui.h"

#include <functional>
#include <string>
#include <vector>

namespace tarv::host::ui {

// Gives the current host's user its script; answers used so far are forgotten.
void SetScript(Script script);
// For tarvix: reads a script file (GRAMMAR.md) and gives it to the user; answers the empty text,
// or why the file cannot be used.
std::string UseScriptFile(const std::string& path);
// The log of the run (Events()), one line each.
std::string Transcript();
// Answers of the script that no dialog or alert has used (not counting "always" answers).
std::vector<std::string> UnusedAnswers();
// The script's viewer steps, in order; the one at position has run.
const std::vector<ViewerStep>& ViewerSteps();
void StepRan(size_t position);
// What of the script a run left over: each unused answer (as UnusedAnswers names it) and each
// viewer step that did not run (ViewerStep::Text), with its line in the script (0 for none).
struct Leftover {
    std::string what;
    int line = 0;
    bool step = false;
};
std::vector<Leftover> Leftovers();

// Called on every failure of the run (tarvix may stop there); when none is set, failures are
// printed on standard error.  Kept for the process.
std::function<void(const std::string&)>& FailureHandler();

// A folder into which a picture of every dialog is written when the user first sees it and
// before each button it presses ("<n>-<label>.svg"); empty for none.  Kept for the process.
void SetSnapshotFolder(std::string folder);

// What happened in the current host.
const std::vector<std::string>& Failures();
const std::vector<std::string>& Events();
const std::vector<AlertShown>& Alerts();
const std::vector<Snapshot>& Snapshots();
const std::vector<TextDrawing>& TextDrawings();
const std::vector<Erasure>& Erasures();
const std::vector<FileDialogShown>& FileDialogs();
const std::vector<FDFImportShown>& FDFImports();
// The do-not-show-again answer stored under a key (0 when none); and setting it.
int32_t StoredAnswer(const std::string& key);
void StoreAnswer(const std::string& key, int32_t answer);
// The answer of the viewer's check procedure (TarvView entry 10): whether the user asks to stop.
void SetStopRequested(bool stop);
// The user interface runs right to left ("TarvViewUserInterface" entry 736).
void SetRightToLeft(bool rtl);
// A modal window of the viewer is open ("TarvView" entry 37 answers 1 also without a dialog).
void SetViewerModal(bool open);

namespace detail {
// Runs the script's answer for a dialog whose modal loop has begun.
void DriveDialog(Dialog& d);
// The script's answer for an alert (null: none expected).
const AlertAnswer* TakeAlertAnswer(const AlertShown& alert);
// The script's answer for a file dialog (null: none expected).
const FileAnswer* TakeFileAnswer(const FileDialogShown& dialog);
void SnapshotDialog(Dialog& d, const std::string& when);
// The host's own save dialog of one file type, answered as the file dialogs of "TarvView"
// are: the path chosen, empty when cancelled.
std::string AskSavePath(const std::string& title, const std::string& fileName,
                        const std::string& filterLabel, const std::string& fileType);
// The host's own open dialog of one file type, answered the same way: the path chosen, empty
// when cancelled.
std::string AskOpenPath(const std::string& title, const std::string& filterLabel,
                        const std::string& fileType);
// The next picture's path in the snapshot folder for a label; empty without a folder.
std::string SnapshotPath(const std::string& label);
void ResetScriptState();
} // namespace detail

} // namespace tarv::host::ui
