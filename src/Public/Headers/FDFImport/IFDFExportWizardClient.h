// What an exporter tells the FDF export wizard: what can be exported and in which forms, the
// wizard's wording, and the exported data itself.  The exporter owns the client; every text it
// answers is a new host text the wizard takes over.  An operation a client cannot serve throws
// HxUtil::CErr.
#pragma once
#include "CFDFEncoder.h"
#include "CHxCab.h"
#include "CHxText.h"

#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/VirtualDestructor.h>

#include <cstdint>

// The form and delivery of an export.
enum FDFExportMode : int32_t {
    kFDFExportBundle = 2,      // certificates as a PKCS#7 bundle file ("p7c")
    kFDFExportCertificate = 3, // one certificate's DER bytes ("cer")
    kFDFExportFile = 4,        // an FDF file ("fdf")
    kFDFExportMail = 5,        // an FDF sent as a mail attachment
};

class IFDFExportWizardClient : public HxUtil::VirtualDestructor {
public:
    virtual CHxText GetWizardTitle() = 0;
    // False: the data is never signed and the Sign page never shows.
    virtual bool CanSign() = 0;
    // Whether the export carries a request for the recipient's data, the request's operation
    // (used by no page) and its data.
    virtual bool HasRequest() = 0;
    virtual void RequestOperation() = 0;
    virtual CHxCab GetRequestData() = 0;
    // The Options page's note naming the kind of data.
    virtual CHxText GetDataTypeNote() = 0;
    // What is exported, for the Finish page.
    virtual CHxText GetContentsText() = 0;
    // The base of proposed file names.
    virtual CHxText GetFileBaseName() = 0;
    virtual CHxText GetSignReason() = 0;
    // The mail message's paragraph naming the contents.
    virtual CHxText GetMessageParagraph() = 0;
    // The lowest major host version that imports the data.
    virtual uint32_t GetRequiredVersion() = 0;
    // Empty: the default certificate-export identifier.
    virtual CHxText GetPacketID() = 0;
    virtual bool SupportsMode(int32_t mode) = 0;
    virtual void AddToFDF(CFDFEncoder& fdfData) = 0;
    // Only in the modes the client supports.
    virtual void AddCertificates(HxCrypt::CMSSignedData& signedData) = 0;
    virtual void GetCertificateData(HxUtil::CMemBlob& buffer) = 0;
};
