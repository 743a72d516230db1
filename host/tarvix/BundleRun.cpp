// What the document commands share: certificates and documents read and saved through the
// host, the common options, the bundle's run, and what every command that gives the scripted
// user a script checks at its end.
#include "BundleRun.h"

#include "Inputs.h"
#include "Report.h"
#include "core/Bundle.h"
#include "core/Host.h"
#include "pdf/security/CryptDocs.h"
#include "script/Scripting.h"
#include "sig/Sig.h"
#include "ui/script/ScriptedUser.h"
#include "view/View.h"

#include <TarvCryptDocHFT.h>
#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvViewNotifyHFT.h>

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tarvix {
namespace {

// A DER SEQUENCE that fills the bytes and holds two SEQUENCEs and a BIT STRING, nothing after.
bool IsCertificateShaped(const unsigned char* der, long size) {
    const unsigned char* p = der;
    long length = 0;
    int tag = 0, cls = 0;
    if (ASN1_get_object(&p, &length, &tag, &cls, size) != V_ASN1_CONSTRUCTED ||
        tag != V_ASN1_SEQUENCE || cls != V_ASN1_UNIVERSAL || p + length != der + size)
        return false;
    const unsigned char* end = p + length;
    const int expected[] = {V_ASN1_SEQUENCE, V_ASN1_SEQUENCE, V_ASN1_BIT_STRING};
    for (int want : expected) {
        const int kind = ASN1_get_object(&p, &length, &tag, &cls, end - p);
        if ((kind & 0x80) || tag != want || cls != V_ASN1_UNIVERSAL || p + length > end)
            return false;
        p += length;
    }
    return p == end;
}

} // namespace

// The DER bytes of the first certificate block of a PEM file.  The block is not decoded here
// (the plug-in reads the certificate); its bytes must be one DER SEQUENCE of three parts.
bool ReadCertificateDer(const std::string& path, std::string& der) {
    std::string pem, why;
    if (!ReadRegularFile(path, pem, why)) return false;
    BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!in) return false;
    char* name = nullptr;
    unsigned char* bytes = nullptr;
    long size = 0;
    const int read = PEM_bytes_read_bio(&bytes, &size, &name, PEM_STRING_X509, in, nullptr,
                                        nullptr);
    BIO_free(in);
    std::string().swap(pem); // the text is not held beside its bytes
    OPENSSL_free(name);
    bool ok = read == 1 && IsCertificateShaped(bytes, size);
    if (ok) der.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    OPENSSL_free(bytes);
    ERR_clear_error();
    return ok;
}

TarvTelvorHandlerRec* DefaultSignatureHandler() {
    for (TarvTelvorHandlerRec* r : tarv::host::sig::Handlers()) {
        const char* name = tarv::host::Host::Get().AtomName(r->nameAtom);
        if (name && std::strcmp(name, kDefaultHandlerName) == 0) return r;
    }
    return nullptr;
}

TarvPath MakePath(const std::string& path) {
    auto& h = tarv::host::Host::Get();
    return Entry<TarvFiles::MakePathProc>("TarvSupport", TarvFiles::kMakePath)(
        nullptr, h.Atom("Cstring"), path.c_str(), nullptr);
}
void ReleasePath(TarvPath p) {
    Entry<TarvFiles::ReleasePathProc>("TarvSupport", TarvFiles::kReleasePath)(nullptr, p);
}

OpenDoc::~OpenDoc() {
    if (doc) Entry<TarvPDModel::CloseProc>("PDModel", TarvPDModel::kClose)(doc);
}

TarvPDDoc OpenDocument(const std::string& path) {
    TarvPath p = MakePath(path);
    TarvPDDoc d =
        Entry<TarvPDModel::OpenDocProc>("PDModel", TarvPDModel::kOpenDoc)(p, nullptr, nullptr, 0);
    ReleasePath(p);
    return d;
}

void SaveDocument(TarvPDDoc d, const std::string& path, uint32_t flags) {
    TarvPath p = MakePath(path);
    Entry<TarvPDSave::SaveProc>("CoreTool", TarvPDSave::kSave)(d, kTarvPDSaveFull | flags, p,
                                                               nullptr, nullptr, nullptr);
    ReleasePath(p);
}

int SaveOutput(TarvPDDoc d, const std::string& path, uint32_t flags) {
    return WithHostFrame(
        [&] { return SaveDocument(d, path, flags), 0; },
        [&](uint32_t code) { return "cannot write " + path + ": " + Describe(code); });
}

namespace {

// Parses the options both commands share; answers false after complaining.
bool TakeCommon(const std::string& a, const char* value, Common& c) {
    if (a == "-o")
        c.out = value;
    else if (a == "--bundle")
        c.bundle = value;
    else if (a == "--script")
        c.script = value;
    else if (a == "--snapshots")
        c.snapshots = value;
    else
        return false;
    return true;
}

// For an option that would put a secret on the command line, where other users can read it:
// the options of the command that take it from a file or the environment; "" for any other.
std::string SecretOptionHint(const std::string& option, const char* usage) {
    static const char* const kSecrets[] = {"--password", "--pin", "--passphrase", "--pass",
                                           "--key-password", "--key-pass"};
    bool secret = false;
    for (const char* s : kSecrets)
        secret = secret || option == s || option.rfind(std::string(s) + "=", 0) == 0;
    if (!secret) return "";
    const std::string u = usage;
    const char* const from = "; a password is never given on the command line";
    if (u.find("--key-password-file") != std::string::npos)
        return std::string("the key's passphrase comes from --key-password-file F or "
                           "--key-password-env VAR") + from;
    if (u.find("--password-file") != std::string::npos)
        return std::string("the password comes from --password-file F or --password-env VAR") +
               from;
    return std::string("this command takes no password") + from;
}

} // namespace

int ParseArguments(int argc, char** argv, const char* usage, Common& c,
                   const std::function<bool(const std::string&, const char*)>& own) {
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (a[0] != '-' && c.in.empty()) {
            c.in = a;
            continue;
        }
        if (std::string hint = SecretOptionHint(a, usage); !hint.empty()) {
            Complain("unknown option \"" + a + "\" of " + argv[1] + ": " + hint);
            return kExitUsage;
        }
        if (i + 1 >= argc) {
            Complain("the value of " + a + " is missing");
            return kExitUsage;
        }
        const char* value = argv[++i];
        if (a == "-o")
            if (const std::string bad = BadOutName(a, value); !bad.empty()) {
                Complain(bad);
                return kExitUsage;
            }
        if (TakeCommon(a, value, c)) continue;
        if (!own(a, value)) {
            Complain("unknown option \"" + a + "\" of " + argv[1]);
            std::fputs(usage, stderr);
            return kExitUsage;
        }
    }
    return -1;
}

bool UsableFolder(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 && (errno != ENOENT || mkdir(dir.c_str(), 0755) != 0)) {
        Complain("cannot use the snapshot folder " + dir + ": " + std::strerror(errno));
        return false;
    }
    if (stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        Complain("cannot use the snapshot folder " + dir + ": " + std::strerror(ENOTDIR));
        return false;
    }
    return true;
}

int PrepareUser(const std::string& script) {
    if (!script.empty()) {
        std::string why = tarv::host::ui::UseScriptFile(script);
        if (!why.empty()) {
            Complain(why);
            return kExitUsage;
        }
    }
    if (!script.empty()) {
        tarv::host::ui::FailureHandler() = [](const std::string& what) {
            Complain("scripted user: " + what);
        };
        return -1;
    }
    // Without a script nobody answers: an alert says its own text, anything else that would
    // ask the user says that it would.
    tarv::host::ui::FailureHandler() = [](const std::string& what) {
        const auto& alerts = tarv::host::ui::Alerts();
        if (what.rfind("unexpected alert ", 0) == 0 && !alerts.empty())
            Complain(alerts.back().message);
        else if (what.rfind("unexpected ", 0) == 0)
            Complain(what.substr(11) + " would ask the user (--script answers it)");
        else
            Complain(what);
    };
    return -1;
}

int ReportLeftovers(int rc) {
    for (const tarv::host::ui::Leftover& l : tarv::host::ui::Leftovers()) {
        const std::string where = l.line ? " (script line " + std::to_string(l.line) + ")" : "";
        Complain(l.step ? "the script's step " + l.what + " never ran" + where
                        : "the script's answer for " + l.what + " was never used" + where);
        if (rc == 0) rc = kExitFailed;
    }
    return rc;
}

bool ScriptFullyUsed() {
    return tarv::host::ui::Leftovers().empty();
}

void StartLayers() {
    tarv::host::script::StartScripting();
    if (tarv::host::Host::Get().Find("Forms"))
        tarv::host::view::SendNamed(kTarvFormsServerNotification);
    tarv::host::sig::LookForHandlers();
}

void StopLayers() {
    tarv::host::script::StopScripting();
}

int RunWithBundle(const Common& c, const std::function<int()>& body) {
    if (!ProfileUsable()) return kExitUsage;
    auto cfg = tarv::host::HostConfig::Default();
    Configure(c.host, cfg);
    if (!ApplyToHost(c.host, tarv::host::Host::Reset(cfg))) return kExitUsage;
    if (int rc = PrepareUser(c.script); rc >= 0) return rc;
    if (!c.snapshots.empty()) {
        if (!UsableFolder(c.snapshots)) return kExitUsage;
        tarv::host::ui::SetSnapshotFolder(c.snapshots);
    }
    int rc = kExitFailed;
    int frame = WithHostFrame(
        [&] {
            tarv::host::BundleSession session(c.bundle);
            session.WhileRunning([&] {
                StartLayers();
                rc = WithHostFrame(body, &Describe);
                StopLayers();
            });
            auto steps = session.Start();
            for (auto& s : steps)
                if (!s.ok) {
                    Complain("step " + s.step + " failed: " + s.detail);
                    return kExitFailed;
                }
            return 0;
        },
        &Describe);
    if (frame != 0)
        rc = frame;
    else if (!tarv::host::ui::Failures().empty())
        rc = kExitFailed;
    return ReportLeftovers(rc);
}

} // namespace tarvix
