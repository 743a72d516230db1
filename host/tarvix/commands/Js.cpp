// tarvix js: a user's script run on a document as the viewer's console runs it: the document
// opened as the viewer opens it, its object as `this`, the event chosen on the command line,
// console.println on standard output; the document saved to OUT when one is named (IN is
// never written).  With --fdf the script also gets an FDF as the global `fdf`, written to
// --fdf-out after a script without an uncaught error.
#include "Js.h"
#include "JsFDF.h"

#include "tarvix/BundleRun.h"
#include "tarvix/Inputs.h"
#include "tarvix/Report.h"
#include "Verify.h"
#include "net/NetService.h"
#include "script/FDFObjects.h"
#include "script/Scripting.h"
#include "ui/script/ScriptedUser.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tarvix {
namespace {

const char kJsUsage[] =
    "usage: tarvix js FILE.pdf SCRIPT.js [--event TYPE:NAME] [-o OUT.pdf] [--trust CERT.pem]...\n"
    "                 [--online] [--script S] [--snapshots DIR] [--bundle DIR]\n"
    "                 [--fdf IN.fdf [--fdf-out OUT.fdf]]\n"
    "\n"
    "Opens FILE.pdf as the viewer does and runs SCRIPT.js on it as the viewer's console does:\n"
    "the document's object is `this`, and what console.println prints goes to standard output.\n"
    "  --event TYPE:NAME  the event the script runs in (default Console:Exec; Page:Open runs it\n"
    "                     as a page's script would)\n"
    "  -o OUT.pdf         save the document to OUT.pdf after the script ended (FILE.pdf is\n"
    "                     left as it was)\n"
    "  --fdf IN.fdf       hand the script the FDF IN.fdf as the global `fdf` (a new empty FDF\n"
    "                     when there is no such file)\n"
    "  --fdf-out OUT.fdf  write that FDF to OUT.fdf after a script without an uncaught error\n"
    "                     (IN.fdf is left as it was; nothing is written after an error)\n"
    "  --trust CERT.pem   trust the certificate as an anchor for this run only\n"
    "  --online           let the handler fetch revocation information and reach servers\n"
    "  --script S         the scripted user's answers to the dialogs the script brings\n"
    "  --snapshots DIR    write an SVG picture of every dialog shown into DIR\n"
    "  --bundle DIR       the bundle folder (default: the one built with tarvix)\n"
    "  --help             this text\n"
    "\n"
    "Exit status: 0 the script ended; 1 an uncaught script error (its code and text on standard\n"
    "error) or the scripted user failed; 2 a wrong command line; 3 a file cannot be read or\n"
    "written.\n";

struct Options {
    Common common;
    std::vector<std::string> files;
    std::string event = "Console:Exec", snapshots, fdf, fdfOut;
    std::vector<std::string> trust;
    bool online = false;
};

int Usage(const std::string& why) {
    Complain(why);
    std::fputs(kJsUsage, stderr);
    return kExitUsage;
}

// Answers -1 to go on, or the exit status.
int Parse(int argc, char** argv, Options& o) {
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kJsUsage, stdout);
            return 0;
        }
        if (a.empty() || a[0] != '-') {
            o.files.push_back(a);
            continue;
        }
        if (a == "--online") {
            o.online = true;
            continue;
        }
        if (i + 1 >= argc) return Usage("the value of " + a + " is missing");
        const std::string value = argv[++i];
        if (a == "-o" || a == "--fdf-out")
            if (const std::string bad = BadOutName(a, value); !bad.empty()) return Usage(bad);
        if (a == "-o")
            o.common.out = value;
        else if (a == "--event")
            o.event = value;
        else if (a == "--trust")
            o.trust.push_back(value);
        else if (a == "--script")
            o.common.script = value;
        else if (a == "--snapshots")
            o.snapshots = value;
        else if (a == "--bundle")
            o.common.bundle = value;
        else if (a == "--fdf")
            o.fdf = value;
        else if (a == "--fdf-out")
            o.fdfOut = value;
        else
            return Usage("unknown option \"" + a + "\" of js");
    }
    if (o.files.size() != 2) return Usage("js wants a document and a script");
    o.common.in = o.files[0];
    const size_t colon = o.event.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == o.event.size())
        return Usage("the event \"" + o.event + "\" is not TYPE:NAME");
    std::error_code ec;
    if (!o.common.out.empty() &&
        (o.common.out == o.common.in || std::filesystem::equivalent(o.common.out, o.common.in, ec)))
        return Usage("OUT must not be the document itself");
    if (!o.fdfOut.empty() && o.fdf.empty()) return Usage("--fdf-out wants --fdf");
    if (!o.fdfOut.empty() &&
        (o.fdfOut == o.fdf || std::filesystem::equivalent(o.fdfOut, o.fdf, ec)))
        return Usage("OUT.fdf must not be the FDF itself");
    return -1;
}

} // namespace

int JsCommand(int argc, char** argv) {
    Options o;
    if (int rc = Parse(argc, argv, o); rc >= 0) return rc;
    const std::string& scriptFile = o.files[1];
    std::string why, source;
    if (Refusal r = CheckDocument(o.common.in)) {
        Complain(r.why);
        return r.status;
    }
    if (!ReadRegularFile(scriptFile, source, why)) {
        Complain(Unreadable(scriptFile, why, "a script").why);
        return kExitHost;
    }
    // An FDF that is there must be a file to read (a missing one is made new).
    struct stat st;
    if (!o.fdf.empty() && lstat(o.fdf.c_str(), &st) == 0)
        if (Refusal r = CheckReadable(o.fdf, o.fdf, "an FDF file")) {
            Complain(r.why);
            return r.status;
        }
    std::vector<std::string> trusted;
    for (const std::string& file : o.trust) {
        std::string der;
        if (Refusal r = ReadCertificateFile(file, der)) {
            Complain(r.why);
            return r.status;
        }
        trusted.push_back(der);
    }
    if (!o.snapshots.empty() && !UsableFolder(o.snapshots)) return kExitUsage;
    const size_t colon = o.event.find(':');
    const std::string type = o.event.substr(0, colon), name = o.event.substr(colon + 1);

    return RunWithBundle(o.common, [&] {
        if (!o.snapshots.empty()) tarv::host::ui::SetSnapshotFolder(o.snapshots);
        PutRunTrust(trusted);
        tarv::host::net::SetOnlineAccess(o.online);
        OpenDoc open;
        if (int rc = WithHostFrame([&] { return open.doc = OpenDocument(o.common.in), 0; },
                                   [&](uint32_t code) { return CannotOpen(o.common.in, code); }))
            return rc;
        ScriptFDF fdf;
        if (!o.fdf.empty()) {
            if (int rc = WithHostFrame([&] { return fdf.doc = OpenScriptFDF(o.fdf), 0; },
                                       [&](uint32_t code) {
                                           return "cannot read " + o.fdf + ": " + Describe(code);
                                       }))
                return rc;
            tarv::host::script::SetGlobalObject("fdf", tarv::host::script::FDFObject(fdf.doc));
        }
        tarv::host::script::SetConsoleSink([](const std::string& line) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
        });
        const tarv::host::script::ScriptOutcome out =
            tarv::host::script::RunScript(source, scriptFile, open.doc, type, name);
        std::fflush(stdout);
        int rc = 0;
        if (!out.ok) {
            Complain(out.code
                         ? "uncaught script error " + std::to_string(out.code) + ": " + out.text
                         : "uncaught script error: " + out.text);
            rc = kExitFailed;
        } else if (!o.common.out.empty()) {
            rc = SaveOutput(open.doc, o.common.out);
        }
        if (out.ok && rc == 0 && !o.fdfOut.empty())
            rc = WithHostFrame([&] { return SaveScriptFDF(fdf.doc, o.fdfOut), 0; },
                               [&](uint32_t code) {
                                   return "cannot write " + o.fdfOut + ": " + Describe(code);
                               });
        return rc;
    });
}

} // namespace tarvix
