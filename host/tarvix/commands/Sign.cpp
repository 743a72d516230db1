// tarvix sign: a signature field of a document signed through the default handler's record,
// the signed document written to OUT only once its value is in.  A digital ID file named with
// --id is opened first through the handler's login, as a sibling plug-in would; the signing
// options go to the signature layer as a script value.  Passwords come from a file or the
// environment, never from the command line, and stay in wiped buffers.
#include "Sign.h"

#include "tarvix/BundleRun.h"
#include "tarvix/Inputs.h"
#include "tarvix/KeyFileHandler.h"
#include "tarvix/Report.h"
#include "SignOptions.h"
#include "tarvix/SignatureWalk.h"
#include "SiblingSign.h"
#include "cab/Cabinets.h"
#include "pdf/entries/QelHandles.h"
#include "script/Values.h"
#include "sig/forms/FormFields.h"
#include "sig/Sig.h"
#include "sig/TelvorSigning.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"
#include "ui/script/ScriptedUser.h"

#include <osutil/AtomicFile.h>
#include <osutil/SecretBytes.h>

#include <TarvRizOreHFT.h>
#include <TarvSecurityHandler.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits.h>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

namespace tarvix {
namespace {

namespace cab = tarv::host::cab;
namespace script = tarv::host::script;

// Why the document cannot be certified: it already holds a signature (a certification must
// be the first), or its signatures cannot be read; "" when it can.
std::string CertificationRefusal(TarvPDDoc doc) {
    try {
        tarv::pdf::Document& pdf = *tarv::host::pdf::DocRec(tarv::host::pdf::PDRec(doc).qel).doc;
        const std::vector<FoundSignature> found = FindSignatures(pdf);
        if (found.empty()) return "";
        return "it already holds a signature (" + found.front().name +
               "), and a certification must be the document's first signature";
    } catch (const std::exception& e) {
        return std::string("its signatures cannot be read: ") + e.what();
    }
}

// The name of saved appearance index of the profile's appearance file, through the signature
// layer's table ("RizOreHFT" entries 8, 11, 13 and 9); false when there is none.
bool SavedAppearanceName(int32_t index, std::string& name) {
    auto& h = tarv::host::Host::Get();
    TarvHFT t = h.Lookup(h.Atom("RizOreHFT"), 0x10000, "Core");
    if (!t) return false;
    namespace R = TarvRizOreEx;
    if (!TarvEntry<R::OpenAppearanceFileProc>(t, R::kOpenAppearanceFile)(0, 1)) return false;
    bool found = false;
    if (index < TarvEntry<R::CountAppearancesProc>(t, R::kCountAppearances)()) {
        if (TarvText text = TarvEntry<R::AppearanceNameAtProc>(t, R::kAppearanceNameAt)(index)) {
            name = tarv::host::text::ToUTF8(tarv::host::text::Units(text));
            tarv::host::text::DestroyText(text);
            found = !name.empty();
        }
    }
    TarvEntry<R::VoidProc>(t, R::kCloseAppearanceFile)();
    return found;
}
const char kSignUsage[] =
    "usage: tarvix sign IN.pdf -o OUT.pdf [--id FILE | --id rc:ACCOUNT [--user NAME]]\n"
    "                   [--password-file F | --password-env VAR]\n"
    "                   [--field NAME | --rect PAGE:X1,Y1,X2,Y2] [--certify 1|2|3|ask]\n"
    "                   [--reason T] [--format F] [--digest D] [--tsa URL] [--appearance N]\n"
    "                   [--handler sibling] [--bundle DIR] [--script FILE] [--snapshots DIR]\n"
    "\n"
    "Signs IN.pdf with the default security handler and writes the signed document to OUT.pdf\n"
    "(IN.pdf is left as it is; OUT.pdf is written only when the signature is in).\n"
    "  --id FILE             open this digital ID file (.p12, .pfx or .dov) first (else the\n"
    "                        profile's default or last-used ID signs)\n"
    "  --id rc:ACCOUNT       sign on a signing server with the first digital ID of the roaming\n"
    "                        account ACCOUNT (its server URL or friendly name); its stored\n"
    "                        login serves\n"
    "  --user NAME           log in to the signing server ACCOUNT (a URL) as NAME first, with\n"
    "                        the password of --password-file or --password-env; a new account\n"
    "                        is added to the profile\n"
    "  --password-file F     the password: the file's content, one trailing newline dropped\n"
    "  --password-env VAR    the password: the environment variable's value\n"
    "  --field NAME          sign this unsigned signature field\n"
    "  --rect PAGE:X1,Y1,X2,Y2\n"
    "                        sign a new visible field on page PAGE (from 1) at the rectangle\n"
    "                        (without --field or --rect a new invisible field is signed)\n"
    "  --certify N           certify, allowing changes N: 1 none, 2 form filling and signing,\n"
    "                        3 also annotations; ask: the handler asks\n"
    "  --reason T            the reason for signing\n"
    "  --format F            1 orvq.x509.rsa_sha1, 2 orvq.pkcs7.detached, 3 orvq.pkcs7.sha1\n"
    "                        (the number or the name)\n"
    "  --digest D            SHA1, SHA256, SHA384, SHA512 or RIPEMD160\n"
    "  --tsa URL             the time-stamp server\n"
    "  --appearance N        the saved appearance N\n"
    "  --handler sibling     sign with the host's sibling signature handler \"Tarvix.Sibling\"\n"
    "                        (orvq.pkcs7.detached) instead: --id FILE.p12 is its digital ID, a\n"
    "                        PKCS#12 file whose certificate is not encrypted (openssl pkcs12\n"
    "                        -export -certpbe NONE); its password comes from --password-file or\n"
    "                        --password-env, or from the signing dialog; each call of the\n"
    "                        handler's password callback is printed\n"
    "  --script FILE         the scripted user answers the dialogs, the signing dialog among\n"
    "                        them (else nothing is interactive)\n"
    "  --snapshots DIR       write an SVG picture of every dialog shown into DIR\n"
    "Exit status: 0 signed, 1 refused (with the handler's reason), 2 a wrong command line,\n"
    "3 a file cannot be read or written.\n";

constexpr TarvExtensionID kSignExtension = 0x54585347; // "TXSG"

// The path with every link and "." or ".." resolved; "" when it cannot be.
std::string WholePath(const std::string& path) {
    char whole[PATH_MAX];
    return realpath(path.c_str(), whole) ? std::string(whole) : std::string();
}

// A handler's host string (8-bit, or UTF-16BE after FE FF up to a zero unit) as UTF-8.
std::string HostStringUtf8(const char* s) {
    if (!s) return "";
    const auto* u = reinterpret_cast<const unsigned char*>(s);
    if (u[0] != 0xFE || u[1] != 0xFF) return s;
    size_t end = 2;
    while (u[end] || u[end + 1])
        end += 2;
    return tarv::host::text::ToUTF8(
        tarv::host::text::FromUTF16BE(std::string_view(s + 2, end - 2)));
}

// The record tarvix registers to reach the default handler's login: a handler of its own that
// offers nothing.
extern "C" TarvBool32 Sign_BoolProperty(void*, const char*, TarvBool32 def) {
    return def;
}
extern "C" TarvAtom Sign_AtomProperty(void*, const char*) {
    return tarv::host::Host::Get().Atom("Tarvix.Sign");
}
extern "C" int32_t Sign_Int32Property(void*, const char*, int32_t def) {
    return def;
}
extern "C" const char* Sign_TextProperty(void*, const char* name, int32_t) {
    return !std::strcmp(name, "uiName") ? "tarvix sign" : nullptr;
}
extern "C" int32_t Sign_Begin(void*, void*, int32_t, uintptr_t, uintptr_t, uint16_t) {
    return 0;
}
extern "C" void Sign_End(void*, int32_t) {}
extern "C" TarvBool32 Sign_Available(void*, int32_t) {
    return 0;
}

template <class F> TarvCallback Cb(F f) {
    return reinterpret_cast<TarvCallback>(f);
}

struct SiblingRecord {
    int engine = 0;
    TarvSecurityHandlerRec rec{};
    bool registered = false;
    SiblingRecord() {
        rec.size = sizeof rec;
        rec.engine = &engine;
        rec.getBoolProperty = Cb(&Sign_BoolProperty);
        rec.getAtomProperty = Cb(&Sign_AtomProperty);
        rec.getInt32Property = Cb(&Sign_Int32Property);
        rec.getTextProperty = Cb(&Sign_TextProperty);
        rec.selectCredential = Cb(&Sign_Begin);
        rec.performOperation = Cb(&Sign_End);
        rec.isOperationAvailable = Cb(&Sign_Available);
    }
    ~SiblingRecord() {
        if (registered) UnregisterHandlerRecord(rec);
    }
};

// The registered record named kDefaultHandlerName, walking on from the sibling's own.
TarvSecurityHandlerRec* DefaultHandlerRecord(const TarvSecurityHandlerRec& own) {
    auto& h = tarv::host::Host::Get();
    const TarvAtom name = h.Atom(kDefaultHandlerName);
    for (TarvSecurityHandlerRec* r = own.next; r; r = r->next) {
        if (!r->getAtomProperty) continue;
        auto atom = TarvCallbackProc<TarvHandlerAtomPropertyProc>(r->getAtomProperty);
        if (atom(r->engine, "RizOreHandlerName") == name ||
            atom(r->engine, "RizOreHandlerAlias") == name)
            return r;
    }
    return nullptr;
}

void PutText(cab::Cab& c, const char* key, TarvText t) {
    cab::Value v;
    v.type = kTarvCabText;
    v.text = t;
    cab::Put(c, key, v);
}

// The default handler's login (operation 1) with the parameters put builds; answers 0 or the
// exit status after saying why (what names what was logged in, for the message).
template <class Put>
int HandlerLogin(Put put, const osutil::SecretBytes& password, bool interactive,
                 const std::string& what, const std::string& whenRefused) {
    SiblingRecord sibling;
    sibling.registered = RegisterHandlerRecord(kSignExtension, sibling.rec);
    if (!sibling.registered) {
        Complain("the plug-in refused tarvix's security handler record");
        return kExitFailed;
    }
    TarvSecurityHandlerRec* rec = DefaultHandlerRecord(sibling.rec);
    if (!rec || !rec->login) {
        Complain(std::string("the security handler ") + kDefaultHandlerName + " has no login");
        return kExitFailed;
    }
    cab::Cab* params = cab::NewCab();
    put(*params);
    // Without a password the handler asks for it (in a run with a script), else refuses.
    TarvText secret = nullptr;
    if (!password.empty()) {
        secret = tarv::host::text::NewText(tarv::host::text::FromUTF8(password.View()));
        PutText(*params, "cPassword", secret);
    }
    struct Wipe {
        cab::Cab* params;
        TarvText secret;
        ~Wipe() {
            // The handler may have replaced the entry; the text is wiped only while it is live.
            if (secret && tarv::host::text::IsText(secret)) tarv::host::text::WipeText(secret);
            cab::DestroyCab(params);
        }
    } wipe{params, secret};
    auto login = TarvCallbackProc<TarvHandlerLoginProc>(rec->login);
    const int32_t answer = login(rec->engine, 1, cab::Handle(params), interactive ? 1 : 0);
    if (answer == 1) return 0;
    std::string why;
    if (rec->getTextProperty)
        why = HostStringUtf8(TarvCallbackProc<TarvHandlerTextPropertyProc>(rec->getTextProperty)(
            rec->engine, "exception", 0));
    if (why.empty()) why = whenRefused.empty() ? "the handler's login answered " + std::to_string(answer) : whenRefused;
    Complain(what + ": " + why);
    return kExitFailed;
}

void PutUTF8(cab::Cab& c, const char* key, const std::string& value) {
    PutText(c, key, tarv::host::text::NewText(tarv::host::text::FromUTF8(value)));
}

} // namespace

int RefuseNamedID(const std::string& id, bool hasPassword, bool scripted, const char* usage) {
    if (Refusal r = CheckDigitalID(id)) {
        Complain(r.why);
        return r.status;
    }
    // Without a password the handler could only ask for it, which needs a script.
    if (!hasPassword && !scripted) {
        Complain("--id " + id +
                 " needs its password: --password-file F or --password-env VAR (or --script "
                 "to answer the password dialog)");
        std::fputs(usage, stderr);
        return kExitUsage;
    }
    return -1;
}

int OpenDigitalID(const std::string& path, const osutil::SecretBytes& password, bool interactive) {
    // The handler keeps the file by the path it is given: a whole one, not one relative to
    // this run's folder.
    std::string kept = WholePath(path);
    if (kept.empty()) kept = path;
    return HandlerLogin(
        [&](cab::Cab& params) {
            PutUTF8(params, "cDIPath", kept);
            cab::Value signing;
            signing.type = kTarvCabCab;
            signing.cab = cab::NewCab();
            cab::Put(params, "oEndUserSignCert", signing);
        },
        password, interactive, "cannot sign with the digital ID " + path,
        "it was not logged in (the password dialog was cancelled, or three passwords were "
        "wrong)");
}

namespace {

// A roaming account (its server URL or friendly name) logged in through the handler: with a
// user name the signing server's login, else the account's stored login.
int LogInRoamingAccount(const std::string& account, const std::string& user,
                        const osutil::SecretBytes& password, bool interactive) {
    return HandlerLogin(
        [&](cab::Cab& params) {
            PutUTF8(params, "cURI", account);
            if (!user.empty()) PutUTF8(params, "cUserId", user);
        },
        password, interactive, "the roaming account " + account + " could not sign",
        user.empty() ? "it has no valid login (give --user NAME with --password-file or "
                       "--password-env, or --script to log in)"
                     : "the signing server's login did not succeed");
}

// The field to sign: the one named, or a new one (visible at the rect, else invisible); its
// name, or "" after saying why (status set).
std::string ChooseField(TarvPDDoc doc, const SignOptions& o, const std::string& in, int& status) {
    tarv::pdf::Document& pdf = *tarv::host::pdf::DocRec(tarv::host::pdf::PDRec(doc).qel).doc;
    status = kExitFailed;
    if (!o.field.empty()) {
        for (const auto& f : tarv::host::sig::ListFields(pdf)) {
            if (f.name != o.field) continue;
            if (f.type != "Sig") {
                Complain("the field " + o.field + " of " + in + " is not a signature field");
                return "";
            }
            if (tarv::pdf::DictFind(f.field, "V")) {
                Complain("the field " + o.field + " of " + in + " is signed already");
                return "";
            }
            return o.field;
        }
        Complain(in + " has no field " + o.field);
        return "";
    }
    const std::string name = tarv::host::sig::FreeSignatureFieldName(pdf);
    const Rect r = o.hasRect ? o.rect : Rect{};
    if (!tarv::host::sig::AddSignatureField(pdf, name, r.page, r.box)) {
        if (o.hasRect) {
            Complain(in + " has no page " + std::to_string(r.page + 1));
            status = kExitUsage;
        } else {
            Complain("cannot add a signature field to " + in +
                     ": its form or first page is damaged");
        }
        return "";
    }
    return name;
}

} // namespace

int SignCommand(int argc, char** argv) {
    Common c;
    SignOptions o;
    std::string bad, user;
    bool sibling = false;
    int parsed =
        ParseArguments(argc, argv, kSignUsage, c, [&](const std::string& a, const char* value) {
            const std::string v = value;
            if (a == "--id") {
                o.id = v;
            } else if (a == "--user") {
                user = v;
            } else if (a == "--password-file") {
                o.passwordFile = v;
            } else if (a == "--password-env") {
                o.passwordEnv = v;
            } else if (a == "--field") {
                o.field = v;
            } else if (a == "--rect") {
                o.hasRect = true;
                if (!ParseRect(v, o.rect))
                    bad = "bad --rect value \"" + v + "\" (PAGE:X1,Y1,X2,Y2, X1 < X2, Y1 < Y2)";
            } else if (a == "--certify") {
                if (v.size() == 1 && v[0] >= '1' && v[0] <= '3')
                    o.certify = v[0] - '0';
                else if (v == "ask")
                    o.certify = -1;
                else
                    bad = "bad --certify value \"" + v + "\" (1, 2, 3 or ask)";
            } else if (a == "--reason") {
                o.reason = v;
            } else if (a == "--format") {
                o.format = FormatName(v);
                if (o.format.empty()) bad = "bad --format value \"" + v + "\" (1, 2 or 3)";
            } else if (a == "--digest") {
                o.digest = DigestName(v);
                if (o.digest.empty())
                    bad = "bad --digest value \"" + v +
                          "\" (SHA1, SHA256, SHA384, SHA512 or RIPEMD160)";
            } else if (a == "--tsa") {
                o.tsa = v;
            } else if (a == "--snapshots") {
                o.snapshots = v;
            } else if (a == "--handler") {
                sibling = v == kSiblingHandlerOption;
                if (!sibling)
                    bad = "bad --handler value \"" + v + "\" (" + kSiblingHandlerOption + ")";
            } else if (a == "--appearance") {
                o.appearance = v;
                double n = 0;
                if (!ParseNumber(v, n) || n < 0 || n != std::floor(n))
                    bad = "bad --appearance value \"" + v + "\" (a number from 0)";
            } else {
                return false;
            }
            return true;
        });
    if (parsed >= 0) return parsed;
    if (bad.empty() && (c.in.empty() || c.out.empty())) bad = "IN.pdf and -o OUT.pdf are needed";
    if (bad.empty() && !o.passwordFile.empty() && !o.passwordEnv.empty())
        bad = "--password-file and --password-env exclude each other";
    if (bad.empty() && !o.field.empty() && o.hasRect) bad = "--field and --rect exclude each other";
    if (bad.empty() && !o.format.empty()) bad = FormatConflict(o, o.format, "--format " + o.format);
    if (!bad.empty()) {
        Complain(bad);
        std::fputs(kSignUsage, stderr);
        return kExitUsage;
    }

    const PasswordSource source{o.passwordFile, o.passwordEnv};
    const bool hasPassword = source.Given();
    osutil::SecretBytes password;
    if (int rc = ReadPassword(source, password); rc >= 0) return rc;
    if (Refusal r = CheckDocument(c.in)) {
        Complain(r.why);
        return r.status;
    }
    // "rc:ACCOUNT": a roaming account, by its server URL or friendly name.
    const bool roaming = o.id.rfind("rc:", 0) == 0;
    const std::string account = roaming ? o.id.substr(3) : std::string();
    if (bad.empty() && !user.empty() && !roaming) bad = "--user goes with --id rc:ACCOUNT only";
    if (bad.empty() && roaming && account.empty()) bad = "--id rc: needs the account's URL or name";
    if (bad.empty() && sibling && (o.id.empty() || roaming))
        bad = "--handler sibling needs --id FILE.p12, the sibling signer's digital ID";
    if (bad.empty() && sibling && !o.format.empty() && o.format != "orvq.pkcs7.detached")
        bad = "--handler sibling signs orvq.pkcs7.detached only, not --format " + o.format;
    if (bad.empty() && roaming && !user.empty() && !hasPassword && c.script.empty())
        bad = "--user " + user + " needs the password: --password-file F or --password-env VAR";
    if (!bad.empty()) {
        Complain(bad);
        std::fputs(kSignUsage, stderr);
        return kExitUsage;
    }
    if (!o.id.empty() && !roaming)
        if (int rc = RefuseNamedID(o.id, hasPassword, !c.script.empty(), kSignUsage); rc >= 0)
            return rc;
    for (Refusal r : {CheckOutputNotInput(c.in, c.out), CheckWritable(c.out)})
        if (r) {
            Complain(r.why);
            return r.status;
        }
    const bool interactive = !c.script.empty();
    if (!o.snapshots.empty() && !UsableFolder(o.snapshots)) return kExitUsage;

    return RunWithBundle(c, [&] {
        if (!o.snapshots.empty()) tarv::host::ui::SetSnapshotFolder(o.snapshots);
        // Without --format the profile's format signs, held to the same rule.
        if (o.format.empty() && !sibling) {
            const std::string format = ProfileFormat();
            const std::string bad = FormatConflict(o, format, "the profile's format " + format);
            if (!bad.empty()) {
                Complain(bad + " (--format chooses another)");
                return kExitUsage;
            }
        }
        std::optional<tarv::host::sig::SiblingHandler> siblingSigner;
        if (sibling)
            if (int rc = PrepareSiblingSigner(siblingSigner.emplace(), o.id, password)) return rc;
        TarvTelvorHandlerRec* rec =
            sibling ? siblingSigner->SignatureRecord() : DefaultSignatureHandler();
        if (!rec) {
            Complain(std::string("the signature handler ") + kDefaultHandlerName +
                     " is not registered");
            return kExitFailed;
        }
        // The document first: one that cannot be opened leaves the profile's IDs as they were.
        OpenDoc open;
        if (int rc = OpenInput(c.in, open)) return rc;
        TarvPDDoc doc = open.doc;
        // A certification is the document's first signature.
        if (o.certify != 0) {
            if (std::string why = CertificationRefusal(doc); !why.empty()) {
                Complain("cannot certify " + c.in + ": " + why + " (nothing was written)");
                return kExitFailed;
            }
        }
        if (roaming) {
            // The password is the server login's, not the signing's.
            if (int rc = LogInRoamingAccount(account, user, user.empty() ? osutil::SecretBytes() : password,
                                             interactive))
                return rc;
        } else if (!o.id.empty() && !sibling) {
            if (int rc = OpenDigitalID(o.id, password, interactive)) return rc;
        }

        int status = 0;
        const std::string field = ChooseField(doc, o, c.in, status);
        if (field.empty()) return status;

        script::OwnedValue options = script::OwnedValue::Object();
        if (hasPassword && !roaming && !sibling) script::PutString(options.get(), "password", password.View());
        if (!o.reason.empty()) script::PutString(options.get(), "reason", o.reason);
        if (!o.format.empty()) script::PutString(options.get(), "subFilter", o.format);
        if (!o.digest.empty()) script::PutString(options.get(), "digestMethod", o.digest);
        if (!o.tsa.empty()) script::PutString(options.get(), "timeStamp", o.tsa);
        if (!o.appearance.empty()) {
            // The signing options name the saved appearance; the number is its position.
            std::string name;
            if (!SavedAppearanceName(std::atoi(o.appearance.c_str()), name)) {
                Complain("the profile has no saved appearance " + o.appearance);
                return kExitFailed;
            }
            script::PutString(options.get(), "appearance", name);
        }

        tarv::host::sig::FieldSignRequest request;
        request.field = field;
        request.scriptOptions = options.get();
        request.interactive = interactive;
        request.certify = o.certify != 0;
        request.permission = o.certify > 0 ? o.certify : -1;
        if (o.hasRect) tarv::host::sig::FieldByName(doc, field, &request.callerObject);

        tarv::host::sig::FieldSignOutcome out =
            tarv::host::sig::SignFieldWith(*rec, doc, c.out, request);
        if (sibling) ReportSiblingLogins(*siblingSigner);
        if (out.replaced) {
            std::printf("signed %s%s of %s into %s\n", o.certify ? "and certified " : "",
                        field.c_str(), c.in.c_str(), c.out.c_str());
            std::fflush(stdout);
            return 0;
        }
        // A file step of the save that failed, or the host refusing to save the document.
        if (out.saveErrno) {
            Complain("cannot write " + c.out + ": " + out.errorText + ": " +
                     std::strerror(out.saveErrno));
            return kExitHost;
        }
        const bool prepared = out.prepare != 0 && out.kind == kTarvTelvorPlaceholderKind;
        if (prepared && !out.saved && !out.errorText.empty()) {
            Complain("cannot sign " + c.in + ": " + out.errorText);
            return kExitFailed;
        }
        Complain("the handler did not sign " + c.in +
                 (out.errorText.empty() ? std::string() : ": " + out.errorText));
        return kExitFailed;
    });
}

} // namespace tarvix
