// tarvix verify: every signed signature field of a document validated through the default
// handler's record, one line per signature and an exit status for them all.  Each line states
// the signature information's "digest" and "idPriv" as the validation left them, read through
// the signature layer's private table.  Certificates named with --trust are trusted for the
// run: the profile's "QvkHandler:RunTrustedCertificates" holds them while the command runs and
// loses them before it ends.  Only with --online does the network service report itself online
// and the trust manager allow an address; without it no revocation information is fetched.
#include "Verify.h"

#include "BundleRun.h"
#include "Report.h"
#include "cab/Cabinets.h"
#include "net/NetService.h"
#include "pdf/QelHandles.h"
#include "prefs/PrefsStore.h"
#include "sig/FormFields.h"
#include "sig/Sig.h"
#include "sig/TelvorSigning.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvRizOreHFT.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvix {
namespace {

namespace cab = tarv::host::cab;

const char kVerifyUsage[] =
    "usage: tarvix verify FILE.pdf [--trust CERT.pem]... [--online] [--bundle DIR]\n"
    "                    [--script FILE]\n"
    "\n"
    "Validates every signature of FILE.pdf with the default security handler and prints a line\n"
    "per signature: the field, its status, the signer, the signing time, the digest and\n"
    "identity states the validation left (\"digest\", \"idPriv\") and the handler's text.  "
    "--trust\n"
    "trusts the certificate as an anchor for this run.  --online lets the handler fetch\n"
    "revocation information and reach servers; without it nothing is fetched.\n"
    "Exit status: 0 every signature is valid, 1 one is not or the file is unsigned, 2 a wrong\n"
    "command line, 3 a file cannot be read.\n";

constexpr const char* kSection = "Security";
constexpr const char* kCabinet = "QvkHandler";
constexpr const char* kTrustKey = "RunTrustedCertificates";

// What the signature plug-in's validity of a signature means: 4 valid with a trusted signer,
// 3 intact with a signer not known to be good, 2 invalid, below that unknown.
constexpr int32_t kValid = 4;

// The certificates trusted for the run: the key set to a numbered cabinet of DER
// certificates, or removed (also what an earlier run left) for an empty list.
void PutRunTrust(const std::vector<std::string>& ders) {
    auto& store = tarv::host::prefs::Store::Get();
    TarvCab handle = store.Read(kSection, kCabinet);
    cab::Cab* c = handle ? &cab::Resolve(handle) : cab::NewCab();
    if (ders.empty()) {
        cab::Remove(*c, kTrustKey);
    } else {
        cab::Cab* list = cab::NewCab();
        for (size_t i = 0; i < ders.size(); ++i) {
            cab::Value v;
            v.type = kTarvCabBinary;
            v.block = cab::HostBlock(ders[i]);
            v.size = static_cast<int32_t>(ders[i].size());
            cab::Put(*list, std::to_string(i).c_str(), v);
        }
        cab::Value v;
        v.type = kTarvCabCab;
        v.cab = list;
        cab::Put(*c, kTrustKey, v);
    }
    store.Write(kSection, kCabinet, cab::Handle(c));
}

// A text or string entry of a cabinet as UTF-8, "" when absent.
std::string TextEntry(TarvCab handle, const char* key) {
    if (!handle) return "";
    const cab::Entry* e = cab::Find(cab::Resolve(handle), key);
    if (!e) return "";
    if (e->value.type == kTarvCabText && e->value.text && tarv::host::text::IsText(e->value.text))
        return tarv::host::text::ToUTF8(tarv::host::text::Units(e->value.text));
    if (e->value.type == kTarvCabString && e->value.block)
        return std::string(cab::StringBytes(e->value.block));
    return "";
}

// An integer entry of a cabinet, fallback when absent or of another type.
int32_t IntEntry(TarvCab handle, const char* key, int32_t fallback) {
    if (!handle) return fallback;
    const cab::Entry* e = cab::Find(cab::Resolve(handle), key);
    return e && e->value.type == kTarvCabInt ? e->value.i : fallback;
}

// "digest" and "idPriv" of the field's signature information as the signature layer's private
// table hands it out (a cabinet the caller owns); -1 for a state it does not hold.
struct SigInfoStates {
    int32_t digest = -1, idPriv = -1;
};
SigInfoStates ReadSigInfo(TarvPDDoc doc, TarvQelObj field) {
    SigInfoStates s;
    auto& h = tarv::host::Host::Get();
    TarvHFT t = h.Lookup(h.Atom("PrivRizOreHFT"), 0x10000, "Core");
    if (!t) return s;
    TarvCab info =
        TarvEntry<TarvPrivRizOre::GetSigInfoCabProc>(t, TarvPrivRizOre::kGetSigInfoCab)(doc, field);
    if (!info) return s;
    s.digest = IntEntry(info, "digest", -1);
    s.idPriv = IntEntry(info, "idPriv", -1);
    cab::DestroyCab(&cab::Resolve(info));
    return s;
}

// The command line without --online (an option's value is never taken for it); online tells
// whether it was there.
std::vector<char*> TakeOnline(int argc, char** argv, bool& online) {
    std::vector<char*> rest(argv, argv + (argc < 2 ? argc : 2));
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--online") {
            online = true;
            continue;
        }
        rest.push_back(argv[i]);
        if (a.size() > 1 && a[0] == '-' && a != "--help" && a != "-h" && i + 1 < argc)
            rest.push_back(argv[++i]);
    }
    return rest;
}

const char* StatusWord(int32_t validity) {
    switch (validity) {
    case kValid:
        return "valid";
    case 3:
        return "signer not verified";
    case 2:
        return "invalid";
    default:
        return "unknown";
    }
}

} // namespace

int VerifyCommand(int argc, char** argv) {
    Common c;
    std::vector<std::string> trustFiles;
    bool online = false;
    std::vector<char*> args = TakeOnline(argc, argv, online);
    int parsed = ParseArguments(static_cast<int>(args.size()), args.data(), kVerifyUsage, c,
                                [&](const std::string& a, const char* value) {
                                    if (a != "--trust") return false;
                                    trustFiles.push_back(value);
                                    return true;
                                });
    if (parsed >= 0) return parsed;
    if (c.in.empty() || !c.out.empty()) {
        std::fputs(kVerifyUsage, stderr);
        return kExitUsage;
    }
    std::string why;
    if (!Readable(c.in, why)) {
        Complain("cannot read " + c.in + ": " + why);
        return kExitHost;
    }
    std::vector<std::string> trusted;
    for (const std::string& file : trustFiles) {
        std::string der;
        if (!Readable(file, why) || !ReadCertificateDer(file, der)) {
            Complain("cannot read the certificate " + file + ": " +
                     (why.empty() ? "not a PEM certificate" : why));
            return kExitHost;
        }
        trusted.push_back(der);
    }
    return RunWithBundle(c, [&] {
        TarvTelvorHandlerRec* rec = DefaultSignatureHandler();
        if (!rec) {
            Complain(std::string("the signature handler ") + kDefaultHandlerName +
                     " is not registered");
            return kExitFailed;
        }
        // The command line decides whether anything is fetched.
        tarv::host::net::SetOnlineAccess(online);
        PutRunTrust(trusted);
        struct Untrust {
            bool on;
            ~Untrust() {
                if (!on) return;
                try {
                    PutRunTrust({});
                    tarv::host::prefs::Store::Get().Commit(kSection);
                } catch (...) {
                    Complain("the certificates trusted for the run stay in the profile");
                }
            }
        } untrust{!trusted.empty()};

        OpenDoc open;
        TarvPDDoc doc = open.doc = OpenDocument(c.in);
        // The signed fields, with the signing time their dictionaries state.
        std::vector<std::pair<std::string, std::string>> signedFields;
        {
            tarv::pdf::Document& pdf =
                *tarv::host::pdf::DocRec(tarv::host::pdf::PDRec(doc).qel).doc;
            for (auto& f : tarv::host::sig::ListFields(pdf)) {
                const tarv::pdf::Object* v = tarv::pdf::DictFind(f.field, "V");
                if (f.type != "Sig" || !v) continue;
                const tarv::pdf::Object dict = pdf.Resolve(*v);
                const tarv::pdf::Object* m = tarv::pdf::DictFind(dict, "M");
                signedFields.emplace_back(
                    f.name, m && m->kind == tarv::pdf::Kind::String ? m->Str() : std::string());
            }
        }
        if (signedFields.empty()) {
            Complain(c.in + " has no signature");
            return kExitFailed;
        }
        int rc = 0;
        for (const auto& [name, time] : signedFields) {
            tarv::host::sig::FieldValidation v =
                tarv::host::sig::ValidateFieldWith(*rec, doc, name, false);
            const std::string signer = TextEntry(v.stateCab, "Name");
            std::string text = TextEntry(v.stateCab, "ErrorText");
            if (text.empty()) text = v.statusText;
            TarvQelObj widget{};
            const SigInfoStates states =
                ReadSigInfo(doc, tarv::host::sig::FieldByName(doc, name, &widget));
            std::printf("%s: %s (validity %d), signer \"%s\", time %s, digest %d, idPriv %d%s%s\n",
                        name.c_str(), StatusWord(v.validity), v.validity, signer.c_str(),
                        time.empty() ? "none" : time.c_str(), states.digest, states.idPriv,
                        text.empty() ? "" : ": ", text.c_str());
            if (v.validity != kValid) rc = kExitFailed;
        }
        std::fflush(stdout);
        return rc;
    });
}

} // namespace tarvix
