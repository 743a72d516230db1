// tarvix encrypt and tarvix decrypt: certificate security applied to a document through the
// crypt handler's batch callbacks, and a certificate-encrypted document opened with a digital
// ID from files and written out in the clear.
#include "Encrypt.h"

#include "tarvix/BundleRun.h"
#include "tarvix/Inputs.h"
#include "tarvix/KeyFileHandler.h"
#include "tarvix/Report.h"
#include "tarvix/SignatureWalk.h"
#include "core/Host.h"
#include "os/ViewerStrings.h"
#include "pdf/entries/QelHandles.h"
#include "pdf/security/CryptDocs.h"
#include "sig/Sig.h"

#include <TarvCabHFT.h>
#include <TarvCryptDocHFT.h>
#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvTextHFT.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <vector>

namespace tarvix {
namespace {

const char kEncryptUsage[] =
    "usage: tarvix encrypt IN.pdf -o OUT.pdf --recipient CERT.pem[:CODE]...\n"
    "                      [--cipher aes128|aes256|rc4] [--bundle DIR] [--script FILE]\n"
    "\n"
    "Encrypts IN.pdf for the recipients' certificates through the certificate-security crypt\n"
    "handler and writes OUT.pdf.  CODE is the group's permission code (decimal or 0x hex;\n"
    "default 211, every permission); recipients with the same code form one group.\n";

const char kDecryptUsage[] =
    "usage: tarvix decrypt IN.pdf -o OUT.pdf --cert CERT.pem --key KEY.pem\n"
    "                      [--key-password-file F | --key-password-env VAR] [--bundle DIR]\n"
    "                      [--script FILE]\n"
    "\n"
    "Opens a certificate-encrypted IN.pdf with the digital ID of CERT.pem and KEY.pem, prints\n"
    "what the document permits (print, copy), and writes its content to OUT.pdf unencrypted.\n"
    "A passphrase-protected KEY.pem needs its passphrase: the content of F (one trailing\n"
    "newline dropped) or the value of the environment variable VAR; it is never asked for.\n";

constexpr const char* kHandlerName = "Orvane.RizOre";

TarvCab NewCab() {
    return Entry<TarvCabEntry::NewProc>("HxExtra", TarvCabEntry::kNew)();
}
void PutCab(TarvCab cab, const std::string& key, TarvCab sub) {
    Entry<TarvCabEntry::PutCabProc>("HxExtra", TarvCabEntry::kPutCab)(cab, key.c_str(), sub);
}
void PutInt(TarvCab cab, const char* key, int32_t v) {
    Entry<TarvCabEntry::PutIntProc>("HxExtra", TarvCabEntry::kPutInt)(cab, key, v);
}
void PutBool(TarvCab cab, const char* key, bool v) {
    Entry<TarvCabEntry::PutBoolProc>("HxExtra", TarvCabEntry::kPutBool)(cab, key, v);
}
void PutText(TarvCab cab, const char* key, const char* text) {
    TarvText t =
        Entry<TarvHxText::NewFromPDFTextProc>("HxExtra", TarvHxText::kNewFromPDFText)(text);
    Entry<TarvCabEntry::PutTextProc>("HxExtra", TarvCabEntry::kPutText)(cab, key, t);
}
void PutBinary(TarvCab cab, const std::string& key, const std::string& bytes) {
    auto& h = tarv::host::Host::Get();
    char* block = static_cast<char*>(h.Alloc(static_cast<uint32_t>(bytes.size() + 1)));
    std::memcpy(block, bytes.data(), bytes.size());
    Entry<TarvCabEntry::PutBinaryProc>("HxExtra", TarvCabEntry::kPutBinary)(
        cab, key.c_str(), block, static_cast<int32_t>(bytes.size()));
}

// The settings map of a permission code.
TarvCab PermissionSettings(uint32_t code) {
    TarvCab p = NewCab();
    if (code == 211) {
        PutBool(p, "allowAll", true);
        return p;
    }
    static const std::map<uint32_t, const char*> changes = {{0, "none"},
                                                            {4, "documentAssembly"},
                                                            {8, "fillAndSign"},
                                                            {12, "editNotesFillAndSign"},
                                                            {16, "all"}};
    static const std::map<uint32_t, const char*> printing = {
        {0, "none"}, {32, "lowQuality"}, {64, "highQuality"}};
    PutBool(p, "allowSecuritySettings", code & 0x80);
    PutBool(p, "allowAccessibility", code & 0x01);
    PutBool(p, "allowContentExtraction", code & 0x02);
    if (auto it = changes.find(code & 0x1C); it != changes.end())
        PutText(p, "allowChanges", it->second);
    if (auto it = printing.find(code & 0x60); it != printing.end())
        PutText(p, "allowPrinting", it->second);
    return p;
}

struct Recipient {
    std::string der;
    uint32_t code = 211;
};

} // namespace

namespace {

// Why the document's security may not change: the signatures that encrypting it would break
// (the viewer's own refusal, then their names); "" when it holds none.
std::string SignedRefusal(TarvPDDoc doc) {
    tarv::pdf::Document& pdf = *tarv::host::pdf::DocRec(tarv::host::pdf::PDRec(doc).qel).doc;
    std::vector<FoundSignature> found;
    try {
        found = FindSignatures(pdf);
    } catch (const std::exception& e) {
        return std::string("its signatures cannot be read: ") + e.what();
    }
    if (found.empty()) return "";
    std::string names;
    for (const FoundSignature& s : found)
        names += (names.empty() ? "" : ", ") + s.name;
    return std::string(tarv::host::os::ViewerString("wyDenyChangeSecurityDocSigned")) +
           " Encrypting it would break " + (found.size() == 1 ? "the signature " : "the signatures ") +
           names;
}

TarvCryptHandlerRec* CertificateCryptHandler() {
    TarvCryptHandlerRec* h = tarv::host::pdf::FindCryptHandler(kHandlerName);
    if (!h) Complain("the certificate-security crypt handler is not registered");
    return h;
}

} // namespace

int EncryptCommand(int argc, char** argv) {
    Common c;
    std::vector<Recipient> recipients;
    std::string cipher = "aes128";
    int badRecipient = 0; // the exit status of a recipient refused
    int parsed =
        ParseArguments(argc, argv, kEncryptUsage, c, [&](const std::string& a, const char* value) {
            if (a == "--cipher") {
                cipher = value;
                return true;
            }
            if (a != "--recipient") return false;
            std::string v = value;
            Recipient r;
            size_t colon = v.rfind(':');
            if (colon != std::string::npos && colon + 1 < v.size()) {
                char* end = nullptr;
                unsigned long code = std::strtoul(v.c_str() + colon + 1, &end, 0);
                if (*end || code > 255) {
                    Complain("bad permission code in \"" + v + "\"");
                    badRecipient = kExitUsage;
                    return true;
                }
                r.code = static_cast<uint32_t>(code);
                v.resize(colon);
            }
            if (Refusal refused = ReadCertificateFile(v, r.der)) {
                Complain(refused.why);
                badRecipient = refused.status;
                return true;
            }
            recipients.push_back(r);
            return true;
        });
    if (parsed >= 0) return parsed;
    if (badRecipient) return badRecipient;
    int32_t algorithm = cipher == "rc4" ? 0 : cipher == "aes256" ? 2 : cipher == "aes128" ? 1 : -1;
    std::string bad;
    if (algorithm < 0)
        bad = "bad --cipher value \"" + cipher + "\" (aes128, aes256 or rc4)";
    else if (c.in.empty() || c.out.empty())
        bad = "IN.pdf and -o OUT.pdf are needed";
    else if (recipients.empty())
        bad = "--recipient CERT.pem is needed: the certificate of whom may open the document";
    if (!bad.empty()) {
        Complain(bad);
        std::fputs(kEncryptUsage, stderr);
        return kExitUsage;
    }
    for (Refusal r : {CheckDocument(c.in), CheckOutputNotInput(c.in, c.out), CheckWritable(c.out)})
        if (r) {
            Complain(r.why);
            return r.status;
        }
    return RunWithBundle(c, [&] {
        TarvCryptHandlerRec* h = CertificateCryptHandler();
        if (!h || !h->ext1) return kExitFailed;
        // The document first, so that a refused one leaves no prepared security behind.
        OpenDoc open;
        if (int rc = OpenInput(c.in, open)) return rc;
        TarvPDDoc doc = open.doc;
        if (std::string why = SignedRefusal(doc); !why.empty()) {
            Complain("cannot encrypt " + c.in + ": " + why + " (nothing was written)");
            return kExitFailed;
        }
        using namespace TarvCryptProcs;
        TarvProc* batch = h->ext1->procs;
        // The batch parameters: the default filter and its recipients as a structure.
        TarvCab params = NewCab();
        PutInt(params, "BatchParamsVersion", 1);
        PutInt(params, "V", 2);
        PutInt(params, "Length", algorithm == 2 ? 256 : 128);
        PutBool(params, "EncryptMetaData", true);
        PutInt(params, "EncryptionAlgorithm", algorithm);
        std::map<uint32_t, std::vector<Recipient*>> groups;
        std::vector<uint32_t> order;
        for (Recipient& r : recipients) {
            if (!groups.count(r.code)) order.push_back(r.code);
            groups[r.code].push_back(&r);
        }
        TarvCab list = NewCab();
        int g = 0;
        for (uint32_t code : order) {
            TarvCab group = NewCab();
            TarvCab entities = NewCab();
            int e = 0;
            for (Recipient* r : groups[code]) {
                TarvCab entity = NewCab();
                TarvCab certs = NewCab();
                PutBinary(certs, "0", r->der);
                std::string().swap(r->der); // the cabinet holds it now
                PutCab(entity, "certificates", certs);
                PutCab(entities, std::to_string(e++), entity);
            }
            PutCab(group, "userEntities", entities);
            PutCab(group, "permissions", PermissionSettings(code));
            PutCab(list, std::to_string(g++), group);
        }
        PutCab(params, "RecipientList", list);
        auto destroy = Entry<TarvCabEntry::DestroyProc>("HxExtra", TarvCabEntry::kDestroy);
        if (!reinterpret_cast<BatchPrepareProc>(batch[6])(params)) {
            Complain("the crypt handler could not prepare the security");
            destroy(params);
            return kExitFailed;
        }
        void* sd = nullptr;
        int rc = 0;
        const bool applied = reinterpret_cast<BatchApplyProc>(batch[5])(params, doc, nullptr, &sd) && sd;
        if (applied) tarv::host::pdf::SetNewSecurity(doc, kHandlerName, sd);
        if (applied && ScriptFullyUsed()) {
            rc = SaveOutput(doc, c.out);
            if (rc == 0)
                std::printf("encrypted %s for %zu recipient(s) in %zu group(s): %s\n",
                            c.out.c_str(), recipients.size(), order.size(), cipher.c_str());
        } else if (!applied) {
            Complain("the crypt handler did not apply its security to " + c.in);
            rc = kExitFailed;
        } else {
            // The script's unused answers are named when the run ends; nothing is written.
            rc = kExitFailed;
        }
        reinterpret_cast<BatchFinishProc>(batch[7])(params);
        destroy(params);
        return rc;
    });
}

int DecryptCommand(int argc, char** argv) {
    Common c;
    KeyFileOptions id;
    int parsed = ParseArguments(argc, argv, kDecryptUsage, c,
                                [&](const std::string& a, const char* value) {
                                    return id.Take(a, value);
                                });
    if (parsed >= 0) return parsed;
    std::string bad = id.Conflict();
    if (bad.empty() && (c.in.empty() || c.out.empty())) bad = "IN.pdf and -o OUT.pdf are needed";
    if (bad.empty() && !id.Given()) bad = "--cert CERT.pem and --key KEY.pem are needed";
    if (!bad.empty()) {
        Complain(bad);
        std::fputs(kDecryptUsage, stderr);
        return kExitUsage;
    }
    for (Refusal r :
         {CheckDocument(c.in), id.CheckFiles(), CheckOutputNotInput(c.in, c.out), CheckWritable(c.out)})
        if (r) {
            Complain(r.why);
            return r.status;
        }
    KeyFileHandler handler;
    if (int rc = id.Load(handler); rc >= 0) return rc;
    return RunWithBundle(c, [&] {
        if (!CertificateCryptHandler()) return kExitFailed;
        KeyFileRegistration registration(handler, true);
        if (!registration.ok) return kExitFailed;
        OpenDoc open;
        if (int rc = OpenInput(c.in, open)) return rc;
        TarvPDDoc doc = open.doc;
        auto perm = Entry<TarvPDModel::PermRequestProc>("PDModel", TarvPDModel::kPermRequest);
        auto word = [&](int32_t op) {
            return perm(doc, TarvPerm::kDocument, op, nullptr) == 0 ? "granted" : "denied";
        };
        std::printf("print: %s\ncopy: %s\n", word(TarvPerm::kPrint), word(TarvPerm::kCopy));
        // The script's unused answers are named when the run ends; nothing is written.
        if (!ScriptFullyUsed()) return kExitFailed;
        tarv::host::pdf::SetNewSecurity(doc, "", nullptr);
        // A copy: the document, closed next, need not read what was written.
        if (int rc = SaveOutput(doc, c.out, kTarvPDSaveCopy)) return rc;
        std::printf("decrypted %s\n", c.out.c_str());
        return 0;
    });
}

} // namespace tarvix
