// The dialogs of an opened FDF: CRtkFDFOpenExport answers its request for the user's data and
// imports its one contact; CRtkFDFOpenImport lists the contacts (or directory settings) it
// carries and imports them, under CRtkFDFOpenSign, which shows who sent the file and whether
// its signature holds.  CRtkFDFExportOptions asks how exported data is delivered.
#pragma once
#include "CFDF.h"
#include "CHxText.h"
#include "NukEventHandlers.h"
#include "NukIconItem.h"
#include "RtkDialog.h"
#include "RtkItem.h"

#include <TarvSecurityHandler.h>

#include <cstdint>

// The sender's name as a one-line display text (in place): white space trimmed, runs of it
// joined to one space, the text cut at the first line break, a final period removed; a text
// of white space only becomes empty.
void NormalizeFDFDisplayText(CHxText& text);

class CRtkFDFExportOptions : public CTarvRtkDialogMem {
public:
    CRtkFDFExportOptions();
    void CreateItems() override;
    bool Validate() override { return true; }
    void Commit() override;
    void DestroyItems() override {}

    CHxText typeText, noteText;
    uint32_t signFlag = 1;
    uint32_t saveFlag = 1; // 1 save as a file, 0 send by e-mail
    uint32_t signOptionShown = 1;
};
// "rtkFDFExportOptions" (20218 with the sign option, else 20217); true unless cancelled.
bool RunRtkFDFExportOptionsDialog(CRtkFDFExportOptions& dialog);

class CRtkFDFOpenExport : public CTarvRtkDialogMem {
public:
    static constexpr int32_t kBoth = 20219, kImportOnly = 20221, kRequestOnly = 20222;

    CRtkFDFOpenExport(const CFDF* fdf, TarvSecurityHandlerRec* handler, void* engine,
                      bool requestPending, bool importPending);
    void CreateItems() override;
    bool Validate() override;
    void Commit() override {}
    void DestroyItems() override { handlers_.Clear(); }

    const CFDF* Fdf() const { return fdf_; }
    uint32_t requestAnswered, importDone;
    int32_t resourceID = kBoth;

private:
    void Fill();
    void OnExport();
    void OnImport();
    void SendOwnContact();
    void ExportDirSettings();

    CNukEventHandlers<CRtkFDFOpenExport> handlers_;
    TarvSecurityHandlerRec* handler_;
    void* engine_;
    const CFDF* fdf_;
};
// Chooses the layout, runs "rtkFDFOpenRequest"; true when the request is answered and the
// import done.  HxUtil::CErr without an FDF, or for one with neither request nor import.
bool RunRtkFDFOpenExportDialog(CRtkFDFOpenExport& dialog);

// The class of a signature's state ("ORVQ:sigIconState"): 4 valid, 3 a problem, 2 bad, 1 not
// yet known, 0 any other.  Only class 4 enables the trust box and passes the signer's trust on.
int32_t FDFSignatureClass(int32_t state);

class CRtkFDFOpenSign;

class CRtkFDFOpenSignNotifierItem : public BaseRtkItem {
public:
    CRtkFDFOpenSignNotifierItem(TarvRtkItem item, CRtkFDFOpenSign* owner);
    void Notify(TarvRtkNotifier notifier) override;

private:
    CRtkFDFOpenSign* owner_;
};

class CRtkFDFOpenSign : public CTarvRtkDialogMem {
public:
    CRtkFDFOpenSign(const char* keyName, const CFDF* fdf);
    ~CRtkFDFOpenSign() override;
    void CreateItems() override;
    void Commit() override;
    void DestroyItems() override;

    // The signature's properties, then the status again ("sigB").
    void ShowSignatureProperties();
    const CFDF* Fdf() const { return fdf_; }
    uint32_t TrustFlags() const { return trustFlags_; }
    uint32_t TrustChosen() const { return trustChosen_; }
    // The state of "trCB" now: shown, enabled and ticked.
    bool TrustBoxOn() const;
    // The class of the signature's state (4: valid), 0 unsigned.
    int32_t StatusClass() const { return statusClass_; }

protected:
    void Fill();
    void ShowStatus();

    CRtkFDFOpenSignNotifierItem* notifier_ = nullptr;
    const CFDF* fdf_;
    CHxText senderName_;
    uint32_t trustFlags_ = 0;
    uint32_t trustChosen_ = 0;
    CHxText trustLabel_;
    int32_t statusClass_ = 0;
    CNukIconItem icon_;
};

class CRtkFDFOpenImport : public CRtkFDFOpenSign {
public:
    CRtkFDFOpenImport(const CFDF* fdf, TarvAtom dataType, TarvSecurityHandlerRec* handler,
                      void* engine);
    void CreateItems() override;
    bool Validate() override { return imported != 0; }
    void DestroyItems() override;

    uint32_t imported = 0;

private:
    void FillList();
    void OnImport();
    void OnCancel();
    void ImportContacts();
    void ImportDirSettings();

    CNukEventHandlers<CRtkFDFOpenImport> handlers_;
    TarvSecurityHandlerRec* handler_;
    void* engine_;
    TarvAtom dataType_;
    CNukIconItem warn_;
};
// Runs "rtkFDFOpenImportList" (20220); the imported flag.  HxUtil::CErr without an FDF.
bool RunRtkFDFOpenImportDialog(CRtkFDFOpenImport& dialog);

// The FDF-open flow and the data export use these dialogs from now on.
void InstallFDFOpenDialogs();
