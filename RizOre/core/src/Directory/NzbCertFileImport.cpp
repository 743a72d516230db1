// A certificate file chosen by the user, its certificates or contacts appended as search
// results: by its extension, or with none by every loader in turn.
#include "NzbBook.h"
#include "NzbImport.h"
#include "NzbResults.h"

#include "RizOre/Directory/NzbDirectory.h"

#include "CFDF.h"
#include "CHxFile.h"
#include "CSSLegacyKeyFile.h"
#include "CUIOpenDlg.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "StringTable.h"

#include <HxUtil/Encoding.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace {

const char* const kSource = "ImportCertificateFile";
// The read limit in bytes for the certificate and CMS loaders; the FDF and legacy key loaders open
// the file by its path and do not go through it.
constexpr int32_t kMaxFile = 65536;

uint32_t Resource(const char* name) {
    return static_cast<uint32_t>(StringTableNumber(name));
}

HxUtil::CMemBlob ReadSmallFile(const CHxPathName& path) {
    CHxFile file;
    return file.ReadAll(path, kMaxFile);
}

// The first certificate block of a PEM file, else the bytes as they are.
void ReadCertFileResults(const CHxPathName& path, CHxCab& results) {
    const HxUtil::CMemBlob bytes = ReadSmallFile(path);
    // ParsePEM works through an output iterator that can be cloned, so the sink holds pointers: a
    // clone then writes to the same der and found as the original.
    struct FirstCert : HxUtil::CBase, HxUtil::IOutputIterator<const HxUtil::PEMThingy> {
        HxUtil::CMemBlob* out;
        bool* found;
        FirstCert(HxUtil::CMemBlob* o, bool* f) : out(o), found(f) {}
        IOutputIterator* Clone() const override { return new FirstCert(out, found); }
        void Put(const HxUtil::PEMThingy& block) override {
            // Blocks of other kinds and later certificates are passed over: a file with a key,
            // certificate A and certificate B gives A.
            if (*found || block.kind != HxUtil::PEMThingy::kCertificate) return;
            *out = block.data;
            *found = true;
        }
    };
    HxUtil::CMemBlob der;
    bool found = false;
    FirstCert sink(&der, &found);
    HxUtil::ParsePEM(bytes, sink);
    // With no certificate block in the file its raw bytes are taken, which covers a plain DER
    // file.
    const HxUtil::CMemBlob& chosen = found ? der : bytes;
    // Parsing comes before the append, so bytes that are no certificate throw while results is
    // still unchanged and LoadByExtension can go on to the next loader.
    const HxCrypt::CCert cert(chosen);
    (void)cert.getSubject(); // a certificate, or the loader fails
    AppendCertResult(results, chosen);
}

// CMS data of another content type comes back from CertsFromCMS as an empty list, so this loader
// can end without a result and without an exception.
void ReadCMSFileResults(const CHxPathName& path, CHxCab& results) {
    for (const HxUtil::CMemBlob& der : CertsFromCMS(ReadSmallFile(path)))
        AppendCertResult(results, der);
}

// Name and email are written only when the contact has them, while "certificates" is put in for
// every contact. The contact's trust and policies do not go into the result.
void AppendImportContactResult(CHxCab& results, CImportContact& contact) {
    CHxCab result, certs;
    if (!contact.GetName()->IsEmpty()) result.PutText("fullName", contact.GetName()->Text());
    if (!contact.GetEmail()->IsEmpty()) result.PutText("email", contact.GetEmail()->Text());
    for (int32_t i = 0; i < contact.GetCertificateCount(); ++i)
        certs.PutBinary(i, contact.GetCertificate(i));
    // A contact may have no certificates, and then no PutBinary has run; the cabinet is made here
    // so that there is one to hand over.
    certs.EnsureCab();
    result.PutCab("certificates", certs.Handover());
    // The key is the number of results already held: with two of them, "0" and "1", this one goes
    // under "2".
    results.PutCab(std::to_string(results.NumKeys()).c_str(), result.Handover());
}

void ReadFDFFileResults(const CHxPathName& path, CHxCab& results) {
    CFDF fdf;
    fdf.OpenFDF(path);
    // The version is checked before the imports are read, so a file that fails the check adds
    // nothing.
    fdf.CheckVersion();
    CHxCab imports = fdf.GetImports();
    ImportContacts contacts;
    ImportFDFContacts(imports, false, contacts);
    for (const auto& contact : contacts)
        AppendImportContactResult(results, *contact);
}

void ReadLegacyKeyFileResults(const CHxPathName& path, CHxCab& results) {
    CSSLegacyKeyFile* opened = nullptr;
    OpenLegacyKeyFile(&opened, path);
    // The file lives in host memory: only DeleteLegacyKeyFile frees it.
    auto release = [](CSSLegacyKeyFile* f) { DeleteLegacyKeyFile(&f); };
    // The owner is set up straight after opening, so the file is also released when reading its
    // certificates throws.
    std::unique_ptr<CSSLegacyKeyFile, decltype(release)> file(opened, release);
    // The file's own certificate goes in first and the trusted ones follow in the order they are
    // enumerated.
    AppendCertResult(results, file->GetCertificate().getEncoded());
    struct Appender : HxUtil::CBase, HxUtil::IOutputIterator<HxCrypt::CCert> {
        CHxCab* out;
        explicit Appender(CHxCab* o) : out(o) {}
        IOutputIterator* Clone() const override { return new Appender(out); }
        void Put(const HxCrypt::CCert& cert) override { AppendCertResult(*out, cert.getEncoded()); }
    } appender(&results);
    file->EnumTrustedCertificates(appender);
}

// The extension is taken by value because it is lowered in place: "CER" is handled as "cer". The
// loaders return nothing, so the caller learns of a failure only by an exception.
void LoadByExtension(const CHxPathName& path, std::string extension, CHxCab& results) {
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can have.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "fdf") return ReadFDFFileResults(path, results);
    if (extension == "p7c" || extension == "p7b") return ReadCMSFileResults(path, results);
    if (extension == "cer" || extension == "crt") return ReadCertFileResults(path, results);
    if (extension.empty()) {
        using Loader = void (*)(const CHxPathName&, CHxCab&);
        for (Loader load : {&ReadCertFileResults, &ReadCMSFileResults, &ReadFDFFileResults,
                            &ReadLegacyKeyFileResults}) {
            // Success is judged by the number of results, since a loader may end quietly with
            // none. The test also precedes the first loader, so results must come in empty for any
            // of them to run.
            if (results.NumKeys() > 0) break;
            // Only HxUtil::CErr means that the format did not fit; any other exception leaves the
            // loop. Results added before a CErr are kept and stop the loop at its next turn.
            try {
                load(path, results);
            } catch (const HxUtil::CErr&) {
                // the next loader is tried
            }
        }
        if (results.NumKeys() > 0) return;
    }
    // Reached with an extension not listed above, or with no extension when none of the four
    // loaders produced a result.
    throw general_error(Resource("IDS_FileFormatNotRecognized"), kSource, __LINE__);
}

} // namespace

// Answers 0 when the user cancels and 1 once the file has been loaded; failures are thrown.
int32_t ImportCertificateFile(CHxCab& results) {
    // The global may not exist yet; the import then runs without a remembered path and stores
    // none.
    CRizOreGlobal* global = RizOreGlobalIfMade();
    CHxPathName start;
    if (global) GetPathPref(*global, "RizOre:ImportPath", start);
    CUIOpenDlg dialog(CUIOpenDlg::kOpen, 1, 5);
    dialog.flags = 4;
    dialog.SetStartingPath(start, nullptr);
    dialog.SetTitle(static_cast<uint16_t>(Resource("IDS_BROWSE_CERT")));
    dialog.AddFilter(static_cast<uint16_t>(Resource("IDS_BROWSE_CERT_FILES")), "fdf", 0, 0);
    for (const char* more : {"p7c", "p7b", "cer", "crt"})
        dialog.AddFileType(more, 0, 0);
    if (!dialog.Run()) return 0;
    const CHxPathName path = dialog.GetPath(0);
    if (path.IsEmpty())
        throw general_error(Resource("IDS_ErrBrowsingForCert"), kSource, __LINE__);
    // Done only after a file has been chosen, so a cancelled dialog leaves the caller's cabinet
    // untouched.
    results.EnsureCab();
    try {
        LoadByExtension(path, path.GetExtension(), results);
    } catch (...) {
        // Whatever a loader threw, the unrecognized format included, becomes the cause of one
        // general parsing error.
        ThrowGeneralErrorWithCause(Resource("IDS_ErrParsingCertFile"), __LINE__, kSource);
    }
    // Stored only after a successful load, so a file that failed does not replace the remembered
    // path.
    if (global) global->PutPathName("RizOre:ImportPath", path);
    return 1;
}
