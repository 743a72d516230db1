// tarvix prefs import: a document's attached settings file handed to the signature layer's
// settings import, as a sibling plug-in hands it over.
#include "Prefs.h"

#include "tarvix/BundleRun.h"
#include "tarvix/Inputs.h"
#include "tarvix/Report.h"

#include <TarvRizOreHFT.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kImportUsage[] =
    "usage: tarvix prefs import FILE.pdf [--script S] [--identities] [--bundle DIR]\n"
    "\n"
    "Opens FILE.pdf and hands it to the plug-in's settings import: the settings file\n"
    "\"SecuritySettings.xml\" attached to it goes into the profile's preferences once both\n"
    "questions are answered Yes (only with --script, which gives the answers; without it the\n"
    "import may not ask).  --identities imports the trusted identities alone.  Prints\n"
    "\"imported\", \"declined\" or \"nothing imported\"; exits 0 when imported, 1 when declined\n"
    "or nothing was imported, 2 for a wrong command line, 3 when FILE cannot be read.\n";

} // namespace

int PrefsImportCommand(int argc, char** argv) {
    using namespace tarvix;
    // argv: tarvix prefs import ...; the flag without a value is taken out first.
    std::vector<char*> args(argv + 1, argv + argc);
    bool identities = false;
    for (size_t i = 2; i < args.size();)
        if (std::string(args[i]) == "--identities") {
            identities = true;
            args.erase(args.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    Common c;
    int parsed = ParseArguments(static_cast<int>(args.size()), args.data(), kImportUsage, c,
                                [](const std::string&, const char*) { return false; });
    if (parsed >= 0) return parsed;
    if (c.in.empty() || !c.out.empty()) {
        std::fputs(kImportUsage, stderr);
        return kExitUsage;
    }
    if (Refusal r = CheckReadable(c.in, c.in)) {
        Complain(r.why);
        return kExitHost;
    }
    if (Refusal r = CheckDocument(c.in)) {
        Complain(r.why);
        return kExitHost;
    }
    const bool mayAsk = !c.script.empty();
    return RunWithBundle(c, [&] {
        OpenDoc open;
        if (int rc = OpenInput(c.in, open)) return rc == kExitFailed ? kExitHost : rc;
        tarv::host::Host& h = tarv::host::Host::Get();
        TarvHFT table = h.Lookup(h.Atom("PrivRizOreHFT"), 0x10000, "Core");
        if (!table) {
            Complain("the plug-in publishes no \"PrivRizOreHFT\"");
            return kExitFailed;
        }
        auto import = TarvEntry<TarvPrivRizOre::ImportSettingsProc>(table,
                                                                    TarvPrivRizOre::kImportSettings);
        const int32_t answer = import(open.doc, mayAsk ? 1 : 0, identities ? 1 : 0);
        std::puts(answer == 2 ? "imported" : answer == 1 ? "declined" : "nothing imported");
        return answer == 2 ? 0 : kExitFailed;
    });
}
