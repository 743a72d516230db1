// The signature layer's own dialogs behind its dialog hooks (IDSSigDialogs): the validation
// alert, the single-page properties dialog and the certificate viewer.  Each opening of the
// viewer is also recorded with its certificate.
#pragma once
#include <HxUtil/MemBlob.h>

#include <TarvCabHFT.h>

#include <cstdint>
#include <string>
#include <vector>

void InstallSigLayerDialogs();

// Opens the certificate viewer on a DER certificate at a page (1 the summary); chain, when
// not null, is a numbered cabinet of the certificates to build its chains from.
void SigLayerShowCertificate(const HxUtil::CMemBlob& certificate, int32_t index, uint32_t page,
                             TarvCab chain = nullptr);
// The viewer the layer opens: the default handler's, installed at start-up (none: a
// certificate is only recorded).
using SigLayerCertificateViewer = void (*)(const HxUtil::CMemBlob& certificate, TarvCab chain,
                                           uint32_t page);
void SetSigLayerCertificateViewer(SigLayerCertificateViewer viewer);

struct SigLayerCertificateShown {
    std::string der;
    int32_t index;
    uint32_t page;
};
const std::vector<SigLayerCertificateShown>& SigLayerCertificatesShown();
void ForgetSigLayerCertificatesShown();
