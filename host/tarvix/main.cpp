// tarvix: the stand-in host program.  Loads the plug-in bundle and does what the host would.
#include "core/Bundle.h"
#include "Prefs.h"
#include "core/Host.h"
#include "script/Scripting.h"
#include "sig/Sig.h"
#include "ui/ScriptedUser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Usage(FILE* f) {
    std::fprintf(f,
                 "usage: tarvix start [--bundle DIR] [--without TABLE] [--table NAME=VERSION[:REPORT]]\n"
                 "                    [--foreign-rizore] [--script FILE] [--snapshots DIR]\n"
                 "       tarvix prefs get SECTION CABINET KEY\n"
                 "       tarvix prefs set SECTION CABINET KEY VALUE\n"
                 "       tarvix --help | --version\n"
                 "\n"
                 "start   load the plug-in bundle and run entry, set-up, handshake, export,\n"
                 "        import, init and unload; print each step and the tables acquired.\n"
                 "        --without TABLE        the host does not publish TABLE\n"
                 "        --table NAME=V[:R]     the host publishes NAME up to version V and\n"
                 "                               reports version R for it (hex numbers)\n"
                 "        --foreign-rizore       another plug-in already publishes \"RizOreHFT\"\n"
                 "        --script FILE          the scripted user's answers to dialogs and alerts\n"
                 "        --snapshots DIR        write an SVG picture of every dialog shown into DIR\n");
}

bool ParseTable(const char* spec, tarv::host::HostConfig& cfg) {
    const char* eq = std::strchr(spec, '=');
    if (!eq || eq == spec) return false;
    std::string name(spec, eq);
    char* end = nullptr;
    unsigned long v = std::strtoul(eq + 1, &end, 16);
    uint32_t report = tarv::host::kReportSame;
    if (*end == ':') {
        char* end2 = nullptr;
        report = static_cast<uint32_t>(std::strtoul(end + 1, &end2, 16));
        end = end2;
    }
    if (*end != '\0') return false;
    cfg.Grant(name, static_cast<uint32_t>(v), report);
    return true;
}

int Start(int argc, char** argv) {
    std::string bundle = TARVIX_DEFAULT_BUNDLE;
    std::string script, snapshots;
    auto cfg = tarv::host::HostConfig::Default();
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--bundle" && i + 1 < argc) {
            bundle = argv[++i];
        } else if (a == "--without" && i + 1 < argc) {
            cfg.Without(argv[++i]);
        } else if (a == "--table" && i + 1 < argc) {
            if (!ParseTable(argv[++i], cfg)) {
                std::fprintf(stderr, "tarvix: bad --table value \"%s\"\n", argv[i]);
                return 2;
            }
        } else if (a == "--script" && i + 1 < argc) {
            script = argv[++i];
        } else if (a == "--snapshots" && i + 1 < argc) {
            snapshots = argv[++i];
        } else if (a == "--foreign-rizore") {
            cfg.foreignRizOreHFT = true;
        } else {
            std::fprintf(stderr, "tarvix: unknown option \"%s\"\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }
    auto& host = tarv::host::Host::Reset(cfg);
    if (!script.empty()) {
        std::string why = tarv::host::ui::UseScriptFile(script);
        if (!why.empty()) {
            std::fprintf(stderr, "tarvix: %s\n", why.c_str());
            return 2;
        }
    }
    if (!snapshots.empty()) tarv::host::ui::SetSnapshotFolder(snapshots);
    tarv::host::BundleSession session(bundle);
    std::printf("bundle: %s\n", bundle.c_str());
    std::vector<std::string> running;
    session.WhileRunning([&] {
        // The scripting layer starts and the signature plug-in asks for its handlers.
        tarv::host::script::StartScripting();
        tarv::host::sig::LookForHandlers();
        running = tarv::host::sig::Summary();
    });
    auto steps = session.Start();
    const char* failed = nullptr;
    for (auto& s : steps) {
        std::printf("%-9s %s  %s\n", (s.step + ":").c_str(), s.ok ? "ok  " : "FAIL", s.detail.c_str());
        if (!s.ok && !failed) failed = s.step.c_str();
    }
    if (!running.empty()) std::printf("registered while running:\n");
    for (auto& line : running) std::printf("  %s\n", line.c_str());
    if (!tarv::host::sig::HandlerLog().empty()) std::printf("signature handler log:\n");
    for (auto& line : tarv::host::sig::HandlerLog()) std::printf("  %s\n", line.c_str());
    std::printf("tables acquired:\n");
    for (auto& a : host.Acquisitions())
        if (a.granted) std::printf("  %-22s 0x%05X  (%s)\n", a.table.c_str(), a.version, a.via.c_str());
    for (auto& f : tarv::host::ui::Failures()) std::printf("scripted user: %s\n", f.c_str());
    if (failed) {
        std::printf("tarvix: step %s failed\n", failed);
        return 1;
    }
    if (!tarv::host::ui::Failures().empty()) {
        std::printf("tarvix: the scripted user failed\n");
        return 1;
    }
    if (steps.empty() || steps.back().step != "unload") {
        std::printf("tarvix: start-up stopped early\n");
        return 1;
    }
    std::printf("tarvix: all steps succeeded\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        Usage(stderr);
        return 2;
    }
    std::string cmd = argv[1];
    if (cmd == "--help" || cmd == "-h") {
        Usage(stdout);
        return 0;
    }
    if (cmd == "--version") {
        std::printf("tarvix %s\n", TARVIX_VERSION);
        return 0;
    }
    if (cmd == "start") return Start(argc, argv);
    if (cmd == "prefs") return PrefsCommand(argc, argv);
    std::fprintf(stderr, "tarvix: unknown command \"%s\"\n", cmd.c_str());
    Usage(stderr);
    return 2;
}
