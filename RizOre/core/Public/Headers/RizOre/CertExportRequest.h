// CertExportRequest: one export of certificates or contact data, filled by the caller and read by
// the export code.  It lives on the caller's stack for one export.
#pragma once
#include "CHxCab.h"
#include "CHxText.h"

#include <cstdint>
#include <string>

class CRizOreGlobal;

struct CertExportRequest {
    CertExportRequest() = default;
    CertExportRequest(const CertExportRequest&) = delete;
    CertExportRequest& operator=(const CertExportRequest&) = delete;

    uint32_t dataKind = 0;      // 1 certificates, 3 directory settings, others contact data
    TarvCab contacts = nullptr; // the caller's cabinet of contact data, never destroyed here
    uint32_t further1 = 0;
    uint32_t format = 0; // 5 by e-mail (4 without the mail table), 6 through the web link
    uint32_t further2 = 0;
    uint32_t requestKind = 0; // 1 a certificate request
    uint32_t requestFlag = 0;
    std::string identifier; // "qvkline:certExport:<date>:<hex of four random bytes>"
    CHxText userName;
    CHxText email;
    CHxText contactInfo;
    uint32_t callerWord1 = 0;
    uint32_t callerWord2 = 0;
    CRizOreGlobal* global = nullptr; // not owned
    uint32_t preferencesChanged = 0;
    CHxText furtherText;
    uint32_t interactive = 1; // 0 sends mail silently

    // The name of the default file name's string.
    const char* DefaultFileNameString() const {
        if (requestKind == 1) return "IDS_ExportCertRequestFileName";
        if (dataKind == 1) return "IDS_ExportCertFileName";
        if (dataKind == 3) return "IDS_ExportDirFileName";
        return "IDS_ExportDataFileName";
    }
};
