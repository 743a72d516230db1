// tarvix sign-data and verify-data: a data signature over the bytes of a file, made and
// validated through the default handler's record in the context of a document, as a host that
// signs its own data does.  The signature value is written alone, through a temporary file
// and a rename; nothing is written when the signing fails.  The digital ID is chosen as
// tarvix sign chooses it, and a value is judged as tarvix verify judges a signature.
#include "SignData.h"

#include "Sign.h"
#include "Verify.h"
#include "tarvix/BundleRun.h"
#include "tarvix/Inputs.h"
#include "tarvix/Report.h"
#include "net/NetService.h"
#include "script/Values.h"
#include "sig/TelvorSigning.h"
#include "ui/script/Script.h"

#include <osutil/AtomicFile.h>
#include <osutil/SecretBytes.h>

#include <TarvLimits.h>

#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tarvix {
namespace {

const char kSignDataUsage[] =
    "usage: tarvix sign-data DOC.pdf DATA OUT [--id FILE] [--kind 1|2|4]\n"
    "                        [--password-file F | --password-env VAR] [--bundle DIR]\n"
    "                        [--script FILE]\n"
    "\n"
    "Signs the bytes of DATA with the default security handler, in the context of the document\n"
    "DOC.pdf (left as it is), and writes the signature value to OUT (only when it is made).\n"
    "  --id FILE             sign with this digital ID file (.p12, .pfx or .dov) and no other\n"
    "                        (else the profile's default or last-used ID signs)\n"
    "  --kind N              4 a detached CMS signature of DATA (the default), 2 a CMS\n"
    "                        signature holding DATA's SHA-1 digest, 1 a bare PKCS#1 RSA value\n"
    "                        over DATA's SHA-1 digest\n"
    "  --password-file F     the password: the file's content, one trailing newline dropped\n"
    "  --password-env VAR    the password: the environment variable's value\n"
    "  --script FILE         the scripted user answers the dialogs (else nothing is\n"
    "                        interactive)\n"
    "Exit status: 0 signed, 1 refused (with the handler's reason), 2 a wrong command line,\n"
    "3 a file cannot be read or written.\n";

const char kVerifyDataUsage[] =
    "usage: tarvix verify-data DOC.pdf DATA SIG [--kind 1|2|4] [--trust CERT.pem]...\n"
    "                          [--cert CERT.pem] [--bundle DIR] [--script FILE]\n"
    "\n"
    "Validates the signature value SIG over the bytes of DATA with the default security\n"
    "handler, in the context of the document DOC.pdf, and prints the verdict with the signer's\n"
    "name, issuer and organisation, then the numeric states for scripts.\n"
    "  --kind N              the kind SIG was made in (tarvix sign-data --help): 4 (the\n"
    "                        default), 2 or 1\n"
    "  --trust CERT.pem      trust the certificate as an anchor for this run only\n"
    "  --cert CERT.pem       the signer's certificate (needed for kind 1, whose value carries\n"
    "                        none)\n"
    "  --script FILE         the scripted user answers the dialogs; the validation is then\n"
    "                        interactive and shows the signature's properties\n"
    "Exit status: 0 the signature is valid, 1 otherwise, 2 a wrong command line, 3 a file\n"
    "cannot be read.\n";

// A detached CMS signature is what a host keeps beside the data it signs.
constexpr int32_t kDefaultKind = 4;

// --kind: the kinds the signature layer makes into a signature the handler signs, 1, 2 and 4
// (any other has no signature format); bad says why a value is not one of them.
void TakeKind(const std::string& v, int32_t& kind, std::string& bad) {
    // Whole strings are compared, so "04" or "2x" is refused and v[0] is sure to be the only
    // digit: "2" gives '2' - '0' = 2. A refused value leaves kind as it was and only fills bad.
    // Parsing goes on, and CheckWords later turns bad into the usage error; a good --kind further
    // along doesn't clear it.
    if (v == "1" || v == "2" || v == "4")
        kind = v[0] - '0';
    else
        bad = "bad --kind value \"" + v + "\" (1, 2 or 4)";
}

// Whatever is neither 1 nor 2 reads as detached CMS, which holds because TakeKind and kDefaultKind
// let only 1, 2 and 4 through. A new kind needs its own words here.
const char* KindWords(int32_t kind) {
    return kind == 1 ? "PKCS#1" : kind == 2 ? "CMS of the SHA-1 digest" : "detached CMS";
}

// The command line without its positional words (an option's value is never taken for one),
// which go to words.
std::vector<char*> TakeWords(int argc, char** argv, std::vector<std::string>& words) {
    // The program and command names stay in front, since ParseArguments gets this vector in place
    // of argv. For example "tarvix sign-data a.pdf --kind 2 d.bin s.sig" leaves tarvix, sign-data,
    // --kind, 2 in rest and a.pdf, d.bin, s.sig in words.
    std::vector<char*> rest(argv, argv + (argc < 2 ? argc : 2));
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // A lone "-" counts as a word, not an option.
        if (a.size() > 1 && a[0] == '-') {
            rest.push_back(argv[i]);
            // Every option but the help ones is assumed to take a value, known here or not. An
            // option without a value added to either command must be listed here, or it would
            // swallow the word after it. An option that ends the line is passed on alone, so the
            // missing value is left for ParseArguments to find.
            if (a != "--help" && a != "-h" && i + 1 < argc) rest.push_back(argv[++i]);
        } else {
            words.push_back(a);
        }
    }
    return rest;
}

// The whole of a file a data signature reads (the data, a signature value), within the bound
// of one object read whole; an empty one is refused.
Refusal ReadWhole(const std::string& path, const std::string& what, std::string& bytes) {
    if (Refusal r = CheckReadable(path, path)) return r;
    // The size is checked before anything is read into memory; the refusal keeps its own status
    // and only gains the path in front.
    if (Refusal large = CheckObjectSize(path, what))
        return {large.status, "cannot read " + path + ": " + large.why};
    std::string why;
    // The bound is given to the read as well, so the limit doesn't rest on the size found a moment
    // earlier, which can change in between.
    if (!ReadRegularFile(path, bytes, why, kTarvMaxObjectSize)) return Unreadable(path, why);
    // An empty file was read without trouble, so it ends with kExitFailed and not with the status
    // of an unreadable file.
    if (bytes.empty()) return {kExitFailed, path + " is empty: it holds no " + what};
    return {};
}

// An attribute of a DER certificate's subject (or issuer) as UTF-8; "" when it has none.
std::string NameAttribute(const std::string& der, bool issuer, int nid) {
    // d2i_X509 moves the pointer it is given, hence the separate p. Bytes that don't parse, an
    // empty string among them, give a null certificate and so "".
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (!cert) return "";
    std::string out;
    // The name belongs to cert and must not be freed; it is valid only until X509_free, which is
    // why the text is copied into out first.
    X509_NAME* name = issuer ? X509_get_issuer_name(cert) : X509_get_subject_name(cert);
    // Starting after -1 searches from the first entry, so when an attribute occurs several times
    // the first one is taken. A negative result means there is none.
    const int at = X509_NAME_get_index_by_NID(name, nid, -1);
    unsigned char* utf8 = nullptr;
    if (at >= 0) {
        // The conversion allocates utf8 and returns its length, or a negative number on failure.
        // In that case utf8 is still null, and OPENSSL_free accepts null.
        const int n =
            ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)));
        if (n > 0) out.assign(reinterpret_cast<char*>(utf8), static_cast<size_t>(n));
        OPENSSL_free(utf8);
    }
    X509_free(cert);
    return out;
}

// A missing value prints as none without quotes, which keeps it apart from a name that really is
// "none".
std::string Quoted(const std::string& s) {
    return s.empty() ? std::string("none") : "\"" + s + "\"";
}

// Writes the value to out through a temporary file and a rename: 0, or kExitHost after
// saying why.
int WriteValue(const std::string& out, const std::string& value) {
    // Each step runs only if the one before returned 0, so Commit is never reached after a failed
    // Write and err holds the first error for the message.
    osutil::AtomicFile file(out, 0644, true);
    int err = file.Open();
    if (!err) err = file.Write(value);
    if (!err) err = file.Commit();
    if (!err) return 0;
    Complain("cannot write " + out + ": " + std::strerror(err));
    return kExitHost;
}

TarvTelvorHandlerRec* SignatureHandler() {
    TarvTelvorHandlerRec* rec = DefaultSignatureHandler();
    if (!rec)
        Complain(std::string("the signature handler ") + kDefaultHandlerName +
                 " is not registered");
    return rec;
}

// The word count and the common refusals of both commands: -1 to go on, or the exit status.
int CheckWords(const std::vector<std::string>& words, const Common& c, const std::string& bad,
               const char* usage, const char* names) {
    // Only the first reason is reported: a bad option value, then the word count, then -o. Getting
    // past these is what guarantees three words, so words[0] below and words[0] to words[2] in
    // both commands can be indexed without another check.
    std::string why = bad;
    if (why.empty() && words.size() != 3) why = std::string(names) + " are needed";
    if (why.empty() && !c.out.empty()) why = "-o has no place here: " + std::string(names);
    if (!why.empty()) {
        Complain(why);
        std::fputs(usage, stderr);
        return kExitUsage;
    }
    if (Refusal r = CheckDocument(words[0])) {
        Complain(r.why);
        return r.status;
    }
    return -1;
}

} // namespace

// Works in two stages. Command line, password, data and output path are checked first, so that a
// plain mistake ends the command before the bundle starts. The lambda then opens the document,
// opens the named ID if there is one, signs, and writes OUT last.
int SignDataCommand(int argc, char** argv) {
    Common c;
    std::vector<std::string> words;
    std::vector<char*> args = TakeWords(argc, argv, words);
    std::string id, bad;
    PasswordSource source;
    int32_t kind = kDefaultKind;
    int parsed = ParseArguments(static_cast<int>(args.size()), args.data(), kSignDataUsage, c,
                                [&](const std::string& a, const char* value) {
                                    // Returning false tells ParseArguments that the option isn't
                                    // one of this command's own; the script that is read from c
                                    // further down doesn't pass through here.
                                    const std::string v = value;
                                    if (a == "--id")
                                        id = v;
                                    else if (a == "--password-file")
                                        source.file = v;
                                    else if (a == "--password-env")
                                        source.env = v;
                                    else if (a == "--kind")
                                        TakeKind(v, kind, bad);
                                    else
                                        return false;
                                    return true;
                                });
    // Two conventions meet in this function: the checks before the bundle run return -1 to go on,
    // so 0 is already a final status, while OpenInput, OpenDigitalID and WriteValue inside the run
    // return 0 to go on. Mixing up the two tests would end the command early or ignore a failure.
    if (parsed >= 0) return parsed;
    // An earlier complaint about --kind is kept, not overwritten.
    if (bad.empty() && !source.file.empty() && !source.env.empty())
        bad = "--password-file and --password-env exclude each other";
    if (int rc = CheckWords(words, c, bad, kSignDataUsage, "DOC.pdf, DATA and OUT"); rc >= 0)
        return rc;
    // These are references into words, which must not change from here on; the lambda uses them
    // too.
    const std::string &doc = words[0], &dataPath = words[1], &out = words[2];
    osutil::SecretBytes password;
    if (int rc = ReadPassword(source, password); rc >= 0) return rc;
    std::string data;
    if (Refusal r = ReadWhole(dataPath, "data to sign", data)) {
        Complain(r.why);
        return r.status;
    }
    if (!id.empty())
        if (int rc = RefuseNamedID(id, source.Given(), !c.script.empty(), kSignDataUsage);
            rc >= 0)
            return rc;
    // The braced list is built before the loop starts, so all three checks run even if the first
    // refuses; the loop then reports the first refusal in list order.
    for (Refusal r : {CheckOutputNotInput(doc, out, "OUT must not be DOC.pdf"),
                      CheckOutputNotInput(dataPath, out, "OUT must not be DATA"),
                      CheckWritable(out)})
        if (r) {
            Complain(r.why);
            return r.status;
        }
    const bool interactive = !c.script.empty();

    return RunWithBundle(c, [&] {
        TarvTelvorHandlerRec* rec = SignatureHandler();
        if (!rec) return kExitFailed;
        OpenDoc open;
        if (int rc = OpenInput(doc, open)) return rc;
        // This has to come before SignDataWith, because it settles which ID signs. Without --id
        // the step is skipped and the choice is left to the handler.
        if (!id.empty())
            if (int rc = OpenDigitalID(id, password, interactive)) return rc;
        tarv::host::script::OwnedValue options = tarv::host::script::OwnedValue::Object();
        // The key is set only when a password source was given, so the handler can tell no
        // password from an empty one.
        if (source.Given()) tarv::host::script::PutString(options.get(), "password", password.View());

        tarv::host::sig::DataSignOutcome made = tarv::host::sig::SignDataWith(
            *rec, open.doc, kind, data, interactive, options.get());
        // Both the begin and the end step must answer 1 and a value must have come back; a value
        // alone isn't taken as success. Returning here, ahead of WriteValue, leaves OUT untouched.
        if (made.begin != 1 || made.end != 1 || made.value.empty()) {
            Complain("the handler did not sign " + dataPath +
                     (made.errorText.empty() ? std::string(" (nothing was written)")
                                             : ": " + made.errorText));
            return kExitFailed;
        }
        // Checked after signing but before writing: a script that fails this check ends the
        // command with no OUT, although a signature was made.
        if (!ScriptFullyUsed()) return kExitFailed;
        if (int rc = WriteValue(out, made.value)) return rc;
        std::printf("wrote %s: a kind %d signature (%s) of %s by %s, %zu bytes\n", out.c_str(),
                    kind, KindWords(kind), dataPath.c_str(),
                    Quoted(NameAttribute(made.signerDer, false, NID_commonName)).c_str(),
                    made.value.size());
        std::fflush(stdout);
        return 0;
    });
}

// Mirrors SignDataCommand: files, certificate and trust anchors are read before the bundle starts,
// and the lambda validates and prints one line.
int VerifyDataCommand(int argc, char** argv) {
    Common c;
    std::vector<std::string> words;
    std::vector<char*> args = TakeWords(argc, argv, words);
    std::vector<std::string> trustFiles;
    std::string certFile, bad;
    int32_t kind = kDefaultKind;
    int parsed = ParseArguments(static_cast<int>(args.size()), args.data(), kVerifyDataUsage, c,
                                [&](const std::string& a, const char* value) {
                                    const std::string v = value;
                                    if (a == "--trust")
                                        trustFiles.push_back(v);
                                    else if (a == "--cert")
                                        certFile = v;
                                    else if (a == "--kind")
                                        TakeKind(v, kind, bad);
                                    else
                                        return false;
                                    return true;
                                });
    if (parsed >= 0) return parsed;
    // Tested after the whole line is parsed, so --cert may stand before or after --kind.
    if (bad.empty() && kind == 1 && certFile.empty())
        bad = "--kind 1 needs the signer's certificate: --cert CERT.pem (a PKCS#1 value carries "
              "none)";
    if (int rc = CheckWords(words, c, bad, kVerifyDataUsage, "DOC.pdf, DATA and SIG"); rc >= 0)
        return rc;
    const std::string &doc = words[0], &dataPath = words[1], &sigPath = words[2];
    std::string data, value, signer;
    // Both files are read before the loop looks at either result; if both are refused, the one
    // about DATA is reported.
    for (Refusal r : {ReadWhole(dataPath, "signed data", data),
                      ReadWhole(sigPath, "signature value", value)})
        if (r) {
            Complain(r.why);
            return r.status;
        }
    // Without --cert, signer stays empty and is passed to the validation like that.
    if (!certFile.empty())
        if (Refusal r = ReadCertificateFile(certFile, signer)) {
            Complain(r.why);
            return r.status;
        }
    std::vector<std::string> trusted;
    if (int rc = ReadTrust(trustFiles, trusted); rc >= 0) return rc;

    return RunWithBundle(c, [&] {
        TarvTelvorHandlerRec* rec = SignatureHandler();
        if (!rec) return kExitFailed;
        // Online access and this run's trust are set before the document is opened, so that both
        // are in force when the validation runs.
        tarv::host::net::SetOnlineAccess(false);
        PutRunTrust(trusted);
        OpenDoc open;
        if (int rc = OpenInput(doc, open)) return rc;
        const tarv::host::sig::DataValidation v =
            tarv::host::sig::ValidateDataWith(*rec, open.doc, kind, data, value, signer,
                                              !c.script.empty());
        if (!ScriptFullyUsed()) return kExitFailed;
        // The states of the signature information: digest 7 true, 6 false; status 3 and 4
        // valid, 2 invalid; identity 4 valid.
        const bool altered = v.digest == 6 || v.status == 2;
        // All four states must agree. Answer 1, digest 7, status 4 and idValidity 4 is valid; the
        // same with idValidity 2 is neither altered nor valid and reads "signer not verified";
        // with status 2 it reads "invalid".
        const bool valid = v.answer == 1 && v.digest == 7 && v.status >= 3 && v.idValidity == 4;
        // The answer is looked at first: unless it is 1 the verdict is "unknown", whatever the
        // other states say.
        const char* verdict = v.answer != 1 ? "unknown"
                              : altered     ? "invalid"
                              : valid       ? "valid"
                                            : "signer not verified";
        // The issuer is the common name in the certificate's issuer field, the organisation comes
        // from its subject; either reads none when the attribute or the certificate is missing.
        std::string line = dataPath + ": " + verdict + ". Signed by " + Quoted(v.name) +
                           ", issuer " +
                           Quoted(NameAttribute(v.signerDer, true, NID_commonName)) +
                           ", organisation " +
                           Quoted(NameAttribute(v.signerDer, false, NID_organizationName)) + ".";
        if (!v.statusText.empty()) line += " " + v.statusText;
        line += " [status " + std::to_string(v.status) + ", digest " + std::to_string(v.digest) +
                ", idValidity " + std::to_string(v.idValidity) + "]";
        // The finished line is passed through VisibleText as a whole, since the path, the
        // certificate's names and the handler's status text can hold arbitrary characters.
        std::printf("%s\n", tarv::host::ui::VisibleText(line).c_str());
        std::fflush(stdout);
        // "unknown", "invalid" and "signer not verified" share one exit status; a script that must
        // tell them apart has to read the printed line.
        return valid ? 0 : kExitFailed;
    });
}

} // namespace tarvix
