// CFDF: an opened FDF as the plug-in reads it.  Its own data live in the "Qvk" dictionary of
// the catalogue's "FDF" dictionary: the version needed to read it ("V", "R"), the sender
// ("Name", "EMail"), a packet identifier, a request for data ("Request"), contacts to import
// ("Import") and arrays of server settings ("DirSettings", "TimeStamp", "Kvt", "Tqrv").  What
// becomes of the file after its import is its disposal mode (the Qvk "Ff", else the
// catalogue's).  Malformed structure raises general_error IDS_ErrFDFDataError.
#pragma once
#include "CHxCab.h"
#include "CHxPathName.h"
#include "CHxText.h"
#include "CQelDoc.h"
#include "CQelObj.h"

#include <HxUtil/ConstMem.h>

#include <TarvSecurityHandler.h>
#include <TarvTextHFT.h>

#include <cstdint>

// Chooses the handler that validates an FDF signature naming the handler stored (the signature
// layer installs it); null when none may.  Without one, the handler of that name validates.
using FDFValidationHandlerChooser = TarvSecurityHandlerRec* (*)(TarvAtom stored, bool interactive);
void SetFDFValidationHandlerChooser(FDFValidationHandlerChooser chooser);

class CFDF {
public:
    // The highest version pair read: files above are too new.
    static constexpr int32_t kMaxVersion = 0x5FFFF;
    static constexpr int32_t kMaxRevision = 0x20017;

    CFDF() = default;
    // A view of a document opened by someone else (the forms layer), not closed here.
    explicit CFDF(TarvQelDoc doc) : doc_(doc) {}
    ~CFDF();
    CFDF(const CFDF&) = delete;
    CFDF& operator=(const CFDF&) = delete;

    // Opens the file as an FDF ("%FDF-"; a damaged cross-reference table is rebuilt); the
    // document is closed with this object.  A missing file raises file_error 2039.
    void OpenFDF(const CHxPathName& path);
    TarvQelDoc Doc() const { return doc_.Doc(); }

    // The catalogue's "FDF" dictionary has a "Qvk" dictionary.
    bool FindQvkDict() const;
    // Throws when this version cannot read the file: no Qvk dictionary (IDS_ErrFDFDataError),
    // a version too old or refused (IDS_ErrFDFVersionOld), too new (IDS_ErrFDFVersionNew).
    void CheckVersion() const;
    // 1 the file may go, 2 it stays, 3 the user is asked.
    int32_t GetDisposalMode(int32_t def) const;
    // The catalogue holds "DirectoryData" (an older format of directory data).
    bool HasDirectoryData() const;
    bool HasSignature() const;
    // Validates the catalogue's "Sig" over the file's byte range through the handler chosen for
    // the one it names (nothing for an unsigned FDF): the results are replaced, and hold "status" and the
    // signer's "name" once validated.  A host failure raises asraise_error ("RizOre:CFDF").
    void ValidateFDFSignature(bool interactive) const;
    bool HasValidationStatus() const;
    // Validates the signature again and shows its properties through the handler it names;
    // answer goes in as the properties' starting mode and comes back as the user's answer
    // (0 done, 1 or 2 validate again; 0 too when nothing was shown).  The results are
    // replaced as by a validation.
    void ShowSignatureProperties(int32_t& answer) const;
    const CHxCab& ValidationResults() const { return results_; }

    CHxText ReadPacketID() const;
    // A string of the Qvk dictionary ("Name", "EMail"); no text when there is none.
    CHxText GetString(const char* key) const;
    CHxText GetSenderEMail() const;
    CHxText GetReplyEMail() const;
    // A signed FDF's signer (validated first, interactively, when not yet validated), else the
    // Qvk "Name", else the name of the one import entry's certificate (no text when none
    // gives one).
    CHxText GetSenderName() const;

    // The length of the array of a kind ("Import", "DirSettings", ...); 0 when absent.
    int32_t CountOf(const char* kind) const;
    int32_t CountImports() const { return CountOf("Import"); }
    int32_t CountDirSettings() const { return CountOf("DirSettings"); }
    // A new cabinet with one cabinet per element under "0", "1", ...; empty when there is
    // none.  Every element must be a dictionary, and there are at most CCabQel::kMaxValues.
    CHxCab SettingsOf(const char* kind) const;
    // The import entries as SettingsOf gives them, "CMS" and "Certs" kept as byte strings.
    CHxCab GetImports() const;
    CQelObj GetImportEntry(int32_t index) const;
    CHxText GetImportEMail(int32_t index) const;
    // The subject's common name of the entry's first certificate ("CMS" bundle first, else
    // "Certs"); IDS_ErrInvalidImportSource when there is none that reads as a certificate.
    CHxText GetImportName(int32_t index) const;

    // The request's "Subtype" ("CMS" when it names none); the null atom without a request.
    TarvAtom GetRequestSubtype() const;
    // "EMail", "URL", or the null atom.
    TarvAtom GetRequestReturnMethod() const;
    CHxText GetRequestEMail() const;
    CHxText GetRequestURL() const;

    // 5 when every certificate of the contact passes the compatibility test, 6 when one fails.
    static int32_t CheckImportCertificates(const CHxCab& contact);
    // The same over the contacts "0", "1", ... of the cabinet's "Contacts" (at most 200): 6 at
    // the first contact that gives 6.
    static int32_t CheckContactsCertificates(const CHxCab& cabinet);

    // The results' entry that carries the properties' answer into an interactive validation
    // and back.
    static constexpr const char* kPropertiesAnswerKey = "ORVQ:propertiesAnswer";

private:
    int32_t Validate(bool interactive) const; // the handler's answer
    CQelObj Root() const;
    CQelObj Qvk() const; // the null object without one
    CQelObj Array(const char* kind) const;
    CQelObj Request() const;

    CQelDoc doc_;
    bool owned_ = false;
    mutable CHxCab results_;
};

// The compatibility test of certificates for readers of the first FDF version: true for a
// certificate that passes.  The signing dialogs supply the full test; until they do, a
// certificate passes when its RSA or DSA key has at most 1024 bits.
using BasicProfileTest = bool (*)(const HxUtil::IConstMem& der);
void SetBasicProfileTest(BasicProfileTest test);
bool IsBasicProfileCertificate(const HxUtil::IConstMem& der);
