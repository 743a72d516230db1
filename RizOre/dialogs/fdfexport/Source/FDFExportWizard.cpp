// The wizard's frame, page list and exports, and its entry point.
#include "FDFExport/FDFExportWizard.h"

#include "FDFExportWizardImpl.h"

#include "CHxCab.h"
#include "CResContext.h"
#include "CUtil.h"
#include "CWyDoc.h"
#include "ErrorDocument.h"
#include "Errors.h"
#include "ErrorsFile.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "SafeFileName.h"
#include "StringTable.h"

#include <RizOre/TempAttachment.h>
#include <RizOre/SigErrors.h>

#include <HxCrypt/ContentInfo.h>
#include <HxUtil/Exception.h>

#include <TarvSendMailHFT.h>
#include <osutil/AtomicFile.h>
#include <osutil/PrivateFile.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace FDFExport {

namespace {

constexpr const char* kSource = "CRtkFDFExportWizard";
constexpr int32_t kFrameResource = 20118;

// The error code is itself a string table entry, read as a number.
uint32_t FileError() {
    return static_cast<uint32_t>(StringTableNumber("IDS_ErrFile"));
}

std::string PlatformPath(const CHxPathName& path) {
    return Utf8(CHxText::Adopt(path.GetText(3)));
}

// Writes the file through a temporary one beside it: a new private folder in the target's
// folder, the file made there, then renamed over the target.  A failure leaves neither.
void WriteBeside(const CHxPathName& target, const std::function<void(const std::string&)>& write) {
    // An empty path, meaning the name could not be turned into a platform path, is refused before
    // anything is created on disk.
    const std::string path = PlatformPath(target);
    if (path.empty()) throw file_error(target, FileError(), kSource, __LINE__);
    // The private folder sits next to the target so that both are on the same volume. std::rename
    // fails across file systems, so a system-wide temporary folder would not do here.
    const std::string folder = osutil::MakePrivateFolder(osutil::FolderOf(path), ".qvkline-export-");
    if (folder.empty()) throw file_error(target, FileError(), kSource, __LINE__);
    const std::string temp = folder + "/" + target.GetName();
    try {
        // The callback must report failure by throwing. A normal return counts as a complete file,
        // which is then renamed over the target.
        write(temp);
        // Up to this rename an existing target is untouched, and the rename replaces it in one
        // step. For /d/a.fdf the temporary file is a.fdf inside a folder under /d.
        if (std::rename(temp.c_str(), path.c_str()) != 0)
            throw file_error(target, FileError(), kSource, __LINE__);
        osutil::SyncFolder(osutil::FolderOf(path));
    } catch (...) {
        ::unlink(temp.c_str());
        ::rmdir(folder.c_str());
        // The caller gets the original exception. The unlink has to come before the rmdir, which
        // removes nothing but an empty folder.
        throw;
    }
    ::rmdir(folder.c_str());
}

void WriteBytes(const CHxPathName& target, const HxUtil::CMemBlob& bytes) {
    WriteBeside(target, [&](const std::string& temp) {
        if (osutil::CreateExclusive(temp) != 0)
            throw file_error(CHxPathName(temp.c_str(), false), FileError(), kSource, __LINE__);
        // CreateExclusive has just made this file, so the stream reopens it and keeps the
        // permissions it was created with.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.Data()),
                  static_cast<std::streamsize>(bytes.Size()));
        // Buffered bytes may reach the disk only here, so the stream is tested after the flush. An
        // error met in the stream's destructor would go unnoticed.
        out.flush();
        if (!out) throw file_error(CHxPathName(temp.c_str(), false), FileError(), kSource, __LINE__);
    });
}

// Appends the extension instead of replacing a different one: "one" with "cer" becomes one.cer,
// "a.txt" becomes a.txt.cer, and "one.cer" comes back as it is.
CHxPathName WithExtension(const CHxPathName& path, const char* extension) {
    std::string base, old;
    path.SplitName(base, old);
    if (old == extension) return path;
    CHxPathName out = path;
    out.ReplaceName((old.empty() ? base : base + "." + old).c_str(), extension);
    return out;
}

} // namespace

WizardTexts::WizardTexts(IFDFExportWizardClient& client)
    : titleText(client.GetWizardTitle()), stepsText(Str("IDS_WIZARD_TOC_TITLE")) {}

namespace {

CRtkPluginWizard::Labels WizardLabels() {
    return {StringTableNumber("IDS_WIZARD_CLOSE"), StringTableNumber("IDS_WIZARD_BACK"),
            StringTableNumber("IDS_WIZARD_NEXT"), StringTableNumber("IDS_WIZARD_FINISH")};
}

} // namespace

// WizardTexts is the first base and is therefore built before the frame, which receives pointers
// into its texts. Whether the Identity page is needed is decided here, from the identity at
// construction time.
Wizard::Wizard(IFDFExportWizardClient& c)
    : WizardTexts(c),
      CRtkPluginWizard(titleText.Text(), WizardLabels(), Steps{stepsText.Text(), 210, 6}, 450,
                       480, nullptr, false, kFrameResource),
      options(std::make_unique<OptionsPanel>()), identity(std::make_unique<IdentityPanel>()),
      sign(std::make_unique<SignPanel>()), email(std::make_unique<EmailPanel>()),
      save(std::make_unique<SavePanel>()), finish(std::make_unique<FinishPanel>()),
      showIdentityPage(NeedsIdentity()), client(&c), fdfData(std::make_unique<CFDFEncoder>()) {
    // The panels go in with Options first, because RebuildPages keeps whichever page is first and
    // erases the others.
    for (IRtkPluginPanel* p : std::initializer_list<IRtkPluginPanel*>{
             options.get(), identity.get(), sign.get(), email.get(), save.get(), finish.get()})
        AppendPanel(*this, p);
    RebuildPages();
}

Wizard::~Wizard() {
    // The panels are members and are destroyed before the base frame, so they must leave the
    // frame's list while they still exist.
    RemoveAllPanels();
}

void Wizard::RebuildPages() {
    // Erases the second page until just the first is left. begin() is fetched anew each round, so
    // no iterator is used after an erase.
    for (;;) {
        CPanelIterator second = begin();
        if (second == end()) break;
        ++second;
        if (second == end()) break;
        erase(second);
    }
    if (showIdentityPage) AppendPanel(*this, identity.get());
    // Both conditions must hold: signAllowed belongs to the wizard and changes with the user's
    // choices, while CanSign is the client's answer. A file export with a complete identity and a
    // signing client gives Options, Sign, Save, Finish.
    if (signAllowed && client->CanSign()) AppendPanel(*this, sign.get());
    if (exportMode == kFDFExportMail) AppendPanel(*this, email.get());
    if (exportMode == kFDFExportBundle || exportMode == kFDFExportCertificate ||
        exportMode == kFDFExportFile)
        AppendPanel(*this, save.get());
    AppendPanel(*this, finish.get());
}

// The flag and the encoder change together. A flag left set beside a new encoder would send
// ExportFDF down the signed path with nothing signed.
void Wizard::ResetFDF() {
    fdfSigned = false;
    fdfData = std::make_unique<CFDFEncoder>();
}

void Wizard::ExportFDF() {
    if (!client->SupportsMode(kFDFExportFile)) throw HxUtil::CErr(kSource, __LINE__);
    // The identity is read at export time, so changes made on the Identity page are included.
    const CHxText name = CUtil::GetIdentity(1), mail = CUtil::GetIdentity(3);
    fdfData->SetName(name);
    fdfData->SetEMail(mail);
    const CHxText packet = client->GetPacketID();
    if (!packet.Text() || packet.IsEmpty())
        fdfData->MakePacketID();
    else
        fdfData->SetPacketID(packet);
    // The client's data goes in before WriteSignedFDF, so the signed branch works on the filled
    // encoder.
    client->AddToFDF(*fdfData);
    if (fdfSigned) fdfData->WriteSignedFDF();
    // A path chosen on the Save page before the user turned to mail is not written.
    if (exportMode == kFDFExportMail || exportPath.IsEmpty()) {
        // The attachment: a file created exclusively in a new private folder of the host's
        // temporary folder, named without anything a path would read.
        TempAttachment made;
        // The extension is added after the cleaning. Base name "Data" and identity "A/B: C" give
        // DataA_B_C.fdf.
        if (!made.Make("qvkline-export-",
                       MakeSafeFileName(Utf8(client->GetFileBaseName()) + Utf8(name)) + ".fdf"))
            throw HxUtil::CErr(kSource, __LINE__);
        const CHxPathName file(made.File().c_str(), false);
        fdfData->WriteFDFFile(file);
        // Reached only when the write succeeded; an exception from WriteFDFFile leaves the
        // function without Keep.
        made.Keep();
        // SendMail later takes the attachment's path from exportPath.
        exportPath = file;
        return;
    }
    WriteBeside(exportPath, [&](const std::string& temp) {
        fdfData->WriteFDFFile(CHxPathName(temp.c_str(), false));
    });
}

void Wizard::ExportCertificateBundle() {
    if (!client->SupportsMode(kFDFExportBundle)) throw HxUtil::CErr(kSource, __LINE__);
    HxCrypt::CMSSignedData bundle;
    client->AddCertificates(bundle);
    const HxUtil::CMemBlob der = HxCrypt::EncodeToBlob(HxCrypt::CMSContentInfo(bundle));
    // The adjusted path is stored back, so exportPath names the file that is really written.
    exportPath = WithExtension(exportPath, "p7c");
    WriteBytes(exportPath, der);
}

void Wizard::ExportCertificate() {
    if (!client->SupportsMode(kFDFExportCertificate)) throw HxUtil::CErr(kSource, __LINE__);
    HxUtil::CMemBlob der;
    client->GetCertificateData(der);
    exportPath = WithExtension(exportPath, "cer");
    WriteBytes(exportPath, der);
}

} // namespace FDFExport

namespace {

// Expects ExportFDF to have run already, since the attachment is whatever exportPath names by
// then.
void SendMail(FDFExport::Wizard& w) {
    CHxCab mail;
    mail.PutText("to", w.mailTo.Text());
    mail.PutText("subject", w.mailSubject.Text());
    mail.PutText("message", w.mailMessage.Text());
    mail.PutBool("silent", true);
    mail.PutString("attachment", FDFExport::Utf8(CHxText::Adopt(w.exportPath.GetText(3))).c_str());
    if (!gSendMailHFT.hft) throw general_error(ErrorDocument::FromPDDoc(nullptr),
                                               static_cast<uint32_t>(StringTableNumber("IDS_ErrNoSendMail")),
                                               FDFExport::kSource, __LINE__);
    try {
        HX_HOST_CALL(FDFExport::kSource, HostEntry<TarvSendMail::SendMailProc>(
                                             gSendMailHFT, TarvSendMail::kSendMail)(mail.Cab()));
    } catch (const asraise_error&) {
        // The service reports its reason under "error" in the same cabinet that carried the
        // request. Without such a text the original exception goes on unchanged.
        CHxText error(mail.GetTextRef("error"));
        if (!error.Text() || error.IsEmpty()) throw;
        ThrowSigGeneral(ErrorDocument::FromPDDoc(nullptr), "IDS_ErrSendMail", error,
                        FDFExport::kSource, __LINE__);
    }
}

} // namespace

void RunFDFExportWizard(const CUIContext& parent, IFDFExportWizardClient& client) {
    // A client that cannot export an FDF file is refused before a wizard is built, whatever other
    // modes it supports.
    if (!client.SupportsMode(kFDFExportFile)) throw HxUtil::CErr(FDFExport::kSource, __LINE__);
    FDFExport::Wizard wizard(client);
    int32_t result = 0;
    {
        // The resource context covers the dialog's run alone and ends before any export starts.
        StRtkResourceContext resources;
        result = wizard.run(parent.parent);
    }
    // A result other than 1 ends here, so a cancelled wizard writes and sends nothing even if a
    // path was chosen.
    if (result != 1) return;
    CWyCursor busy;
    switch (wizard.exportMode) {
    case kFDFExportCertificate:
        wizard.ExportCertificate();
        break;
    case kFDFExportBundle:
        wizard.ExportCertificateBundle();
        break;
    case kFDFExportFile:
    // Mail also needs the FDF on disk first; ExportFDF tells the two modes apart and SendMail
    // follows below.
    case kFDFExportMail:
        wizard.ExportFDF();
        break;
    default:
        throw HxUtil::CErr(FDFExport::kSource, __LINE__);
    }
    if (wizard.exportMode == kFDFExportMail) SendMail(wizard);
}
