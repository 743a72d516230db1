// What the General tab's export needs of the FDF export wizard, until the wizard is part of
// the plug-in: its client and its entry point, which records each client it is run with and
// may be answered by a wizard put in place.
#pragma once
#include <HxCrypt/CMSSignedData.h>
#include <HxUtil/Cab.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/VirtualDestructor.h>

#include <QvkHandler/UIContext.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// FDF export modes: 2 certificate bundle, 3 certificate file, 4 FDF, 5 mail.
class IFDFExportWizardClient : public HxUtil::VirtualDestructor {
public:
    virtual std::string GetWizardTitle() = 0;
    virtual bool CanSign() = 0;
    virtual std::string GetDataTypeNote() = 0;
    virtual std::string GetContentsText() = 0;
    virtual std::string GetFileBaseName() = 0;
    virtual std::string GetSignReason() = 0;
    virtual std::string GetMessageParagraph() = 0;
    virtual uint32_t GetRequiredVersion() = 0;
    // Empty: the wizard's default identifier.
    virtual std::string GetPacketID() = 0;
    virtual bool SupportsMode(int32_t mode) = 0;
    // The certificate entries of the FDF data set.
    virtual void AddToFDF(HxUtil::CCab& fdfData) = 0;
    virtual void AddCertificates(HxCrypt::CMSSignedData& signedData) = 0;
    virtual void GetCertificateData(HxUtil::CMemBlob& buffer) = 0;
};

using FDFExportWizardProc = std::function<void(const CUIContext&, IFDFExportWizardClient&)>;
void RunFDFExportWizard(const CUIContext& parent, IFDFExportWizardClient& client);
// Puts a wizard in place (empty: none); every run is counted either way.
void SetFDFExportWizard(FDFExportWizardProc wizard);
int FDFExportWizardRuns();

// The General tab's client for one certificate (DER); noSigning forbids signing the data set.
std::unique_ptr<IFDFExportWizardClient> NewCertExportClient(const HxUtil::CMemBlob& der,
                                                            bool noSigning);
