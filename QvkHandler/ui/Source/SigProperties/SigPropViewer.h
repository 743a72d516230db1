// How the signature properties dialogs open the certificate viewer: on a certificate, at a
// page (1 the summary, 0x20 the legal notice) with an option value (96 a signature, 98 a
// certification).  Each opening is recorded with its page and option.
#pragma once
#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <string>
#include <vector>

struct SigPropViewerCall {
    std::string subject; // the certificate's subject, distinguished name in UTF-8
    int32_t page;
    int32_t option;
};

// Opens the viewer on the DER certificate; an empty one opens nothing.
void SigPropShowCertificate(const HxUtil::CMemBlob& der, int32_t page, int32_t option);
const std::vector<SigPropViewerCall>& SigPropViewerCalls();
void ForgetSigPropViewerCalls();
