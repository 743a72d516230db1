// CertExportRequest: one export of certificates or contact data, filled by the caller and read by
// the export code.  It lives on the caller's stack for one export.
#pragma once
#include "CHxCab.h"
#include "CHxText.h"

#include <TarvSecurityHandler.h>

#include <cstdint>
#include <string>

class CPrefsCab;

struct CertExportRequest {
    CertExportRequest() = default;
    CertExportRequest(const CertExportRequest&) = delete;
    CertExportRequest& operator=(const CertExportRequest&) = delete;

    // 0 the request alone, 1 the user's own contact, 2 trusted contacts, 3 directory settings
    uint32_t dataKind = 0;
    // The caller's cabinet: "Contacts" ("0", "1", ... each with "Certs" and/or "CMS"),
    // "DirSettings", the user's "cn" and "EMail"; never destroyed here.
    TarvCab data = nullptr;
    // 0 undecided; 1 a file of any offered type, 2 a "p7c" file, 3 a "cer" file, 4 an "fdf"
    // file, 5 e-mail, 6 a web address
    uint32_t destination = 0;
    uint32_t sign = 0;        // sign the FDF
    uint32_t requestKind = 0; // 1 a request for the recipient's contact, 3 directory settings
    uint32_t requestConfirmed = 0;
    std::string identifier; // "qvkline:certExport:<date>:<hex of four random bytes>"
    CHxText userName;
    CHxText email;
    CHxText contactInfo;
    TarvSecurityHandlerRec* handler = nullptr; // chosen for signing or the contact's export
    void* handlerEngine = nullptr;
    CPrefsCab* prefs = nullptr; // the signature layer's preferences; not owned
    uint32_t exportPathChanged = 0;
    CHxText recipient;        // the e-mail address, or the web address of destination 6
    uint32_t interactive = 1; // 0 sends mail silently
    // The two words a caller of the exported table hands the export as its target.
    uintptr_t callerWord1 = 0;
    uintptr_t callerWord2 = 0;

    // The name of the default file name's string.
    const char* DefaultFileNameString() const {
        if (requestKind == 1) return "IDS_ExportCertRequestFileName";
        if (dataKind == 1) return "IDS_ExportCertFileName";
        if (dataKind == 3) return "IDS_ExportDirFileName";
        return "IDS_ExportDataFileName";
    }
};
