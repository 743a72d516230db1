// The export's state machine: options, signing, then the file, the mail or the web reply.
#include "RizOre/Export/CDataExport.h"
#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/Export/ExportSteps.h"
#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/Post/URLPost.h"

#include "CFDFEncoder.h"
#include "CHxFile.h"
#include "CUtil.h"
#include "DataExportAlerts.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "ErrorsFile.h"
#include "ExportCabinets.h"
#include "HostAccess.h"

#include <memory>

namespace {

using namespace dataexport;

bool NoWebPost(const CHxText&, const std::string&, TarvCab) {
    return false;
}
DataExportWebPost gWebPost = &NoWebPost;

CHxText TextOf(const CHxCab& cab, const char* key) {
    if (cab.IsEmpty() || !cab.HasKey(key)) return CHxText(static_cast<TarvText>(nullptr));
    return CHxText(cab.GetTextRef(key));
}

bool Empty(const CHxText& t) {
    return !t.Text() || t.IsEmpty();
}

// The base of the default file name: the string's text without an extension it may carry.
CHxText BaseName(const char* id) {
    std::string base = ToUtf8(CHxText(Id(id)));
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".fdf") == 0)
        base.resize(base.size() - 4);
    return CHxText(base.c_str(), TextEncoding::Viewer8Bit);
}

void WriteWhole(const CHxPathName& path, const HxUtil::CMemBlob& bytes) {
    if (!path.IsOnDiskFileSystem()) throw file_error(path, Id("IDS_ErrFile"), kSource, __LINE__);
    CHxFile file;
    file.WriteAll(path, bytes);
}

} // namespace

CDataExport::CDataExport(CertExportRequest& request) : r_(request) {}
CDataExport::~CDataExport() = default;

DataExportWebPost SetDataExportWebPost(DataExportWebPost post) {
    DataExportWebPost old = gWebPost;
    gWebPost = post ? post : &NoWebPost;
    return old;
}

bool PostExportedDataToWeb(const CHxText& url, const std::string& packetID, TarvCab data) {
    CHxCab cab = CHxCab::Borrow(data);
    return PostFDFRequest(url, packetID, cab);
}

int32_t GetOwnContactInfo(CertExportRequest& request) {
    CDataExport exporter(request);
    return exporter.Run();
}

int32_t CDataExport::Run() {
    CheckExportData(r_);
    if (!r_.prefs) r_.prefs = GetRizOreGlobal();
    if (r_.destination == 5 && !gSendMailHFT.hft) r_.destination = 4;
    if (r_.destination == 6 && !gWebLinkHFT.hft) Fail("IDS_ErrNoWebLink", __LINE__);
    {
        CHxCab data = CHxCab::Borrow(r_.data);
        CHxText email = TextOf(data, "EMail"), name = TextOf(data, "cn");
        r_.email = Empty(email) ? CUtil::GetIdentity(3) : email;
        r_.userName = Empty(name) ? CUtil::GetIdentity(1) : name;
    }
    if (r_.prefs) {
        // The store hands over a text of its own: the wrapper frees it after the copy.
        const CHxText stored = CHxText::Adopt(r_.prefs->GetText("RizOre:ContactInfo"));
        r_.contactInfo = stored;
    }
    if (r_.identifier.empty()) MakeCertExportID(r_);
    defaultName_ = MakeExportFileName(BaseName(r_.DefaultFileNameString()), r_.userName);

    State s;
    if (r_.requestKind == 1)
        s = State::RequestOptions;
    else if (r_.dataKind != 0)
        s = State::ExportOptions;
    else
        Fail("IDS_ErrParameter", __LINE__);
    for (;;) {
        switch (s) {
        case State::RequestOptions:
            s = RunRequestInfoStep(r_) ? State::Sign : State::Cancelled;
            break;
        case State::ExportOptions:
            s = RunExportOptionsStep(r_) ? State::Sign : State::Cancelled;
            break;
        case State::Sign:
            s = Sign();
            break;
        case State::ChooseFile:
            s = Choose();
            break;
        case State::WriteFDF:
            WriteFDF(path_);
            s = State::Done;
            break;
        case State::WriteBundle: {
            bool one = r_.dataKind == 1 || (r_.dataKind == 2 && CountExportContacts(r_) == 1);
            if (r_.destination != 2 || !one) throw HxUtil::CErr("CCertExport", __LINE__);
            HxUtil::CMemBlob bundle;
            GetExportContactCertBundle(r_, 0, bundle);
            WriteWhole(path_, bundle);
            s = State::Done;
            break;
        }
        case State::WriteCertificate: {
            if (r_.destination != 3 || CountExportCertificates(r_) != 1)
                throw HxUtil::CErr("CCertExport", __LINE__);
            HxUtil::CMemBlob der;
            if (!GetFirstCertificate(der)) throw HxUtil::CErr("CCertExport", __LINE__);
            WriteWhole(path_, der);
            s = State::Done;
            break;
        }
        case State::ComposeMail:
            s = ComposeMail();
            break;
        case State::SendMail:
            SendMail();
            return 1;
        case State::WebReply:
            return WebReply() ? 1 : 0;
        case State::Done:
            if (r_.destination >= 1 && r_.destination <= 4) ShowDone();
            return 1;
        case State::Cancelled:
            return 0;
        }
    }
}

CDataExport::State CDataExport::Sign() {
    int32_t chosen = 0;
    try {
        chosen = ChooseExportHandler(r_);
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
        chosen = 0;
    }
    if (chosen != 0) {
        if (!r_.sign) return AfterSign();
        fdf_ = std::make_unique<CFDFEncoder>();
        CHxText cause(static_cast<TarvText>(nullptr));
        try {
            SignExportFDF(r_, *fdf_);
        } catch (...) {
            r_.sign = 0;
            try {
                ThrowGeneralErrorWithCause(Id("IDS_ErrContextSigSign"), __LINE__, kSource);
            } catch (const general_error& wrapped) {
                cause = SigErrorText(wrapped);
            }
        }
        if (r_.sign) return AfterSign();
        CHxText question(Empty(cause) ? CHxText(Id("IDS_DataExportSign_UserCancel")) : cause);
        question.Append("\r");
        question.Append(CHxText(Id("IDS_DataExportSign_Continue")).Text());
        return AskYesNo(question) ? AfterSign() : State::Cancelled;
    }
    if (r_.dataKind == 1 && !HasContactCertificates(r_)) {
        ShowOK(CHxText(Id("IDS_DataExportCert_NoCertError")));
        return State::Cancelled;
    }
    CHxText question(Id(r_.sign ? "IDS_DataExportSign_NoHandler" : "IDS_DataExportCert_NoCert"));
    if (r_.sign) {
        question.Append("\r");
        question.Append(CHxText(Id("IDS_DataExportSign_Continue")).Text());
    }
    if (!AskYesNo(question)) return State::Cancelled;
    r_.sign = 0;
    r_.dataKind = 0;
    return AfterSign();
}

CDataExport::State CDataExport::AfterSign() const {
    if (r_.destination >= 1 && r_.destination <= 4) return State::ChooseFile;
    if (r_.destination == 5) return State::ComposeMail;
    if (r_.destination == 6) return State::WebReply;
    Fail("IDS_ErrInternal", __LINE__);
}

CDataExport::State CDataExport::Choose() {
    int32_t type = ChooseFile(path_, defaultName_);
    const uint32_t d = r_.destination;
    if (type == kCancelled) return State::Cancelled;
    if (type == kFDF && (d == 1 || d == 4)) {
        r_.destination = 4;
        return State::WriteFDF;
    }
    if (type == kBundle && (d == 1 || d == 2)) {
        r_.destination = 2;
        return State::WriteBundle;
    }
    if (type == kCertificate && (d == 1 || d == 3)) {
        r_.destination = 3;
        return State::WriteCertificate;
    }
    Fail("IDS_ErrFeatureNotSupported", __LINE__);
}

void CDataExport::WriteFDF(const CHxPathName& path) {
    if (!fdf_) fdf_ = std::make_unique<CFDFEncoder>();
    EncodeExportFDF(r_, *fdf_, path);
    fdf_.reset();
}

bool CDataExport::WebReply() {
    if (r_.dataKind != 1) throw HxUtil::CErr("CCertExport", __LINE__);
    if (gWebPost == &NoWebPost) Fail("IDS_ErrFeatureNotSupported", __LINE__);
    return gWebPost(r_.recipient, r_.identifier, r_.data);
}

void CDataExport::ShowDone() const {
    const char* type = r_.requestKind == 1 ? "IDS_ExportDataType_RequestContact"
                       : r_.requestKind == 2 || r_.requestKind == 3
                           ? "IDS_ExportDataType_RequestOther"
                       : r_.dataKind == 1 ? "IDS_ExportDataType_MyContact"
                       : r_.dataKind == 2 ? "IDS_ExportDataType_Contacts"
                       : r_.dataKind == 3 ? "IDS_ExportDataType_Directory"
                                          : "IDS_UNKNOWN";
    CHxText message(Id("IDS_ExportToFileDone"));
    message.ReplaceToken("%sDATATYPE%", CHxText(Id(type)));
    std::string name = path_.GetName();
    message.ReplaceToken("%sFILENAME%", CHxText(name.c_str(), TextEncoding::Viewer8Bit));
    ShowOK(message);
}
