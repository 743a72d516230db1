// CDataExport: one export of the user's own contact, of contacts or of directory settings,
// optionally with a request for the recipient's contact, delivered into a file ("fdf", a
// certificate bundle "p7c" or a single certificate "cer"), as an FDF attached to a mail, or
// posted to a web address.  Run is a small state machine over the export steps.
#pragma once
#include "RizOre/Export/CertExportRequest.h"

#include "CHxPathName.h"
#include "CHxText.h"
#include "HxUtil/MemBlob.h"

#include <cstdint>
#include <memory>
#include <string>

class CFDFEncoder;

// The web reply's post of the export's data (url, packet identifier, data cabinet, lent for
// the call): true when it was handed to the post, false when the address was refused (the post
// told the user).  Until a post is set, a web reply fails as not available here.
using DataExportWebPost = bool (*)(const CHxText& url, const std::string& packetID, TarvCab data);
// The post in use; until one is set every web reply answers "not available".
DataExportWebPost SetDataExportWebPost(DataExportWebPost post);
// The web reply through the direct URL post, which tells the user the outcome itself: the post
// the bundle sets.  A server that refuses the data still counts as handed over.
bool PostExportedDataToWeb(const CHxText& url, const std::string& packetID, TarvCab data);

class CDataExport {
public:
    enum FileType : int32_t { kCancelled = 0, kFDF = 1, kBundle = 2, kCertificate = 3 };

    explicit CDataExport(CertExportRequest& request);
    ~CDataExport();
    CDataExport(const CDataExport&) = delete;
    CDataExport& operator=(const CDataExport&) = delete;

    // 1 when the data was delivered (or handed to the web post), 0 when the user cancelled or
    // the web post refused the address.
    int32_t Run();
    // The file to write, by the host's save dialog: the type chosen, or kCancelled.
    int32_t ChooseFile(CHxPathName& path, const CHxText& defaultName);
    // The first certificate of the contacts ("CMS" bundle first, else "Certs" "0").
    bool GetFirstCertificate(HxUtil::CMemBlob& out) const;

private:
    enum class State {
        RequestOptions,
        ExportOptions,
        Sign,
        ChooseFile,
        WriteFDF,
        WriteBundle,
        WriteCertificate,
        ComposeMail,
        SendMail,
        WebReply,
        Done,
        Cancelled
    };
    State Sign();
    State AfterSign() const;
    State Choose();
    State ComposeMail();
    void SendMail();
    bool WebReply();
    void WriteFDF(const CHxPathName& path);
    void ShowDone() const;

    CertExportRequest& r_;
    CHxText defaultName_;
    CHxPathName path_;
    CHxCab mail_;                      // "to", "subject", "message", "silent", "attachment"
    std::unique_ptr<CFDFEncoder> fdf_; // the FDF being built, from the signing on
};

// Builds and delivers the export the request asks for (the user's own contact, contacts or
// directory settings): 1 when delivered, 0 when cancelled or refused.
int32_t GetOwnContactInfo(CertExportRequest& request);
