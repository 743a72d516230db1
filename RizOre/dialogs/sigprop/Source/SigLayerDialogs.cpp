/*
 * Plugs the properties dialog, the validation alert and the certificate viewer into the signature
 * layer as one IDSSigDialogs object. A signature is wrapped in an ISigPropSource before the
 * properties dialog runs over it. Requests to show a certificate meet in SigLayerShowCertificate,
 * which records the opening and then calls the viewer held in gViewer. InstallSigLayerDialogs
 * hands the object to the layer.
 */
#include "RizOreDialogs/SigLayerDialogs.h"

#include "RizOreDialogs/SigPropSinglePage.h"
#include "RizOreDialogs/ValidateAlert.h"
#include "SigPropSources.h"

#include "RizOre/SigDict/CQelSigData.h"
#include "RizOre/DSS/DSSig.h"

namespace {

SigLayerCertificateViewer gViewer = nullptr;

std::vector<SigLayerCertificateShown>& Shown() {
    static std::vector<SigLayerCertificateShown> shown;
    return shown;
}

class SigLayerDialogs : public IDSSigDialogs {
public:
    int32_t ShowSigProperties(CDSSig& sig) override {
        std::unique_ptr<ISigPropSource> source = MakeFieldSigSource(sig);
        return RunRtkSigPropDialog(*source);
    }
    void ShowDataSigProperties(CQelSigData& sig, int32_t& code) override {
        std::unique_ptr<ISigPropSource> source = MakeDataSigSource(sig);
        ShowSinglePageProperties(*source, code, [](const HxUtil::CMemBlob& signer) {
            SigLayerShowCertificate(signer, -1, 1);
        });
    }
    void ShowCertificate(const HxUtil::CMemBlob& certificate, TarvCab chain, int32_t index,
                         uint32_t page, int32_t, int32_t, int32_t) override {
        SigLayerShowCertificate(certificate, index, page, chain);
    }
    int32_t ShowValidateAlert(CDSSig& sig) override {
        int32_t choice = 0;
        ::ShowValidateAlert(sig.GetHandler(false), sig.HandlerData(), sig, &choice);
        return choice;
    }
};

} // namespace

void SigLayerShowCertificate(const HxUtil::CMemBlob& certificate, int32_t index, uint32_t page,
                             TarvCab chain) {
    // Recorded before the viewer check, so an empty certificate or a missing viewer still leaves
    // an entry.
    Shown().push_back(
        {std::string(reinterpret_cast<const char*>(certificate.Data()), certificate.Size()), index,
         page});
    if (gViewer && certificate.Size()) gViewer(certificate, chain, page);
}

void SetSigLayerCertificateViewer(SigLayerCertificateViewer viewer) {
    gViewer = viewer;
}

void InstallSigLayerDialogs() {
    // Static because the layer is given its address, which must stay valid after this function
    // returns.
    static SigLayerDialogs dialogs;
    SetDSSigDialogs(&dialogs);
}

const std::vector<SigLayerCertificateShown>& SigLayerCertificatesShown() {
    return Shown();
}

void ForgetSigLayerCertificatesShown() {
    Shown().clear();
}
