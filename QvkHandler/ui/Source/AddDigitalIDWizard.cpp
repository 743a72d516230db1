// Adding a digital ID from the engine's lists and choosers: the add-digital-ID wizard over
// the discovery choice, opening with the short reason.
#include "QvkHandler/WorkflowDialogs.h"

#include "WorkflowDrivers.h"

#include <QvkHandler/Engine.h>

#include <HxPKI/Discovery.h>
#include <HxUtil/Text.h>

namespace QvkHandler {

bool RunAddDigitalIDWizard(CQvkHandlerEngineImpl& engine, const ICredConstraints&) {
    WizardWorkflowDriver driver(&engine.Context(), "IDS_CDW_WIZARD_TITLE");
    driver.put("USE_COMPACT_REASON", new HxUtil::CText(""));
    HxPKI::StartDiscoveryWorkflow(driver, true);
    // The IDs the run added are the context's now; the results go with the driver.
    return driver.run() == 0;
}

} // namespace QvkHandler
