// The certificate-request dialog (the sender's details of a request for someone's contact) and
// the mail dialog of an export (recipient, subject and body).
#pragma once
#include "CHxText.h"
#include "NukIconItem.h"
#include "RtkDialog.h"

#include <cstdint>

class CRtkRequestInfo : public CTarvRtkDialogMem {
public:
    CRtkRequestInfo();
    void CreateItems() override;
    // The items are read into locals and checked; only commit stores them, so a Cancel after
    // a refused OK leaves the members as the caller set them.
    bool Validate() override;
    void Commit() override;
    void DestroyItems() override {}

    CHxText name, email, contactInfo;
    uint32_t includeCertificate = 0;
    uint32_t saveFlag = 0; // 1 save as a file ("rad2"), 0 send by e-mail ("rad1")

private:
    CHxText pendingName_, pendingEmail_, pendingInfo_;
    uint32_t pendingInclude_ = 0, pendingSave_ = 0;
    CNukIconItem icon_;
};
// "rtkDataRequestPrelim" (20224); true when ended with OK.
bool RunRtkRequestInfoDialog(CRtkRequestInfo& dialog);

class CRtkDataRequest : public CTarvRtkDialogMem {
public:
    CRtkDataRequest();
    void CreateItems() override;
    bool Validate() override { return true; }
    void Commit() override;
    void DestroyItems() override {}

    CHxText recipient, subject, body, notePrefix;

private:
    CNukIconItem icon_;
};
// "rtkDataRequest" (20223); true when ended with OK.
bool RunRtkDataRequestDialog(CRtkDataRequest& dialog);
