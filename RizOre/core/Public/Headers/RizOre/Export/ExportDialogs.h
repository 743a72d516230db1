// The dialogs an export shows: the certificate-request dialog, the export options and the mail
// dialog.  Each is run on its fields and answers true when the user confirmed, the fields then
// holding what the user chose.  Until dialogs are installed every one counts as cancelled.
#pragma once
#include "CHxText.h"

#include <string>

// The certificate-request dialog ("Dialog:certRequest").
struct RequestInfoFields {
    CHxText name, email, contactInfo;
    bool includeCertificate = true;
    bool saveToFile = false;
};

// The export options: two notes (string names, null for none), whether signing is offered, and
// the sign and save-to-file choices.
struct ExportOptionsFields {
    const char* note1 = nullptr;
    const char* note2 = nullptr;
    bool offerSign = true;
    bool sign = false;
    bool saveToFile = true;
};

// The mail to send, as the user may edit it.
struct MailFields {
    CHxText to, note, subject, message;
};

class IExportDialogs {
public:
    virtual ~IExportDialogs() = default;
    virtual bool RequestInfo(RequestInfoFields& fields) = 0;
    virtual bool ExportOptions(ExportOptionsFields& fields) = 0;
    virtual bool Mail(MailFields& fields) = 0;
};

// The dialogs in use, or null; setting answers the earlier ones.
IExportDialogs* ExportDialogs();
IExportDialogs* SetExportDialogs(IExportDialogs* dialogs);
