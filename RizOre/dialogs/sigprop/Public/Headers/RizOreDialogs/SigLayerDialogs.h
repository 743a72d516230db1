// The signature layer's own dialogs behind its dialog hooks (IDSSigDialogs): the validation
// alert, the single-page properties dialog and the certificate viewer.  Until the viewer is
// part of the plug-in, each opening is recorded with its signer certificate.
#pragma once
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <string>
#include <vector>

void InstallSigLayerDialogs();

// Opens the certificate viewer on a DER certificate at a page (1 the summary).
void SigLayerShowCertificate(const HxUtil::CMemBlob& certificate, int32_t index, uint32_t page);

struct SigLayerCertificateShown {
    std::string der;
    int32_t index;
    uint32_t page;
};
const std::vector<SigLayerCertificateShown>& SigLayerCertificatesShown();
void ForgetSigLayerCertificatesShown();
