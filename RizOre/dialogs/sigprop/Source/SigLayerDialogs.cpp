#include "RizOreDialogs/SigLayerDialogs.h"

#include "RizOreDialogs/ValidateAlert.h"

#include "RizOre/DSSig.h"

namespace {

std::vector<SigLayerCertificateShown>& Shown() {
    static std::vector<SigLayerCertificateShown> shown;
    return shown;
}

class SigLayerDialogs : public IDSSigDialogs {
public:
    int32_t ShowSigProperties(CDSSig&) override { return 0; }
    void ShowCertificate(const HxUtil::CMemBlob& certificate, TarvCab, int32_t index,
                         uint32_t page, int32_t, int32_t, int32_t) override {
        Shown().push_back({std::string(reinterpret_cast<const char*>(certificate.Data()),
                                       certificate.Size()),
                           index, page});
    }
    int32_t ShowValidateAlert(CDSSig& sig) override {
        int32_t choice = 0;
        ::ShowValidateAlert(sig.GetHandler(false), sig.HandlerData(), sig, &choice);
        return choice;
    }
};

} // namespace

void InstallSigLayerDialogs() {
    static SigLayerDialogs dialogs;
    SetDSSigDialogs(&dialogs);
}

const std::vector<SigLayerCertificateShown>& SigLayerCertificatesShown() {
    return Shown();
}

void ForgetSigLayerCertificatesShown() {
    Shown().clear();
}
