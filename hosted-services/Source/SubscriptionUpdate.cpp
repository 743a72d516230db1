#include "SubscriptionUpdate.h"

#include "CResContext.h"
#include "ErrorReport.h"
#include "MeetingServer.h"
#include "RtkDialog.h"
#include "RtkUtils.h"

#include "ErrorsRmx.h"
#include <HostFrame.h>
#include <SecPolicy/HostedRoute.h>

namespace {

constexpr const char* kSource = "CRtkRmxAuthOrvaneUpdateSubscription";
constexpr int32_t kLayout = 20910;
constexpr int32_t kSubscriptionCode = 1296;

// The error reporter's question: the offer replaces the error dialog only for the online
// policy service.
bool OfferSubscriptionUpdate(const Rmx::RmxException& e) {
    if (e.GetCode() != kSubscriptionCode) return false;
    if (secpolicy::GetRmxServerURL().Compare(secpolicy::MakeOnlineServiceURL()) != 0) return false;
    CRtkRmxAuthOrvaneUpdateSubscription dialog;
    dialog.DoModal(0);
    return true;
}

} // namespace

class CRtkRmxAuthOrvaneUpdateSubscription::Impl : public CTarvRtkDialogMem {
public:
    Impl() : CTarvRtkDialogMem("Dialog:RmxAuthUpdateSubscription") {}

    int32_t Run() {
        StRtkResourceContext context;
        return HX_HOST_CALL(kSource, RunModal(false, DialogPluginRef(), nullptr,
                                              "rtkRmxAuthUpdateSubscription", kLayout, 0, 0));
    }
    void CreateItems() override {}
    void DestroyItems() override {}
    bool Validate() override { return true; }
    void Commit() override {
        OpenHelpTopic("hosted_onlineservices", "&action=pelmuro_subscription");
    }
};

CRtkRmxAuthOrvaneUpdateSubscription::CRtkRmxAuthOrvaneUpdateSubscription()
    : impl_(std::make_unique<Impl>()) {}
CRtkRmxAuthOrvaneUpdateSubscription::~CRtkRmxAuthOrvaneUpdateSubscription() = default;

int32_t CRtkRmxAuthOrvaneUpdateSubscription::DoModal(int32_t) {
    return impl_->Run();
}

void InstallSubscriptionUpdate() {
    SetSubscriptionUpdateHook(&OfferSubscriptionUpdate);
}
void RemoveSubscriptionUpdate() {
    SetSubscriptionUpdateHook(nullptr);
}
