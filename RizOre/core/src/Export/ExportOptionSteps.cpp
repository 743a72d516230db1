// The export's option dialogs and the choices they remember.
#include "RizOre/Export/ExportDialogs.h"
#include "RizOre/Export/ExportSteps.h"

#include "CPrefsCab.h"
#include "Errors.h"
#include "HostAccess.h"
#include "StringTable.h"

namespace {

const char* const kSource = "ExportSteps";
IExportDialogs* gDialogs = nullptr;

bool PrefBool(const CertExportRequest& r, const char* key, bool def) {
    return r.prefs ? r.prefs->GetBool(key, def) : def;
}

void PutPrefBool(CertExportRequest& r, const char* key, bool value) {
    if (r.prefs) r.prefs->PutBool(key, value);
}

bool HasMail() {
    return gSendMailHFT.hft != nullptr;
}

} // namespace

IExportDialogs* ExportDialogs() {
    return gDialogs;
}

IExportDialogs* SetExportDialogs(IExportDialogs* dialogs) {
    IExportDialogs* old = gDialogs;
    gDialogs = dialogs;
    return old;
}

bool RunRequestInfoStep(CertExportRequest& r) {
    RequestInfoFields f;
    f.name = r.userName;
    f.email = r.email;
    f.contactInfo = r.contactInfo;
    f.includeCertificate = !PrefBool(r, "RizOre:FDFRequestExcludeCert", false);
    if (r.destination == 5)
        f.saveToFile = false;
    else if (r.destination == 1 || r.destination == 4)
        f.saveToFile = true;
    else
        f.saveToFile = PrefBool(r, "RizOre:FDFRequestSave", false);
    if (!gDialogs || !gDialogs->RequestInfo(f)) return false;
    PutPrefBool(r, "RizOre:FDFRequestExcludeCert", !f.includeCertificate);
    r.dataKind = f.includeCertificate ? 1 : 0;
    r.requestConfirmed = 1;
    PutPrefBool(r, "RizOre:FDFRequestSave", f.saveToFile);
    r.destination = f.saveToFile ? 1 : 5;
    r.email = f.email;
    r.userName = f.name;
    r.contactInfo = f.contactInfo;
    if (r.prefs) {
        r.prefs->PutText("RizOre:ContactInfo", f.contactInfo.Text());
        r.prefs->Commit(true);
    }
    return true;
}

bool RunExportOptionsStep(CertExportRequest& r) {
    if (r.dataKind == 1 && r.destination != 0) return true;
    if (r.dataKind == 1 && !HasMail()) {
        if (r.destination < 2 || r.destination > 4) r.destination = 1;
        return true;
    }
    ExportOptionsFields f;
    if (r.destination == 5)
        f.saveToFile = false;
    else if (r.destination >= 1 && r.destination <= 4)
        f.saveToFile = true;
    else
        f.saveToFile = PrefBool(r, "RizOre:FDFExportSave", true) && r.prefs;
    f.sign = PrefBool(r, "RizOre:FDFExportSign", false);
    if (r.dataKind == 1) {
        f.note1 = "IDS_FDFExportOption_NoteMyContact";
        f.note2 = "IDS_FDFExportOption_Note2MyContact";
        f.offerSign = false;
    } else {
        f.note1 = r.dataKind == 2 ? "IDS_FDFExportOption_NoteContacts"
                                  : "IDS_FDFExportOption_NoteDirSettings";
    }
    if (!gDialogs || !gDialogs->ExportOptions(f)) return false;
    const bool sign = f.offerSign && f.sign;
    if (r.prefs) {
        r.prefs->PutBool("RizOre:FDFExportSign", sign);
        r.prefs->PutBool("RizOre:FDFExportSave", f.saveToFile);
        r.prefs->Commit(true);
    }
    if (f.saveToFile) {
        if (r.destination < 2 || r.destination > 4) r.destination = 1;
    } else {
        r.destination = 5;
    }
    r.sign = sign ? 1 : 0;
    if (r.destination == 5 && !HasMail())
        throw general_error(static_cast<uint32_t>(StringTableNumber("IDS_ErrNoSendMail")), kSource,
                            __LINE__);
    return true;
}
