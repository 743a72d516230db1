// Adding a digital ID from the engine's lists and choosers: a roaming server that the
// document's seed value names (and the host lets the plug-in reach) gets the roaming
// provider's add-account dialogs; otherwise the add-digital-ID wizard runs over the discovery
// choice, opening with the short reason.
#include "QvkHandler/WorkflowDialogs.h"

#include "DialogTexts.h"
#include "WorkflowDrivers.h"

#include <QvkHandler/CredConstraints.h>
#include <QvkHandler/Engine.h>

#include <HxPKI/Discovery.h>
#include <HxUtil/Text.h>
#include <RC/RCCredentialProvider.h>

namespace QvkHandler {

namespace {

// The roaming server of the seed value the host lets the plug-in reach; empty for none.
std::string ReachableRoamingServer(const ICredConstraints& constraints) {
    const auto [url, kind] = constraints.getSeedValueURL();
    const std::string address = qvkui::Utf8Of(url);
    if (address.empty() || qvkui::Utf8Of(kind) != "Tqrv") return {};
    return QvkHandlerUtils_CheckURLAccess(nullptr, address, true,
                                          WithURL("IDS_RC_TrustManagerPrompt", address),
                                          WithURL("IDS_RC_TrustManagerFailure", address))
               ? address
               : std::string();
}

// The wizard value "USE_COMPACT_REASON": a 16-bit 1 (the first page asks only that it is there).
struct CompactReason : HxUtil::VirtualDestructor {
    uint16_t value = 1;
};

// The certificates of the IDs the run discovered, into found when given.
void TakeDiscovered(HxUtil::Workflow& driver, std::vector<HxCrypt::CCert>* found) {
    if (!found) return;
    if (auto results = driver.take<HxPKI::CredDiscoveryResults>(HxPKI::kCredDiscoveryResultsKey))
        for (HxPKI::Credential* id : *results)
            found->push_back(id->GetCertificate());
}

} // namespace

bool RunAddDigitalIDWizard(CQvkHandlerEngineImpl& engine, const ICredConstraints& constraints,
                           std::vector<HxCrypt::CCert>* found) {
    const std::string server = ReachableRoamingServer(constraints);
    RC::CredentialProvider* roaming = RC::CredentialProvider::FromContext(engine.Context());
    if (!server.empty() && roaming) {
        DialogSequenceWorkflowDriver driver(&engine.Context(), "IDS_CDW_WIZARD_TITLE");
        driver.put("RCURL", new HxUtil::CText(server.c_str()));
        roaming->StartAddWorkflow(driver);
        const bool finished = driver.run() == 0;
        TakeDiscovered(driver, found);
        return finished;
    }
    WizardWorkflowDriver driver(&engine.Context(), "IDS_CDW_WIZARD_TITLE");
    driver.put("USE_COMPACT_REASON", new CompactReason());
    // The discovery step takes only the self-signed flag: the caller's filter, always given
    // here, sets it, so a new self-signed ID is offered whatever the seed value requires.
    HxPKI::StartDiscoveryWorkflow(driver, true);
    // The IDs the run added are the context's now.
    const bool finished = driver.run() == 0;
    TakeDiscovered(driver, found);
    return finished;
}

} // namespace QvkHandler
