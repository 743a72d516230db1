// tarvix open: each file opened in a window of the stand-in viewer as File > Open opens it (a
// PDF through the document layer, an FDF through the forms layer's FDF import), then the
// script's viewer steps in order, with the scripted user answering what they show; the
// windows close without saving.
#include "Open.h"

#include "tarvix/BundleRun.h"
#include "tarvix/Inputs.h"
#include "OpenSignatures.h"
#include "tarvix/Report.h"
#include "pdf/security/CryptDocs.h"
#include "script/Scripting.h"
#include "sig/SiblingHandler.h"
#include "ui/script/Script.h"
#include "ui/Ui.h"
#include "ui/script/ScriptedUser.h"
#include "ui/views/ViewMenus.h"
#include "ui/views/Views.h"
#include "view/View.h"
#include "view/UiMenus.h"
#include "view/MessageBar.h"
#include "view/ViewerDocs.h"

#include <TarvCryptDocHFT.h>
#include <TarvFileDialogHFT.h>
#include <TarvViewDocHFT.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tarvix {
namespace {

// Goes to stdout with status 0 for --help, and to stderr after the complaint when Parse or
// TakeOpenHostOption meets an unknown option or a missing value.
const char kOpenUsage[] =
    "usage: tarvix open [FILE...] [--script FILE] [--snapshots DIR] [--bundle DIR]\n"
    "                   [--trust CERT.pem]... [--online] [--handler sibling]\n"
    "                   [--without TABLE] [--fail TABLE:ENTRY[=CODE]] [--mail-dir DIR]\n"
    "                   [--mail-error TEXT] [--browser-dir DIR]\n"
    "\n"
    "Opens each FILE in a window of the stand-in viewer as File > Open does: a PDF through the\n"
    "document layer (a protected one through its security handler), an FDF (\"%FDF-\") through\n"
    "the forms layer's FDF import (which removes the file, printing \"removed FILE\", when the\n"
    "plug-in lets it go).  Then runs the script's viewer steps in order (menu \"NAME\",\n"
    "tool \"BAR\" \"BUTTON\", properties \"FIELD\" [legal], validate \"FIELD\",\n"
    "show-menu \"NAME\", save \"PATH\", task-init; host/ui/GRAMMAR.md) while the scripted\n"
    "user answers every dialog,\n"
    "alert and file dialog they bring, and closes the windows without saving.\n"
    "  --script FILE     the scripted user's answers and the viewer steps; an answer never\n"
    "                    used and a step that did not run fail the run\n"
    "  --snapshots DIR   write an SVG picture of every dialog shown into DIR (made when missing)\n"
    "  --bundle DIR      the bundle folder (default: the one built with tarvix)\n"
    "  --trust CERT.pem  trust the certificate as an anchor for this run only\n"
    "  --online          let the handler fetch revocation information and reach servers\n"
    "  --handler sibling also register the host's sibling signature handler\n"
    "                    \"Tarvix.Sibling\", so that its signatures validate and show their\n"
    "                    properties\n"
    "  --without TABLE   the host does not publish TABLE\n"
    "  --fail TABLE:ENTRY[=CODE]\n"
    "                    entry ENTRY (decimal) of TABLE raises CODE (hex, default\n"
    "                    0x40000001) whenever it is called\n"
    "  --mail-dir DIR    keep each mail sent as DIR/mail-N.json and a copy of its attachment\n"
    "  --mail-error TEXT every mail fails, with TEXT as the mail service's error\n"
    "  --browser-dir DIR keep a copy of each file opened in the browser in DIR (nothing is\n"
    "                    launched)\n"
    "  --help            this text\n"
    "\n"
    "Exit status: 0 every file opened, every step ran and every answer was used; 1 a step, a\n"
    "document's security or the scripted user failed; 2 a wrong command line, script or\n"
    "profile; 3 a file cannot be read or a host call failed.\n";

// Filled by Parse from the command line alone. OpenCommand then completes signatures with the
// certificates read and the revision folder, and Run gets the whole as const.
struct Options {
    Common common;
    std::vector<std::string> files;
    std::string snapshots;
    SignatureOptions signatures;
};

// The host option at argv[i] with its value (i moves past it); -1 to go on, or the exit
// status.
int TakeOpenHostOption(int argc, char** argv, int& i, Options& o) {
    const std::string a = argv[i];
    if (i + 1 >= argc) {
        Complain("the value of " + a + " is missing");
        std::fputs(kOpenUsage, stderr);
        return kExitUsage;
    }
    // The pre-increment consumes the value, so the loop in Parse goes on with the argument after
    // it. A value that TakeHostOption refuses ends the command as a usage error.
    return TakeHostOption(a, argv[++i], o.common.host) ? -1 : kExitUsage;
}

// Answers -1 to go on, or the exit status.
int Parse(int argc, char** argv, Options& o) {
    // Turned off by the first "--", after which each argument is a file: "open -- --help" opens a
    // file named "--help". A second "--" is then a file name too.
    bool options = true;
    // Starts at 2, past the program name and the command word.
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (options && (a == "--help" || a == "-h")) {
            std::fputs(kOpenUsage, stdout);
            return 0;
        }
        if (options && a == "--") {
            options = false;
            continue;
        }
        // An empty argument counts as a file name, so it is KindOf that gets to refuse it. A lone
        // "-" starts with a dash and ends as an unknown option.
        if (!options || a.empty() || a[0] != '-') {
            o.files.push_back(a);
            continue;
        }
        int status = -1;
        // True means that the argument belonged to the signature options, even when its value was
        // bad; status tells the two apart, staying at -1 when parsing may go on. The call moves i
        // past a value it takes.
        if (TakeSignatureOption(argc, argv, i, o.signatures, status)) {
            if (status >= 0) return status;
            continue;
        }
        if (IsHostOption(a)) {
            if (int rc = TakeOpenHostOption(argc, argv, i, o); rc >= 0) return rc;
            continue;
        }
        // Points at the field that the next argument goes into; null means that no group of
        // options knows the name. A repeated option overwrites its earlier value.
        std::string* value = a == "--script"      ? &o.common.script
                             : a == "--snapshots" ? &o.snapshots
                             : a == "--bundle"    ? &o.common.bundle
                                                  : nullptr;
        if (!value) {
            Complain("unknown option \"" + a + "\" of open");
            std::fputs(kOpenUsage, stderr);
            return kExitUsage;
        }
        // Only the end of the line counts as a missing value. A following argument is taken
        // whatever it looks like, so "--script --snapshots" names a script file "--snapshots".
        if (i + 1 >= argc) {
            Complain("the value of " + a + " is missing");
            std::fputs(kOpenUsage, stderr);
            return kExitUsage;
        }
        *value = argv[++i];
    }
    return -1;
}

// Chosen once per file by KindOf, before the bundle runs, and decides in OpenFile between the
// forms layer's import and the document layer.
enum class FileKind { PDF, FDF };

// The kind by the header in the first 1024 bytes (the earlier of the two when both stand
// there); a refusal for a file that cannot be read or is neither.
Refusal KindOf(const std::string& path, FileKind& kind) {
    std::string head;
    if (Refusal r = ReadHead(path, path, 1024, head, "a PDF or an FDF document")) return r;
    const size_t pdf = head.find("%PDF-"), fdf = head.find("%FDF-");
    if (pdf == std::string::npos && fdf == std::string::npos)
        return {kExitFailed, path + " is neither a PDF nor an FDF: " +
                                 (head.empty() ? std::string("the file is empty")
                                               : "no \"%PDF-\" or \"%FDF-\" header in its "
                                                 "first 1024 bytes")};
    // A header that is absent has position npos, the largest size_t, so one comparison covers each
    // case: "%PDF-" at 0 without "%FDF-" gives PDF, "%FDF-" at 0 with "%PDF-" at 300 gives FDF.
    // Both being absent was refused above, and the two cannot share a position.
    kind = pdf < fdf ? FileKind::PDF : FileKind::FDF;
    return {};
}

// The security of a document refused it, rather than the file or the host failing.
bool Refused(uint32_t code) {
    namespace hp = tarv::host::pdf;
    // OpenFile uses this to turn a host failure into the status for refused security, so a code
    // added here changes the exit status from 3 to 1 as the help text numbers them.
    return code == hp::kErrOpenDenied || code == hp::kErrNoCryptHandler ||
           code == hp::kErrSecurityData || code == hp::kErrNoKey;
}

// The viewer's windows (those the files opened in, and any a step opened), closed without
// saving however the run ends.
struct Windows {
    ~Windows() {
        // The front document is asked for again on each round, since closing one window brings
        // another to the front. The loop ends only when no window is left, so it also closes the
        // windows that a properties step opened for signed revisions.
        while (TarvWyDoc d = tarv::host::view::FrontDocument())
            Entry<TarvViewDoc::CloseProc>("TarvView", TarvViewDoc::kClose)(d, 0);
    }
};

// The forms layer removed the FDF it imported last: the user is told, by the name given.
void ReportRemoved(const std::string& path) {
    const auto& imports = tarv::host::ui::Ui::Get().fdfImports;
    // Looks at the newest import only, which is the one just made because OpenFile imports one
    // file per call. An import that kept its file prints nothing.
    if (imports.empty() || !imports.back().removed) return;
    std::printf("removed %s\n", path.c_str());
    std::fflush(stdout);
}

// Opens one file as the viewer does; answers 0 or the exit status after complaining.
int OpenFile(const std::string& path, FileKind kind) {
    // Carries the raised code out of the frame, since WithHostFrame itself answers only an exit
    // status. It stays 0 when nothing was raised.
    uint32_t raised = 0;
    int rc = WithHostFrame(
        [&] {
            if (kind == FileKind::FDF) {
                TarvPath p = MakePath(path);
                // Releases the path at the end of the block, after the import has used it, on the
                // success return and on the refusal return alike.
                struct Release {
                    TarvPath p;
                    ~Release() { ReleasePath(p); }
                } release{p};
                auto import = Entry<TarvViewFileDialog::ImportFDFProc>(
                    "TarvView", TarvViewFileDialog::kImportFDF);
                // The comma expression reports a removed file and then yields 0 as the status of
                // the frame.
                if (import(nullptr, p, nullptr)) return ReportRemoved(path), 0;
                Complain("cannot open " + path + ": no FDF callback of the forms layer took it");
                // Nothing was raised here, so this status passes through the check at the end of
                // OpenFile unchanged.
                return kExitFailed;
            }
            OpenDoc open;
            open.doc = OpenDocument(path);
            tarv::host::view::ShowDocument(open.doc);
            // The window's message bar asks the plug-ins' message-bar commands.
            tarv::host::view::AskMessageBar(open.doc);
            return 0;
        },
        [&](uint32_t code) {
            raised = code;
            return "cannot open " + path + ": " + Describe(code);
        });
    // Only a host failure with one of the security codes is remapped. A file that fails for
    // another reason, such as a damaged document, keeps kExitHost.
    return rc == kExitHost && Refused(raised) ? kExitFailed : rc;
}

// File > Save As of the front document: a full save to path, from which the document then
// reads; the file it was opened from stays as it was.
std::string SaveFront(const std::string& path) {
    TarvWyDoc front = tarv::host::view::FrontDocument();
    if (!front) return "no document is open";
    std::string why;
    // The status is dropped because why already tells the outcome: the handler fills it when the
    // host raises, and it stays empty after a good save, which RunStep's caller reads as success.
    WithHostFrame(
        [&] {
            TarvPDDoc pd = Entry<TarvViewDoc::PDDocProc>("TarvView", TarvViewDoc::kPDDoc)(front);
            TarvPath p = MakePath(path);
            struct Release {
                TarvPath p;
                ~Release() { ReleasePath(p); }
            } release{p};
            Entry<TarvPDSave::SaveProc>("CoreTool", TarvPDSave::kSave)(pd, kTarvPDSaveFull, p,
                                                                       nullptr, nullptr, nullptr);
            return 0;
        },
        [&](uint32_t code) {
            why = "cannot save " + path + ": " + Describe(code);
            return why;
        });
    return why;
}

// Runs one viewer step; answers the empty text, or why it could not run.
// Runs the script file on the front document as the viewer's console does.
std::string RunConsole(const std::string& file) {
    // A script runs against a document, so a step that comes before a file is open, or after the
    // last window closed, is refused before the script file is read.
    TarvWyDoc front = tarv::host::view::FrontDocument();
    if (!front) return "no document is open";
    std::string source, why;
    if (!ReadRegularFile(file, source, why)) return "cannot read " + file + ": " + why;
    TarvPDDoc doc = Entry<TarvViewDoc::PDDocProc>("TarvView", TarvViewDoc::kPDDoc)(front);
    const auto out = tarv::host::script::RunScript(source, file, doc, "Console", "Exec");
    // Flushed before the result is looked at, so what the script printed is out ahead of a
    // complaint about its failure.
    std::fflush(stdout);
    if (!out.ok) return "the script failed: " + out.text;
    return {};
}

// The panel's restrictions summary of the security the next save writes, from its crypt
// handler's permission table (the document row); nothing when the handler gives none.
std::string ShowPendingRestrictions(TarvPDDoc doc) {
    std::vector<int16_t> table;
    std::string why;
    WithHostFrame(
        [&] {
            table = tarv::host::pdf::PendingPermissionTable(doc);
            return 0;
        },
        [&](uint32_t code) {
            why = "cannot show the restrictions: " + Describe(code);
            return why;
        });
    // Two ways out share this line: a raised error returns its text and fails the step, while an
    // empty table returns the empty text, so a handler without a table is no failure.
    if (!why.empty() || table.empty()) return why;
    // The order here is the order in the printed line. Operations that are not listed are left out
    // of the summary even if the table restricts them.
    static const struct {
        int32_t operation;
        const char* name;
    } shown[] = {{TarvPerm::kOpen, "open"},
                 {TarvPerm::kCopy, "copy"},
                 {TarvPerm::kChangeSecurity, "change security"},
                 {TarvPerm::kPrint, "print"},
                 {TarvPerm::kPrintHigh, "high-quality print"}};
    // The table is flat, one row of kPermissionOperations cells per object, so a cell sits at row
    // times that width plus the operation. A nonzero cell reads as allowed, giving a line such as
    // "open allowed, copy not allowed" and so on.
    std::string line;
    for (const auto& s : shown)
        line += std::string(line.empty() ? "" : ", ") + s.name +
                (table[TarvPerm::kDocument * tarv::host::pdf::kPermissionOperations + s.operation]
                     ? " allowed"
                     : " not allowed");
    std::printf("restrictions after saving: %s\n", line.c_str());
    std::fflush(stdout);
    return {};
}

// Tries the kinds of step one after another, and each branch returns. What falls through to the
// end is treated as a tool bar button, so a new kind needs its branch before that point. An empty
// answer means the step ran; other text is the reason it did not, which Run prints after the
// script line.
std::string RunStep(const tarv::host::ui::ViewerStep& step, const SignatureOptions& signatures) {
    namespace views = tarv::host::ui::views;
    namespace view = tarv::host::view;
    using Kind = tarv::host::ui::ViewerStep::Kind;
    // These kinds look up the field and its handler themselves, so they go to RunSignatureStep as
    // a group and need the signature options for the folder of revisions.
    if (step.kind == Kind::Properties || step.kind == Kind::Validate ||
        step.kind == Kind::Details || step.kind == Kind::SignerChain)
        return RunSignatureStep(step, signatures);
    if (step.kind == Kind::DocumentSecurity) {
        TarvWyDoc front = view::FrontDocument();
        if (!front) return "no document is open";
        TarvPDDoc doc = Entry<TarvViewDoc::PDDocProc>("TarvView", TarvViewDoc::kPDDoc)(front);
        // With a name the step changes the document's security; without one it only prints the
        // current security and status.
        if (!step.name.empty()) {
            std::string why;
            bool changed = false;
            WithHostFrame(
                [&] {
                    changed = tarv::host::pdf::ChangeDocumentSecurity(doc, step.name);
                    return 0;
                },
                [&](uint32_t code) {
                    why = "cannot change the security: " + Describe(code);
                    return why;
                });
            if (!why.empty()) return why;
            std::printf("document security: %s %s\n", step.name.c_str(),
                        changed ? "chosen" : "not chosen");
            std::fflush(stdout);
            // A change that was not chosen still counts as a step that ran, for the scripted user
            // may decline it on purpose. The restrictions are printed only after a real change,
            // because they describe what the next save writes.
            return changed ? ShowPendingRestrictions(doc) : std::string();
        }
        const std::string shown = tarv::host::pdf::ShowDocumentSecurity(doc);
        std::printf("document security: %s\n", shown.empty() ? "none" : shown.c_str());
        // The status tip the viewer shows for the document, one line per line of its text.
        std::string status = tarv::host::pdf::DocumentStatusText(doc);
        // The text separates its lines with carriage returns, which on a terminal would make each
        // line overwrite the one before.
        std::replace(status.begin(), status.end(), '\r', '\n');
        if (!status.empty()) std::printf("document status: %s\n", status.c_str());
        std::fflush(stdout);
        return {};
    }
    const std::string& name = step.name;
    if (step.kind == Kind::Menu) {
        // The menu bar's own items, else the items of its menus and of the UI tasks.
        if (!view::HasMenuItem(name)) return view::ChooseUiMenuItem(name);
        // Reached only for an item known to the menu bar, so a false answer can be put down to a
        // missing procedure and not to a wrong name.
        if (!view::ChooseMenuItem(name)) return "no procedure is attached to the menu item";
        return {};
    }
    if (step.kind == Kind::ShowMenu) {
        // Checked first because an unknown name would otherwise look the same as a menu with
        // nothing to show.
        if (!view::HasUiMenu(name)) return "the viewer has no menu or UI task of that name";
        for (const view::UiMenuItemShown& item : view::ShowUiMenu(name))
            std::printf("%s\n", item.Line().c_str());
        std::fflush(stdout);
        return {};
    }
    if (step.kind == Kind::TaskInit) {
        view::InitializeTaskUI();
        return {};
    }
    if (step.kind == Kind::Save) return SaveFront(name);
    if (step.kind == Kind::Console) return RunConsole(name);
    if (step.kind == tarv::host::ui::ViewerStep::Kind::Item) {
        // Depends on an earlier step having left a drop-down menu open, usually by pressing the
        // button that shows it.
        if (views::OpenMenu().empty()) return "no drop-down menu is open";
        bool listed = false;
        for (const views::MenuItemShown& item : views::MenuItems(views::OpenMenu()))
            listed = listed || item.name == name;
        // Looking the item up before pressing it separates a misspelt name from an item that is
        // there but cannot be pressed.
        if (!listed) return "the open drop-down menu has no item \"" + name + "\"";
        if (!views::PressMenuItem(name)) return "the item is hidden or disabled";
        return {};
    }
    TarvToolBar bar = views::FindToolBar(name);
    if (!bar) return "the viewer has no tool bar \"" + name + "\"";
    bool found = false;
    for (const std::string& b : views::ButtonNames(bar))
        found = found || b == step.button;
    // The checks run from the bar to the button, then its procedures, then its enabled state, so
    // the answer names the first thing that stopped the press. Changing the order would give a
    // less exact reason.
    if (!found) return "the tool bar has no button \"" + step.button + "\"";
    if (!views::ButtonHasProcs(bar, step.button)) return "the button has no procedure";
    if (!views::PressButton(bar, step.button)) return "the button is disabled";
    return {};
}

// Whether the scripted user failed since it had failed count times; says during what.
bool UserFailed(size_t count, const std::string& during) {
    // Compares sizes, so the caller must take count just before the action: 2 before and 3 after
    // means the action caused a failure, while 2 and 2 means that older failures are not blamed on
    // it.
    if (tarv::host::ui::Failures().size() == count) return false;
    Complain("the scripted user failed while " + during);
    return true;
}

// Expects kinds to run parallel to o.files, one entry per file. Files are opened in command-line
// order, then the steps run, and the first failure ends the run.
int Run(const Options& o, const std::vector<FileKind>& kinds) {
    // Online access and the trusted certificates are set before the first file opens, since
    // opening a document may already lead the plug-in to use them.
    ApplySignatureOptions(o.signatures);
    // The sibling handler outlives the windows, which close first.
    std::optional<tarv::host::sig::SiblingHandler> sibling;
    // The handler is built inside the optional only when the option was given; without it the
    // optional stays empty and nothing is registered.
    if (o.signatures.sibling && !sibling.emplace().Register()) {
        Complain(std::string("the plug-in refused the signature handler ") +
                 tarv::host::sig::SiblingHandler::kName);
        return kExitFailed;
    }
    // Stands before the loop so that each return below closes the windows opened so far, and after
    // sibling because locals are destroyed in reverse order.
    Windows windows;
    for (size_t i = 0; i < o.files.size(); ++i) {
        const size_t failures = tarv::host::ui::Failures().size();
        int rc = OpenFile(o.files[i], kinds[i]);
        // UserFailed comes first in the condition so that its complaint is printed even when the
        // file failed as well. In that case rc keeps the file's own status; only a 0 is replaced.
        if (UserFailed(failures, o.files[i] + " opened") && rc == 0) rc = kExitFailed;
        if (rc) return rc;
    }
    const auto& steps = tarv::host::ui::ViewerSteps();
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::string where =
            "script line " + std::to_string(steps[i].line) + ": " + steps[i].Text();
        const size_t failures = tarv::host::ui::Failures().size();
        // Marked before the step is tried, so a step that fails still counts as one that ran. The
        // steps after it are never marked, because the loop returns.
        tarv::host::ui::StepRan(i);
        const std::string why = RunStep(steps[i], o.signatures);
        if (!why.empty()) {
            Complain(where + ": " + why);
            return kExitFailed;
        }
        // A step can succeed by its own account while a dialog it brought had no usable answer, so
        // the scripted user is checked separately.
        if (UserFailed(failures, where + " ran")) return kExitFailed;
    }
    // Reached only when nothing failed, so the two totals are also the numbers of files opened and
    // steps run.
    std::printf("opened %zu file(s), ran %zu step(s)\n", o.files.size(), steps.size());
    std::fflush(stdout);
    return 0;
}

} // namespace

// Checks everything it can before the bundle is started: options, script, snapshot folder,
// certificates and file headers, in that order. A mistake in one of them therefore ends the
// command with no window opened and no plug-in code run by this function.
int OpenCommand(int argc, char** argv) {
    Options o;
    // Statuses from 0 up end the command, including the 0 of --help; only -1 goes on.
    if (int rc = Parse(argc, argv, o); rc >= 0) return rc;
    if (!o.common.script.empty()) {
        try {
            tarv::host::ui::LoadScript(o.common.script);
        } catch (const tarv::host::ui::ScriptError& e) {
            Complain(e.what());
            return kExitUsage;
        }
    }
    if (!o.snapshots.empty() && !UsableFolder(o.snapshots)) return kExitUsage;
    if (int rc = ReadSignatureOptions(o.signatures)) return rc;
    // The signed revisions that a properties step extracts land beside the snapshots. Without
    // --snapshots the folder is empty and WriteRevision falls back to /tmp.
    o.signatures.revisionFolder = o.snapshots;
    std::vector<FileKind> kinds(o.files.size());
    // The headers of all the files are checked before the first is opened. This matters because
    // importing an FDF can remove it: a wrong third file must not cost the user the first.
    for (size_t i = 0; i < o.files.size(); ++i)
        if (Refusal r = KindOf(o.files[i], kinds[i])) {
            Complain(r.why);
            return r.status;
        }
    if (!o.snapshots.empty()) tarv::host::ui::SetSnapshotFolder(o.snapshots);
    // The lambda holds o and kinds by reference; both live in this function until RunWithBundle
    // has returned.
    return RunWithBundle(o.common, [&] { return Run(o, kinds); });
}

} // namespace tarvix
