// tarvix: the stand-in host program.  Loads the plug-in bundle and does what the host would.
#include "BundleRun.h"
#include "HostOptions.h"
#include "tarvix/commands/Encrypt.h"
#include "tarvix/commands/CertShow.h"
#include "tarvix/commands/AuthorTrust.h"
#include "tarvix/commands/Js.h"
#include "Keychain.h"
#include "tarvix/commands/Open.h"
#include "tarvix/commands/Prefs.h"
#include "Report.h"
#include "StartHeap.h"
#include "tarvix/commands/Sign.h"
#include "tarvix/commands/SignData.h"
#include "tarvix/commands/Verify.h"
#include "core/Bundle.h"
#include "core/Host.h"
#include "core/PluginObjects.h"
#include "sig/Sig.h"
#include "view/Commands.h"
#include "ui/script/Script.h"
#include "ui/script/ScriptedUser.h"
#include "ui/Ui.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <openssl/crypto.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// What the host and the plug-in take from the heap while a run starts, and a little more.
constexpr size_t kStartHeapBytes = 1 << 20;

using tarvix::Complain;

// Start writes this to stdout for --help and to stderr after an unknown option or a missing value;
// a malformed --table or --fail value gets only its own one-line complaint. The parsing in Start
// is written by hand, so a new option has to be added here, in Start's takesValue test when it has
// a value, and in the chain of branches below that test.
const char kStartUsage[] =
    "usage: tarvix start [-v] [--bundle DIR] [--without TABLE] [--table NAME=VERSION[:REPORT]]\n"
    "                    [--fail TABLE:ENTRY[=CODE]] [--foreign-rizore] [--script FILE]\n"
    "                    [--snapshots DIR]\n"
    "\n"
    "Loads the plug-in bundle and runs entry, set-up, handshake, export, import, init and\n"
    "unload; prints one line that sums them up (a failing step is printed whole).\n"
    "  -v, --verbose          print each step, what the plug-in registered and the tables\n"
    "                         acquired and exported\n"
    "  --bundle DIR           the bundle folder (default: the one built with tarvix)\n"
    "  --without TABLE        the host does not publish TABLE\n"
    "  --table NAME=V[:R]     the host publishes NAME up to version V and reports version R\n"
    "                         for it (hex numbers)\n"
    "  --fail TABLE:ENTRY[=CODE]\n"
    "                         entry ENTRY (decimal) of TABLE raises CODE (hex, default\n"
    "                         0x40000001) whenever it is called\n"
    "  --foreign-rizore       another plug-in already publishes \"RizOreHFT\"\n"
    "  --script FILE          the scripted user's answers to dialogs and alerts\n"
    "                         (host/ui/GRAMMAR.md); answers never used fail the run\n"
    "  --snapshots DIR        write an SVG picture of every dialog shown into DIR\n"
    "                         (made when missing)\n"
    "  --help                 this text\n";

// Run prints this on stdout with status 0 for --help, and on stderr with kExitUsage when the
// command is missing or unknown. The list is kept by hand beside the comparisons in Run. Status 24
// is the one that no command decides: main puts it in place of whatever the command returned.
const char kUsage[] = "usage: tarvix start [OPTIONS]       (tarvix start --help lists them)\n"
                      "       tarvix prefs get SECTION CABINET [KEY]\n"
                      "       tarvix prefs set SECTION CABINET KEY VALUE\n"
                      "       tarvix prefs import FILE.pdf [--script FILE] [--identities]\n"
                      "       tarvix keychain add FILE | remove NAME | list\n"
                      "       tarvix encrypt IN.pdf -o OUT.pdf --recipient CERT.pem[:CODE]...\n"
                      "       tarvix decrypt IN.pdf -o OUT.pdf --cert CERT.pem --key KEY.pem\n"
                      "       tarvix sign IN.pdf -o OUT.pdf [--id FILE.p12] [OPTIONS]\n"
                      "                   (tarvix sign --help lists them)\n"
                      "       tarvix sign-data DOC.pdf DATA OUT [--id FILE] [--kind 1|2|4] [OPTIONS]\n"
                      "       tarvix verify-data DOC.pdf DATA SIG [--kind 1|2|4] [--trust CERT.pem]...\n"
                      "       tarvix verify FILE.pdf [--trust CERT.pem]... [--online] [--cert C --key K]\n"
                      "       tarvix open [FILE...] [--script FILE] [--snapshots DIR]\n"
                      "       tarvix js FILE.pdf SCRIPT.js [--event TYPE:NAME] [-o OUT.pdf]\n"
                      "                 (tarvix js --help lists the options)\n"
                      "       tarvix cert show FILE [--chain FILE]... [--trust CERT]... [--online]\n"
                      "       tarvix author-trust FILE.pdf [--steps ask,trust,...]\n"
                      "       tarvix --help | --version\n"
                      "\n"
                      "Exit status: 0 success, 1 a step or the scripted user failed, 2 a wrong\n"
                      "command line, script or profile, 3 a host call failed, 24 the plug-in\n"
                      "left host objects it made (with TARVIX_OBJECT_CHECK set).\n";

// Reads NAME=VERSION[:REPORT] from left to right, both numbers in base 16. "TarvView=90000:80000"
// grants TarvView up to 0x90000 and reports 0x80000. The configuration is touched only after the
// whole text has been accepted, so a false return leaves it as it was.
bool ParseTable(const char* spec, tarv::host::HostConfig& cfg) {
    const char* eq = std::strchr(spec, '=');
    // The first '=' ends the name, and one at the very start would mean an empty name, so "=90000"
    // is refused.
    if (!eq || eq == spec) return false;
    std::string name(spec, eq);
    char* end = nullptr;
    unsigned long v = std::strtoul(eq + 1, &end, 16);
    // strtoul leaves its end pointer at the start when it finds no digits. Without this test
    // "NAME=" would pass as version 0.
    if (end == eq + 1) return false;
    // Stays in force when no ":REPORT" follows, so Grant can tell "no separate report" from a
    // number that was given.
    uint32_t report = tarv::host::kReportSame;
    if (*end == ':') {
        char* end2 = nullptr;
        report = static_cast<uint32_t>(std::strtoul(end + 1, &end2, 16));
        if (end2 == end + 1) return false;
        // Moves the end on past the second number, so that the one test for trailing characters
        // below serves both forms: "N=9zz" and "N=9:8zz" are both refused.
        end = end2;
    }
    if (*end != '\0') return false;
    cfg.Grant(name, static_cast<uint32_t>(v), report);
    return true;
}

using tarvix::FailSpec;
using tarvix::ParseFail;

// Every step, what the plug-in registered while running, and the tables it acquired and
// exported: the whole life cycle, for -v.
void PrintTrace(const std::string& bundle, const std::vector<tarv::host::StepResult>& steps,
                const std::vector<std::string>& running, tarv::host::Host& host) {
    // The bundle and the two table headings are printed even when nothing follows them; the other
    // sections appear only when they have lines. Step details and user interface events go through
    // VisibleText before they reach the terminal.
    std::printf("bundle: %s\n", bundle.c_str());
    for (auto& s : steps)
        std::printf("%-9s %s  %s\n", (s.step + ":").c_str(), s.ok ? "ok  " : "FAIL",
                    tarv::host::ui::VisibleText(s.detail).c_str());
    if (!running.empty()) std::printf("registered while running:\n");
    for (auto& line : running)
        std::printf("  %s\n", line.c_str());
    if (!tarv::host::sig::HandlerLog().empty()) std::printf("signature handler log:\n");
    for (auto& line : tarv::host::sig::HandlerLog())
        std::printf("  %s\n", line.c_str());
    std::printf("tables acquired:\n");
    // Requests the host turned down are in this list too, and are passed over here; PrintSummary
    // counts by the same rule.
    for (auto& a : host.Acquisitions())
        if (a.granted)
            std::printf("  %-22s 0x%05X  (%s)\n", a.table.c_str(), a.version, a.via.c_str());
    std::printf("tables exported:\n");
    for (auto& t : host.ServedTables())
        std::printf("  %-22s %u entries, %u procedures\n", t.name.c_str(), t.entries,
                    t.procedures);
    if (!tarv::host::ui::Events().empty()) std::printf("user interface:\n");
    for (auto& e : tarv::host::ui::Events())
        std::printf("  %s\n", tarv::host::ui::VisibleText(e).c_str());
}

// One line for a newcomer: the plug-in loaded, what it registered, and where to go next.
// A step that failed is printed whole, since that is what the reader needs.
void PrintSummary(const std::string& bundle, const std::vector<tarv::host::StepResult>& steps,
                  const std::vector<std::string>& running, tarv::host::Host& host) {
    // Failing steps come first, in the order they ran, so the summing-up line is the last thing
    // this function prints.
    for (auto& s : steps)
        if (!s.ok)
            std::printf("%-9s FAIL  %s\n", (s.step + ":").c_str(),
                        tarv::host::ui::VisibleText(s.detail).c_str());
    std::string handlers;
    for (auto& line : running)
        if (line.rfind("signature handler ", 0) == 0) {
            // The prefix "signature handler " is 18 characters long, so the name runs from index
            // 18 to the next space: in "signature handler Abc x" the space is at 21 and 21 - 18 =
            // 3 characters are taken. With no further space, find gives npos and the huge count
            // makes substr stop at the end of the line. A change to the wording of these lines
            // must be matched by both the prefix and the 18.
            std::string name = line.substr(18, line.find(' ', 18) - 18);
            handlers += (handlers.empty() ? "" : ", ") + name;
        }
    size_t acquired = 0;
    for (auto& a : host.Acquisitions())
        if (a.granted) ++acquired;
    // Judged by the last step alone: it has to be "unload" and to have succeeded. The test for an
    // empty list must come first, because back() on an empty vector is undefined.
    const bool whole = !steps.empty() && steps.back().step == "unload" && steps.back().ok;
    std::printf("plug-in %s %s: signature handler %s, %zu tables acquired, %zu exported "
                "(tarvix start -v prints each step)\n",
                bundle.c_str(), whole ? "started and unloaded" : "did not start",
                handlers.empty() ? "none" : handlers.c_str(), acquired,
                host.ServedTables().size());
}

// Works in three stages: the options are gathered into a configuration and a few local variables,
// the host is then built from them, and the bundle session runs inside the host frame. Nothing is
// loaded until all options have been read, so a wrong command line ends the run before the plug-in
// is involved.
int Start(int argc, char** argv) {
    std::string bundle = TARVIX_DEFAULT_BUNDLE;
    std::string script, snapshots;
    std::vector<FailSpec> fails;
    bool verbose = false;
    auto cfg = tarv::host::HostConfig::Default();
    // Index 0 is the program and index 1 the word "start", so the options begin at 2. When
    // --bundle, --script or --snapshots is repeated the last value holds, while repeated --fail
    // options add up.
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kStartUsage, stdout);
            return 0;
        }
        if (a == "--foreign-rizore") {
            cfg.foreignRizOreHFT = true;
            continue;
        }
        if (a == "-v" || a == "--verbose") {
            verbose = true;
            continue;
        }
        // Decided before a value is fetched, so that an unknown option at the end of the line is
        // reported as unknown and not as lacking its value.
        bool takesValue = a == "--bundle" || a == "--without" || a == "--table" || a == "--fail" ||
                          a == "--script" || a == "--snapshots";
        if (!takesValue) {
            Complain("unknown option \"" + a + "\" of start");
            std::fputs(kStartUsage, stderr);
            return tarvix::kExitUsage;
        }
        if (i + 1 >= argc) {
            Complain("the value of " + a + " is missing");
            std::fputs(kStartUsage, stderr);
            return tarvix::kExitUsage;
        }
        // Steps over the value as well, so the loop never reads it as an option, even when it
        // begins with a dash.
        const char* value = argv[++i];
        if (a == "--bundle") {
            bundle = value;
        } else if (a == "--without") {
            cfg.Without(value);
        } else if (a == "--table") {
            if (!ParseTable(value, cfg)) {
                Complain(std::string("bad --table value \"") + value +
                         "\" (NAME=VERSION[:REPORT])");
                return tarvix::kExitUsage;
            }
        } else if (a == "--fail") {
            FailSpec f;
            if (!ParseFail(value, f)) {
                Complain(std::string("bad --fail value \"") + value + "\" (TABLE:ENTRY[=CODE])");
                return tarvix::kExitUsage;
            }
            // Only collected for now: faults are set on a host object, and the host is not made
            // until the loop is done.
            fails.push_back(f);
        } else if (a == "--script") {
            // The last branch needs no test of its own, as takesValue has let through only the six
            // names and --snapshots is the one left.
            script = value;
        } else {
            snapshots = value;
        }
    }
    // The profile and the snapshot folder are checked before the host is reset, so an unusable one
    // ends the run with the usage status and no host built.
    if (!tarvix::ProfileUsable()) return tarvix::kExitUsage;
    if (!snapshots.empty() && !tarvix::UsableFolder(snapshots)) return tarvix::kExitUsage;
    // The configuration must be complete here, since the host is made from it. ApplyFails comes
    // after, because it works on the host this returns.
    auto& host = tarv::host::Host::Reset(cfg);
    if (!tarvix::ApplyFails(fails, host)) return tarvix::kExitUsage;
    // A negative result means go on; zero or more is an exit status to return as it stands.
    if (int rc = tarvix::PrepareUser(script); rc >= 0) return rc;
    if (!snapshots.empty()) tarv::host::ui::SetSnapshotFolder(snapshots);

    return tarvix::WithHostFrame(
        [&] {
            tarv::host::BundleSession session(bundle);
            std::vector<std::string> running;
            // This function is handed over before session.Start() and fills the list by reference,
            // so what it finds is read while the plug-in is registered and printed after the steps
            // have ended. The list, declared outside it, has to outlive the Start call.
            session.WhileRunning([&] {
                tarvix::StartLayers();
                // An assignment that replaces the whole list, so it has to come before the lines
                // for command types and FDF callbacks are appended.
                running = tarv::host::sig::Summary();
                for (const std::string& type : tarv::host::view::RegisteredCommandTypes())
                    running.push_back("command type " + type);
                const size_t fdf = tarv::host::ui::Ui::Get().fdfCallbacks.size();
                if (fdf)
                    running.push_back("FDF import callbacks with the forms layer: " +
                                      std::to_string(fdf));
                // Comes last, so that everything above is read while the layers are still up.
                tarvix::StopLayers();
            });
            auto steps = session.Start();
            // Points into the name of the first failing step inside the steps vector. It stays
            // valid as long as that vector is not changed, which holds to the end of this
            // function.
            const char* failed = nullptr;
            for (auto& s : steps)
                if (!s.ok && !failed) failed = s.step.c_str();
            if (verbose)
                PrintTrace(bundle, steps, running, host);
            else
                PrintSummary(bundle, steps, running, host);
            // Output to a pipe or file is buffered, so without the flush the step report could
            // appear after messages written to stderr.
            std::fflush(stdout);

            int rc = 0;
            // Two different ends: a step that reported failure is named, while a list that is
            // empty or breaks off before "unload" with no failing step gets the "stopped early"
            // text. Both give kExitFailed.
            if (failed) {
                Complain(std::string("step ") + failed + " failed");
                rc = tarvix::kExitFailed;
            } else if (steps.empty() || steps.back().step != "unload") {
                Complain("start-up stopped early");
                rc = tarvix::kExitFailed;
            }
            // Checked even when a step has failed already, so both complaints can appear in one
            // run.
            if (!tarv::host::ui::Failures().empty()) {
                Complain("the scripted user failed");
                rc = tarvix::kExitFailed;
            }
            // Takes the status so far and returns the one to use, so it has to follow every check
            // that can set it. The success line below depends on its answer.
            rc = tarvix::ReportLeftovers(rc);
            if (rc == 0) std::printf("tarvix: all steps succeeded\n");
            return rc;
        },
        nullptr);
}


// Picks the command by its exact name and hands it the whole argument vector, so a command finds
// its own arguments from index 2 on. The value returned becomes the process status unless main
// replaces it.
int Run(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return tarvix::kExitUsage;
    }
    std::string cmd = argv[1];
    if (cmd == "--help" || cmd == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (cmd == "--version") {
        std::printf("tarvix %s\n", TARVIX_VERSION);
        return 0;
    }
    if (cmd == "start") return Start(argc, argv);
    if (cmd == "prefs") return PrefsCommand(argc, argv);
    if (cmd == "keychain") return KeychainCommand(argc, argv);
    if (cmd == "encrypt") return tarvix::EncryptCommand(argc, argv);
    if (cmd == "decrypt") return tarvix::DecryptCommand(argc, argv);
    if (cmd == "sign") return tarvix::SignCommand(argc, argv);
    if (cmd == "verify") return tarvix::VerifyCommand(argc, argv);
    if (cmd == "sign-data") return tarvix::SignDataCommand(argc, argv);
    if (cmd == "verify-data") return tarvix::VerifyDataCommand(argc, argv);
    if (cmd == "open") return tarvix::OpenCommand(argc, argv);
    if (cmd == "js") return tarvix::JsCommand(argc, argv);
    if (cmd == "cert") return tarvix::CertShowCommand(argc, argv);
    if (cmd == "author-trust") return tarvix::AuthorTrustCommand(argc, argv);
    // Reached only when no name matched, as each branch above returns.
    Complain("unknown command \"" + cmd + "\"");
    std::fputs(kUsage, stderr);
    return tarvix::kExitUsage;
}

} // namespace

// The order counts: the heap is prepared before anything else here allocates, and OpenSSL gets its
// start options before Run, because the library initialises itself with its defaults on first use
// and options given after that come too late.
int main(int argc, char** argv) {
    tarvix::PrepareHeap(kStartHeapBytes);
    // The crypto library's tables are left to the end of the process, as everything else is:
    // its own clean-up at exit only frees memory the process is about to give back.  Its
    // table of error texts (some four thousand) is never loaded: nothing here prints them.
    // Nor is the system's configuration file: the plug-in's cryptography runs in a library
    // context of its own that loads its providers by name, and the file would only be parsed
    // (on the first digest) for the default context, which takes its default provider anyway.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS |
                            OPENSSL_INIT_NO_LOAD_CONFIG,
                        nullptr);
    // The count of objects left is read only after Run has come back, since a command that loads
    // the plug-in also unloads it within this call.
    const int rc = Run(argc, argv);
    // Objects the plug-in left at its unload (reported then) fail the run whatever it answered.
    if (const size_t left = tarv::host::plugin_objects::LeftAtUnload()) {
        // The plural follows the count: "1 host object", "2 host objects".
        Complain("the plug-in left " + std::to_string(left) + " host object" +
                 (left == 1 ? "" : "s") + " it made");
        return tarvix::kExitObjectsLeft;
    }
    return rc;
}
