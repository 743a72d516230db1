// The address book's export client: at construction it collects what the chosen entries export
// as the FDF data set of contacts the contact import reads back ("cn", "EMail", "ContactInfo",
// "Group", "Contact", and "Certs", "Trust", "Policy" under "0", "1", ...), then answers the
// export wizard.  Groups export their members (each contact once), a certificate is exported
// with the chain the book trusts (only the first carries its trust), and a contact's
// encryption certificate (else the one that expires last) comes first.
#pragma once
#include "IFDFExportWizardClient.h"

#include <RizOre/AddressBook/CQvkAddressBook.h>

#include "CHxCab.h"
#include "CHxText.h"

#include <cstdint>
#include <map>
#include <vector>

using ExportedEntries = std::map<int32_t, int32_t>;

class myFDFExportWizardClient : public IFDFExportWizardClient {
public:
    // entryIDs in selection order; a missing entry, or one of another type than certificate,
    // contact or group, throws IDS_ErrInternal.
    myFDFExportWizardClient(CQvkAddressBook& book, const std::vector<int32_t>& entryIDs);
    ~myFDFExportWizardClient() override;

    bool HasData() const { return hasData_; }
    const CHxCab& Data() const { return data_; }
    int32_t CertificateCount() const { return certificateCount_; }

    CHxText GetWizardTitle() override;
    bool CanSign() override { return true; }
    bool HasRequest() override { return false; }
    void RequestOperation() override;
    CHxCab GetRequestData() override;
    CHxText GetDataTypeNote() override;
    CHxText GetContentsText() override { return summary_; }
    CHxText GetFileBaseName() override;
    CHxText GetSignReason() override;
    CHxText GetMessageParagraph() override;
    uint32_t GetRequiredVersion() override { return requiredVersion_; }
    CHxText GetPacketID() override { return CHxText(); }
    bool SupportsMode(int32_t mode) override;
    void AddToFDF(CFDFEncoder& fdfData) override;
    void AddCertificates(HxCrypt::CMSSignedData& signedData) override;
    void GetCertificateData(HxUtil::CMemBlob& buffer) override;

private:
    CQvkAddressBook& book_;
    CHxCab data_;
    int32_t certificateCount_ = 0;
    bool hasData_ = false;
    CHxText summary_;
    ExportedEntries exported_;
    uint32_t requiredVersion_ = 5;
};

// One item appended to data under its next key; nothing for an entry already exported (or a
// missing one).  summary, when given, gets the entry's line.
void ExportContact(int32_t contactID, CHxCab& data, CQvkAddressBook* book,
                   ExportedEntries& exported, const CHxText& groupName, CHxText* summary);
void ExportCertificate(int32_t certificateID, CHxCab& data, CQvkAddressBook* book,
                       ExportedEntries& exported, CHxText* summary);
// One certificate, or the chain the book trusts, into the numbered cabinets.
void ExportCertificateChain(int32_t certificateID, CHxCab& certs, CHxCab& trust, CHxCab& policy,
                            CQvkAddressBook* book, ExportedEntries& exported, CHxText* summary);
