// `tarvix prefs import` of a settings file with 16,000 time-stamp servers against the same
// import with 1,000 (the whole program), each into a profile that already holds the same
// servers, so that every entry is merged into a stored list of its size (import action 2,
// replace). The goal is linear work: at most 17 times as long for 16 times as many servers
// (the exponent at most 1.02), so no store operation may grow with its size. Outside the
// clock each run's profile is copied from a seeded one and afterwards checked: "imported", and
// the profile lists exactly the file's servers with the file's URLs. Exits non-zero when a
// check fails.
// Usage: settings_import_bench [folder] [runs]   (default: the temporary folder, 3 runs)
#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::Quote;

std::string Output(const std::string& command) {
    std::string out;
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run " + command);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    ::pclose(p);
    return out;
}

// A settings file of n time-stamp servers "TSA i" with the URL of round, attached to an empty
// document.
fs::path SettingsFile(const fs::path& work, int n, const std::string& round) {
    const fs::path dir = work / ("xml-" + std::to_string(n) + "-" + round);
    fs::create_directories(dir);
    std::ofstream xml(dir / "SecuritySettings.xml");
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SecuritySettings><TimeStampServers>"
           "<Servers>\n";
    for (int i = 0; i < n; ++i)
        xml << "<Server><ImportAction>2</ImportAction><Name>TSA " << i << "</Name><URL>http://"
            << round << ".example/" << i << "</URL></Server>\n";
    xml << "</Servers></TimeStampServers></SecuritySettings>\n";
    xml.close();
    const fs::path pdf = work / ("settings-" + std::to_string(n) + "-" + round + ".pdf");
    bench::Run("cd " + Quote(dir.string()) + " && qpdf " + Quote((work / "base.pdf").string()) +
               " --add-attachment SecuritySettings.xml --key=SecuritySettings.xml -- " +
               Quote(pdf.string()));
    return pdf;
}

void Import(const fs::path& profile, const fs::path& file, const fs::path& script) {
    const std::string said =
        Output("TARVIX_HOME=" + Quote(profile.string()) + " " + Quote(TARVIX_PROGRAM) +
               " prefs import " + Quote(file.string()) + " --script " + Quote(script.string()) +
               " 2>&1");
    if (said != "imported\n") throw std::runtime_error("the import said: " + said);
}

// The profile lists the n servers of round, each once.
void Check(const fs::path& profile, int n, const std::string& round) {
    const std::string listing =
        Output("TARVIX_HOME=" + Quote(profile.string()) + " " + Quote(TARVIX_PROGRAM) +
               " prefs get Security QvkHandler TimeStampServers");
    size_t entries = 0;
    for (size_t at = 0; (at = listing.find(" (cab)\n", at)) != std::string::npos; ++at)
        ++entries;
    if (entries != static_cast<size_t>(n))
        throw std::runtime_error("the profile lists " + std::to_string(entries) + " servers, not " +
                                 std::to_string(n));
    for (int i = 0; i < n; ++i)
        if (listing.find("http://" + round + ".example/" + std::to_string(i) + "\n") ==
            std::string::npos)
            throw std::runtime_error("server " + std::to_string(i) + " lacks its new URL");
}

// Median seconds of runs imports of n servers into a copy of a profile seeded with them.
double Time(const fs::path& work, int n, int runs, const fs::path& script) {
    const fs::path seed = work / ("seed-" + std::to_string(n)), run = work / "run";
    fs::create_directories(seed);
    Import(seed, SettingsFile(work, n, "seed"), script);
    Check(seed, n, "seed");
    const fs::path file = SettingsFile(work, n, "next");
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        fs::remove_all(run);
        fs::copy(seed, run, fs::copy_options::recursive);
        times.push_back(bench::Seconds([&] { Import(run, file, script); }));
        Check(run, n, "next");
        std::printf("%d servers: run %d: %.3f s\n", n, r + 1, times.back());
    }
    const double median = bench::Median(times);
    std::printf("%d servers: median of %d runs: %.3f s (%.3f ms a server)\n", n, runs, median,
                1000 * median / n);
    return median;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const bench::Scratch scratch("settings_import_bench", argc, argv);
        const fs::path& work = scratch.Path();
        const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
        bench::Run("qpdf --empty " + Quote((work / "base.pdf").string()));
        const fs::path script = work / "yes.script";
        std::ofstream(script) << "alert \"not trusted\"\n    press \"Yes\"\nalert \"anyway\"\n"
                                 "    press \"Yes\"\n";
        const double few = Time(work, 1000, runs, script);
        const double many = Time(work, 16000, runs, script);
        bench::PrintVerdict("16,000 time-stamp servers imported against 1,000", many / few, 17);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "settings_import_bench: %s\n", e.what());
        return 1;
    }
}
