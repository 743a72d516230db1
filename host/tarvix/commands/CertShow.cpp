// tarvix cert show: a certificate as a sibling plug-in shows it.  FILE's certificate goes under
// "0" of a cabinet and the chain files' after it; the signature layer's private table describes
// it (entry 4, five texts) and opens the viewer on it (entry 1), which the scripted user reads
// tab by tab through a dump and closes.  Certificates named with --trust are trusted for the
// run as tarvix verify trusts them; only with --online are revocation servers asked.
#include "CertShow.h"

#include "tarvix/BundleRun.h"
#include "tarvix/Inputs.h"
#include "tarvix/Report.h"
#include "Verify.h"
#include "cab/Cabinets.h"
#include "net/NetService.h"
#include "pdf/model/SourceBytes.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"
#include "ui/layout/Dump.h"
#include "ui/script/Script.h"
#include "ui/script/ScriptedUser.h"
#include "view/View.h"

#include <TarvRizOreHFT.h>


#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace tarvix {

namespace {

const char kCertShowUsage[] =
    "usage: tarvix cert show FILE [--chain FILE]... [--trust CERT]... [--online] [--bundle DIR]\n"
    "\n"
    "Shows FILE's certificate (PEM or DER) in the certificate viewer, with the chain files'\n"
    "certificates to build chains from, and prints one record per line, fields separated by a\n"
    "tab (CR, LF, tab and backslash inside a field as \\r, \\n, \\t and \\\\): \"describe\" and a\n"
    "text (five lines), \"chain\" with depth and entry text, \"status\" and the status text,\n"
    "\"tab\" and its title, \"item\" with id and text, \"row\" with kind, name, value and\n"
    "details.  --trust trusts a certificate for this run; only with --online are revocation\n"
    "servers asked.  Exit 0 when shown, 1 when FILE holds no certificate, 2 for a wrong\n"
    "command line, 3 when a file cannot be read.\n";

// The certificates of the regular file at path, read through a mapping of it (a large file is
// not copied into memory); false with the cause in why when it cannot be read.
bool Certificates(const std::string& path, std::vector<std::string>& certs, std::string& why) {
    const int fd = OpenRegularFile(path, why);
    if (fd < 0) return false;
    if (Refusal large = CheckCertificateSize(path)) {
        close(fd);
        why = large.why;
        return false;
    }
    try {
        tarv::pdf::SourcePtr bytes = tarv::pdf::SourceBytes::Map(fd, path);
        close(fd);
        certs = tarv::host::view::CertificatesIn(bytes->View());
        return true;
    } catch (const std::exception& e) {
        close(fd);
        why = e.what();
        return false;
    }
}

// Prints the dump's records as the command shows them, one line at a time: the trees'
// entries, the status line as "status", and the tabs' records.
void PrintDump(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bool tabs = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("tab\t", 0) == 0) tabs = true;
        if (tabs || line.rfind("chain\t", 0) == 0) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
        } else if (line.rfind("item\ts1St\t", 0) == 0) {
            std::printf("status\t%s\n", line.c_str() + 10);
        }
    }
}

} // namespace

int CertShowCommand(int argc, char** argv) {
    // "tarvix cert show ...": the options begin after "show".
    if (argc < 3 || std::string(argv[2]) != "show") {
        std::fputs(kCertShowUsage, stderr);
        return kExitUsage;
    }
    Common c;
    bool online = false;
    std::vector<std::string> chainFiles, trustFiles;
    std::vector<char*> args;
    for (int i = 1; i < argc; ++i) {
        if (i >= 3 && std::string(argv[i]) == "--online")
            online = true;
        else
            args.push_back(argv[i]);
    }
    int parsed = ParseArguments(static_cast<int>(args.size()), args.data(), kCertShowUsage, c,
                                [&](const std::string& a, const char* value) {
                                    if (a == "--chain") chainFiles.push_back(value);
                                    else if (a == "--trust") trustFiles.push_back(value);
                                    else return false;
                                    return true;
                                });
    if (parsed >= 0) return parsed;
    if (c.in.empty() || !c.out.empty() || !c.script.empty()) {
        std::fputs(kCertShowUsage, stderr);
        return kExitUsage;
    }
    std::string why;
    std::vector<std::string> certs;
    if (!Certificates(c.in, certs, why)) {
        Complain(Unreadable(c.in, why, "a certificate file").why);
        return kExitHost;
    }
    if (certs.empty()) {
        Complain(c.in + " holds no certificate");
        return kExitFailed;
    }
    certs.resize(1);
    for (const std::string& file : chainFiles) {
        std::vector<std::string> chain;
        if (!Certificates(file, chain, why)) {
            Complain(Unreadable(file, why, "a certificate file").why);
            return kExitHost;
        }
        if (chain.empty()) {
            Complain("the chain file " + file + " holds no certificate");
            return kExitUsage;
        }
        certs.insert(certs.end(), chain.begin(), chain.end());
    }
    std::vector<std::string> trusted;
    for (const std::string& file : trustFiles) {
        std::vector<std::string> found;
        if (!Certificates(file, found, why)) {
            Complain(Unreadable("the certificate " + file, why, "a certificate file").why);
            return kExitHost;
        }
        if (found.empty()) {
            Complain("the certificate " + file + " holds no certificate (PEM or DER)");
            return kExitUsage;
        }
        trusted.push_back(found.front());
    }
    char dumpPath[] = "/tmp/tarvix-cert-XXXXXX";
    const int fd = mkstemp(dumpPath);
    if (fd < 0) {
        Complain("cannot make a temporary file");
        return kExitHost;
    }
    close(fd);
    const int rc = RunWithBundle(c, [&] {
        tarv::host::net::SetOnlineAccess(online);
        PutRunTrust(trusted);
        namespace ui = tarv::host::ui;
        ui::SetScript(ui::Script()
                          .Dialog("Certificate Viewer")
                          .Dump(dumpPath)
                          .Press(ui::ItemRef::Id(2)));
        auto& h = tarv::host::Host::Get();
        TarvHFT table = h.Lookup(h.Atom("PrivRizOreHFT"), 0x10000, "Core");
        if (!table) {
            Complain("the signature layer's private table is not there");
            return kExitFailed;
        }
        namespace P = TarvPrivRizOre;
        tarv::host::cab::Cab* cab = tarv::host::cab::NumberedBinaries(certs);
        std::vector<std::string>().swap(certs); // the cabinet holds them now: no second copy
        TarvText texts[5];
        for (TarvText& t : texts)
            t = tarv::host::text::NewText();
        TarvEntry<P::DescribeCertificateProc>(table, P::kDescribeCertificate)(
            tarv::host::cab::Handle(cab), 0, texts[0], texts[1], texts[2], texts[3], texts[4]);
        for (TarvText t : texts) {
            const std::string text = tarv::host::text::ToUTF8(tarv::host::text::Units(t));
            std::printf("describe\t%s\n", ui::DumpField(text).c_str());
            tarv::host::text::DestroyText(t);
        }
        TarvEntry<P::ViewCertificateProc>(table, P::kViewCertificate1)(tarv::host::cab::Handle(cab),
                                                                       0);
        tarv::host::cab::DestroyCab(cab, true);
        PrintDump(dumpPath);
        std::fflush(stdout);
        return 0;
    });
    std::remove(dumpPath);
    return rc;
}

} // namespace tarvix
