// The export's file choice, its first certificate, its mail and the alerts it shows.
#include "RizOre/Export/CDataExport.h"
#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/Export/ExportDialogs.h"
#include "RizOre/Export/ExportSteps.h"
#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/Export/TempAttachment.h"

#include "CFDF.h"
#include "CFDFEncoder.h"
#include "CUIOpenDlg.h"
#include "DataExportAlerts.h"
#include "ErrorsFile.h"
#include "ExportCabinets.h"
#include "FDFOpenState.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "SafeFileName.h"

#include "HxCrypt/CMS/CMSSignedData.h"

#include <TarvSendMailHFT.h>
#include <TarvUiAlert.h>

#include <vector>

namespace dataexport {

void ShowOK(const CHxText& message) {
    ShowFDFAlert(message, 1);
}

bool AskYesNo(const CHxText& message) {
    return ShowFDFAlert(message, 3) == 1;
}

} // namespace dataexport

using namespace dataexport;
using exportcab::Sub;

namespace {

constexpr size_t kMaxName = 31;           // bytes of a chosen name: base, ".", extension
constexpr uint32_t kFDFType = 0x46444620; // "FDF "

} // namespace

int32_t CDataExport::ChooseFile(CHxPathName& path, const CHxText& defaultName) {
    CUIOpenDlg dialog(CUIOpenDlg::kSave, 3, 3);
    dialog.flags = 4;
    CHxPathName start;
    if (r_.prefs) GetPathPref(*r_.prefs, "RizOre:ExportPath", start);
    CHxText proposed(defaultName);
    proposed.Append(".fdf");
    dialog.SetStartingPath(start, proposed.Text());
    dialog.SetTitle(Id("IDS_EXPORT_CERT_TITLE"));

    bool bundle = false, certificate = false;
    if (r_.requestKind == 0 && (r_.dataKind == 1 || r_.dataKind == 2)) {
        bundle = r_.dataKind == 1 || CountExportContacts(r_) == 1;
        certificate = CountExportCertificates(r_) == 1;
    }
    std::vector<int32_t> offered{kFDF};
    dialog.AddFilter(Id("IDS_FileType_FDFCertExchange"), "fdf", kFDFType, 0);
    if (bundle) {
        dialog.AddFilter(Id("IDS_FileType_PKCS7"), "p7c", 0, 0);
        offered.push_back(kBundle);
    }
    if (certificate) {
        dialog.AddFilter(Id("IDS_FileType_Certificate"), "cer", 0, 0);
        offered.push_back(kCertificate);
    }
    if (!dialog.Run()) return kCancelled;
    CHxPathName chosen = dialog.GetPath(0);
    std::string base, extension;
    chosen.SplitName(base, extension);
    if (base.empty() && extension.empty()) Fail("IDS_ErrParameter", __LINE__);

    int32_t type = kFDF;
    if (extension == "p7c" && bundle)
        type = kBundle;
    else if (extension == "cer" && certificate)
        type = kCertificate;
    else if (extension != "fdf" && dialog.chosenFilter >= 0 &&
             static_cast<size_t>(dialog.chosenFilter) < offered.size())
        type = offered[static_cast<size_t>(dialog.chosenFilter)];
    const std::string want = type == kBundle ? "p7c" : type == kCertificate ? "cer" : "fdf";
    bool changed = extension != want;
    if (want.size() + 1 + base.size() > kMaxName) {
        if (want.size() >= 6) throw HxUtil::CErr(kSource, __LINE__);
        base = CutUtf8(base, kMaxName - 1 - want.size());
        changed = true;
    }
    CHxPathName folder = chosen.GetParent();
    path = folder;
    path.AppendName(base.c_str(), want.c_str());
    if (changed && path.IsFile()) {
        CHxText question(Id("IDS_FILE_EXISTS_CONFIRM"));
        std::string name = base + "." + want;
        question.ReplaceToken("%sFILENAME%", CHxText(name.c_str(), TextEncoding::Viewer8Bit));
        if (!AskYesNo(question)) return kCancelled;
    }
    if (r_.prefs) {
        r_.prefs->PutPathName("RizOre:ExportPath", folder);
        r_.prefs->Commit(true);
        r_.exportPathChanged = 1;
    }
    return type;
}

bool CDataExport::GetFirstCertificate(HxUtil::CMemBlob& out) const {
    CHxCab data = CHxCab::Borrow(r_.data);
    if (data.IsEmpty() || data.GetType("Contacts") != kTarvCabCab) return false;
    CHxCab contacts = CHxCab::Borrow(Sub(data, "Contacts"));
    for (int32_t i = 0; contacts.GetType(i) == kTarvCabCab; ++i) {
        CHxCab contact = CHxCab::Borrow(Sub(contacts, i));
        if (contact.HasKey("CMS")) {
            HxCrypt::CMSSignedData sd =
                HxCrypt::CMSSignedData::fromContentInfo(contact.GetBinary("CMS"));
            auto first = sd.getCertificatesBegin();
            if (!(first == sd.getCertificatesEnd())) {
                out = *first;
                return true;
            }
        } else if (contact.GetType("Certs") == kTarvCabCab) {
            CHxCab certs = CHxCab::Borrow(Sub(contact, "Certs"));
            if (certs.HasKey(0)) {
                out = certs.GetBinary(0);
                return true;
            }
        }
    }
    return false;
}

CDataExport::State CDataExport::ComposeMail() {
    if (!gSendMailHFT.hft) Fail("IDS_ErrNoSendMail", __LINE__);
    if (r_.dataKind == 1 && (!r_.userName.Text() || r_.userName.IsEmpty()))
        GetExportContactName(r_, 0, r_.userName);
    const bool named = r_.userName.Text() && !r_.userName.IsEmpty();
    const char* note = r_.requestKind != 0 ? "IDS_DataEMail_NoteRequest"
                       : r_.dataKind == 1  ? "IDS_DataEMail_NoteContact"
                       : r_.dataKind == 2  ? "IDS_DataEMail_NoteContacts"
                                           : "IDS_DataEMail_NoteDirSettings";
    MailFields f;
    f.to = r_.recipient;
    f.note = CHxText(Id(note));
    f.subject = CHxText(Id(named ? "IDS_ExportSubjectWithName" : "IDS_ExportSubject"));
    if (named) f.subject.ReplaceToken("%sUSERNAME%", r_.userName);
    CHxText message(Id(named ? "IDS_ExportBodyWithName" : "IDS_ExportBody"));
    if (named) message.ReplaceToken("%sUSERNAME%", r_.userName);
    auto add = [&](const char* id) { message.Append(CHxText(Id(id)).Text()); };
    if (r_.requestKind != 0) {
        add("IDS_ExportBodyRequest1");
        add("IDS_ExportBodyRequest2");
    }
    if (r_.dataKind == 1) {
        CHxText contains(Id("IDS_ExportBodyContainsMyContact"));
        contains.ReplaceToken("%sUSERNAME%", named ? r_.userName : CHxText(Id("IDS_TheSender")));
        message.Append(contains.Text());
    } else if (r_.dataKind == 2) {
        add("IDS_ExportBodyContainsContacts");
    } else if (r_.dataKind == 3) {
        add("IDS_ExportBodyContainsDirSettings");
    }
    add("IDS_ExportBodyOpen");
    CHxCab data = CHxCab::Borrow(r_.data);
    bool six = r_.dataKind == 3 || (!data.IsEmpty() && CFDF::CheckContactsCertificates(data) == 6);
    add(six ? "IDS_ExportBodyRequire6" : "IDS_ExportBodyRequire5");
    add("IDS_ExportBodyRequireTM");
    f.message = message;

    IExportDialogs* dialogs = ExportDialogs();
    if (!dialogs || !dialogs->Mail(f)) return State::Cancelled;
    mail_ = CHxCab();
    mail_.PutText("to", f.to.Text());
    mail_.PutText("subject", f.subject.Text());
    mail_.PutText("message", f.message.Text());
    if (r_.interactive == 0) mail_.PutBool("silent", true);
    return State::SendMail;
}

void CDataExport::SendMail() {
    // The attachment is made where nobody else can have put a file or a link first: a new
    // folder of its own under the host's temporary folder, and a file created there exclusively.
    TempAttachment made;
    const std::string name = MakeSafeFileName(ToUtf8(defaultName_)) + ".fdf";
    if (!made.Make("qvkline-export-", name)) {
        CHxPathName temp;
        temp.SetToTempPath();
        throw file_error(temp, Id("IDS_ErrFile"), kSource, __LINE__);
    }
    const std::string file = made.File();
    CHxPathName attachment(file.c_str(), true);
    WriteFDF(attachment);
    made.Keep();
    mail_.PutString("attachment", file.c_str());
    try {
        HX_HOST_CALL(kSource, HostEntry<TarvSendMail::SendMailProc>(
                                  gSendMailHFT, TarvSendMail::kSendMail)(mail_.Cab()));
    } catch (const asraise_error&) {
        CHxText error(mail_.GetTextRef("error"));
        if (!error.Text() || error.IsEmpty()) throw;
        ThrowSigGeneral(ErrorDocument::FromPDDoc(nullptr), "IDS_ErrSendMail", error,
                        "RizOre:CDataExport", __LINE__);
    }
}
