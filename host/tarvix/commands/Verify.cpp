// tarvix verify: every signature of a document, one line each and an exit status for them
// all.  The signed signature fields are validated through the default handler's record; each
// line is the signature's verdict (sig/Verdict.h: the validity, the states the validation left
// in the signature information, what changed after the signature) in the words of
// VerifyLine.h, with the time-stamp and the time the handler judged the signature at.  A
// signature whose reading or validation fails, and a signature dictionary no signature field
// reaches, read "unknown" with the reason.  Certificates named with --trust are trusted for
// the run: the preference store's volatile layer holds them as
// "QvkHandler:RunTrustedCertificates", so nothing of them reaches the profile.  Only with
// --online does the network service report itself online and the trust manager allow an
// address; without it no revocation information is fetched.
#include "Verify.h"

#include "tarvix/BundleRun.h"
#include "tarvix/Inputs.h"
#include "tarvix/KeyFileHandler.h"
#include "tarvix/Report.h"
#include "tarvix/SignatureWalk.h"
#include "tarvix/TokenTime.h"
#include "VerifyLine.h"
#include "cab/Cabinets.h"
#include "core/Host.h"
#include "net/NetService.h"
#include "pdf/entries/QelHandles.h"
#include "prefs/PrefsStore.h"
#include "sig/revisions/ModPolicy.h"
#include "sig/revisions/RevisionCache.h"
#include "sig/TelvorSigning.h"
#include "ui/script/Script.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace tarvix {
namespace {

namespace cab = tarv::host::cab;

const char kVerifyUsage[] =
    "usage: tarvix verify FILE.pdf [--trust CERT.pem]... [--online] [--bundle DIR]\n"
    "                    [--cert CERT.pem --key KEY.pem\n"
    "                     [--key-password-file F | --key-password-env VAR]] [--script FILE]\n"
    "\n"
    "Validates every signature of FILE.pdf with the default security handler and prints a line\n"
    "per signature: first what a person reads (the status in words, the signer, the signing\n"
    "time and what proves it, the time the signature was judged at, what changed after it and\n"
    "the handler's words on the signer), then the numeric states for scripts:\n"
    "  Sig1: valid. Signed by \"Ann\" at 2026-12-30 00:09:26 UTC, proven by a time-stamp;\n"
    "  judged at the time-stamp's time. Unchanged since it was signed. The signer's identity\n"
    "  is valid. [validity 4, digest 7, idPriv 12]\n"
    "A time only the signature claims is not proven; a signer revoked or expired now is\n"
    "judged at the current time.  Changes read \"Changed since it was signed:\" with their\n"
    "classes, those its level forbids under \"not allowed (...)\".  A signature that cannot be\n"
    "read or validated, and a signature dictionary outside every signature field, reads\n"
    "\"unknown\" with the reason.  --trust trusts the certificate as an anchor for this run\n"
    "only.  --online lets the handler fetch revocation information and reach servers;\n"
    "without it nothing is fetched, and one line says so when revocation went unchecked.\n"
    "A certificate-encrypted FILE.pdf opens with the digital ID of --cert and --key (a\n"
    "protected key's passphrase as tarvix decrypt takes it).\n"
    "Exit status: 0 every signature is valid and followed by no change its level forbids, 1\n"
    "otherwise or when the file is unsigned, 2 a wrong command line, 3 a file cannot be read.\n";

constexpr const char* kSection = "Security";
constexpr const char* kCabinet = "QvkHandler";
constexpr const char* kTrustKey = "RunTrustedCertificates";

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

// Runs body for one signature inside a host frame of its own: "" or why it failed.
std::string Guarded(const std::function<void()>& body) {
    auto& host = tarv::host::Host::Get();
    const size_t depth = host.FrameDepth();
    host.PushFrame(nullptr, nullptr);
    std::string why;
    try {
        body();
    } catch (const tarv::host::HostRaise& r) {
        why = Describe(r.code);
    } catch (const std::exception& e) {
        why = *e.what() ? e.what() : "the validation failed";
    } catch (...) {
        why = "the validation failed";
    }
    while (host.FrameDepth() > depth)
        host.PopFrame();
    return why;
}

// "signed by another handler: /Filter /NAME, /SubFilter /NAME" for a signature dictionary
// whose /Filter names another handler or whose /SubFilter the default handler does not read;
// "" for one of its own.
std::string OtherHandler(tarv::pdf::Document& pdf, const FoundSignature& s) {
    static const char* const kSubFilters[] = {"orvq.pkcs7.sha1", "orvq.pkcs7.detached",
                                              "orvq.x509.rsa_sha1"};
    tarv::pdf::Object dict;
    try {
        dict = pdf.Resolve(s.value);
    } catch (const std::exception&) {
        return ""; // the validation names what is wrong with it
    }
    auto name = [&](const char* key) -> std::string {
        const tarv::pdf::Object* o = tarv::pdf::DictFind(dict, key);
        return o && o->kind == tarv::pdf::Kind::Name ? o->name : "";
    };
    const std::string filter = name("Filter"), subFilter = name("SubFilter");
    bool known = false;
    for (const char* sub : kSubFilters)
        known = known || subFilter == sub;
    if (filter == kDefaultHandlerName && known) return "";
    auto shown = [](const std::string& n) { return n.empty() ? std::string("none") : "/" + n; };
    return "signed by another handler: /Filter " + shown(filter) + ", /SubFilter " +
           shown(subFilter);
}

// The line of a signature its field reaches, validated through the handler's record; ok tells
// whether it is valid and followed by no change its level forbids, offline whether revocation
// information went unfetched because the run is offline.
std::string ValidatedLine(TarvTelvorHandlerRec& rec, TarvPDDoc doc, tarv::pdf::Document& pdf,
                          const FoundSignature& s, bool& ok, bool& offline) {
    tarv::host::sig::FieldValidation v =
        tarv::host::sig::ValidateFieldWith(rec, doc, s.field, false);
    LineParts parts;
    parts.name = s.name;
    parts.state = v.stateCab;
    parts.claimedTime = s.time;
    parts.handlerText = TextEntry(v.stateCab, "ErrorText");
    if (parts.handlerText.empty()) parts.handlerText = v.statusText;
    TarvQelObj widget{};
    parts.verdict = tarv::host::sig::JudgeSignature(
        doc, pdf, tarv::host::sig::FieldByName(doc, s.field, &widget), s.value, v.validity);
    ok = parts.verdict.Valid();
    offline = offline || BoolEntry(v.stateCab, "RevocationOffline");
    try {
        const tarv::pdf::Object dict = pdf.Resolve(s.value);
        const tarv::pdf::Object* contents = tarv::pdf::DictFind(dict, "Contents");
        if (contents && contents->kind == tarv::pdf::Kind::String)
            parts.hasToken = !TokenTime(contents->Str()).empty();
    } catch (const tarv::pdf::Error&) {
        // no token to name
    }
    return VerifyLine(parts);
}

// Once a signature's line is printed, the revision it signed (and its model) is let go, and the
// document forgets the signature's dictionary: what the next signature needs is opened for it,
// so memory stays flat in the number of signatures.
void ReleaseSignedRevision(tarv::pdf::Document& pdf, const FoundSignature& s) {
    try {
        const int64_t end = tarv::host::sig::SignedEndOf(pdf, s.value);
        if (end > 0) tarv::host::sig::RevisionCache::Of(pdf).Release(end);
    } catch (const std::exception&) {
        // nothing was opened for it
    }
    if (s.value.kind == tarv::pdf::Kind::Ref) pdf.DropLoaded(s.value.num);
}

// "" while the document's file is the one that was opened, else the error that says it is not.
std::string ChangedFile(const tarv::pdf::Document& pdf) {
    try {
        if (pdf.Source()) pdf.Source()->Check();
    } catch (const tarv::pdf::Error& e) {
        return e.what();
    }
    return {};
}

} // namespace

// The certificates trusted for the run, as a numbered cabinet of DER certificates in the
// store's volatile layer, where the handler reads its run's trust (an empty list shadows what
// an earlier version may have left in the profile).
void PutRunTrust(const std::vector<std::string>& ders) {
    cab::Value v;
    v.type = kTarvCabCab;
    v.cab = cab::NumberedBinaries(ders);
    tarv::host::prefs::Store::Get().SetVolatile(kSection, kCabinet, kTrustKey, v);
}

int ReadTrust(const std::vector<std::string>& files, std::vector<std::string>& ders) {
    for (const std::string& file : files) {
        std::string der;
        if (Refusal r = ReadCertificateFile(file, der)) {
            Complain(r.why);
            return r.status;
        }
        ders.push_back(der);
    }
    return -1;
}

int VerifyCommand(int argc, char** argv) {
    Common c;
    std::vector<std::string> trustFiles;
    KeyFileOptions id;
    bool online = false;
    std::vector<char*> args = TakeOnline(argc, argv, online);
    int parsed = ParseArguments(static_cast<int>(args.size()), args.data(), kVerifyUsage, c,
                                [&](const std::string& a, const char* value) {
                                    if (id.Take(a, value)) return true;
                                    if (a != "--trust") return false;
                                    trustFiles.push_back(value);
                                    return true;
                                });
    if (parsed >= 0) return parsed;
    if (std::string bad = id.Conflict(); !bad.empty()) {
        Complain(bad);
        std::fputs(kVerifyUsage, stderr);
        return kExitUsage;
    }
    if (c.in.empty() || !c.out.empty()) {
        std::fputs(kVerifyUsage, stderr);
        return kExitUsage;
    }
    for (Refusal r : {CheckDocument(c.in), id.Given() ? id.CheckFiles() : Refusal{}})
        if (r) {
            Complain(r.why);
            return r.status;
        }
    // A certificate-encrypted document opens with the digital ID of --cert and --key.
    KeyFileHandler handler;
    if (id.Given())
        if (int rc = id.Load(handler); rc >= 0) return rc;
    std::vector<std::string> trusted;
    if (int rc = ReadTrust(trustFiles, trusted); rc >= 0) return rc;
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
        KeyFileRegistration registration(handler, id.Given());
        if (!registration.ok) return kExitFailed;

        OpenDoc open;
        TarvPDDoc doc = nullptr;
        if (int rc = WithHostFrame([&] { return (doc = open.doc = OpenDocument(c.in)), 0; },
                                   [&](uint32_t code) {
                                       return code == kTarvQelErrChanged
                                                  ? c.in + " changed while it was read"
                                                  : CannotOpen(c.in, code);
                                   }))
            return rc;
        tarv::pdf::Document& pdf = *tarv::host::pdf::DocRec(tarv::host::pdf::PDRec(doc).qel).doc;
        std::vector<FoundSignature> found;
        try {
            found = FindSignatures(pdf);
        } catch (const std::exception& e) {
            Complain("cannot read the signatures of " + c.in + ": " + e.what());
            return kExitFailed;
        }
        if (found.empty()) {
            Complain(c.in + " has no signature");
            return kExitFailed;
        }
        // One line per signature, whatever becomes of the others.
        int rc = 0;
        bool offline = false;
        for (const FoundSignature& s : found) {
            bool ok = false;
            std::string line, why = s.problem;
            if (s.inField && why.empty()) why = OtherHandler(pdf, s);
            if (s.inField && why.empty())
                why = Guarded([&] { line = ValidatedLine(*rec, doc, pdf, s, ok, offline); });
            // Nothing read from a file that changed under the reading counts.
            if (std::string changed = ChangedFile(pdf); !changed.empty()) {
                why = changed;
                ok = false;
            }
            if (!why.empty()) line = s.name + ": unknown (" + why + ")";
            std::printf("%s\n", tarv::host::ui::VisibleText(line).c_str());
            if (!ok) rc = kExitFailed;
            if (s.inField) ReleaseSignedRevision(pdf, s);
        }
        std::fflush(stdout);
        if (offline)
            Complain("revocation was not checked because the run is offline (--online asks the "
                     "servers)");
        return rc;
    });
}

} // namespace tarvix
