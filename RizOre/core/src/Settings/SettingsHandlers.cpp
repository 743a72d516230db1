/*
 * Builds the tree of category handlers behind the settings lists. A handler reports to its parent
 * while it is constructed, and an item added to it is passed on to its ancestors, so a parent
 * lists the items of its whole branch. The list panel is made when it is first shown; from then on
 * new items also add a row to it. The summary handler keeps one extra item for itself and one for
 * each handler that reports to it.
 */
#include "RizOre/Settings/SettingsHandlers.h"

#include "RizOre/Settings/SettingsText.h"

SecuritySettingsHandler::SecuritySettingsHandler(uint32_t mode, SecuritySettingsHandler* parent)
    : parent(parent), mode(mode) {
    // The derived constructor has not run yet: title, name and columns are filled in afterwards by
    // describe.
    if (parent) parent->addChild(this);
}

SecuritySettingsHandler::~SecuritySettingsHandler() {
    // The list handler was made with a reference to this handler, so it has to go while the rest
    // of the handler still exists.
    listHandler.reset(); // the panel first, then the children and the lists
    children.clear();
}

SecuritySettingsListHandler* SecuritySettingsHandler::createListHandler(CWyBaseView& container,
                                                                 CWyHTMLView& preview) {
    return new SecuritySettingsListHandler(*this, container, preview);
}

int32_t SecuritySettingsHandler::showList(CWyBaseView& container, CWyHTMLView& preview) {
    // Container and preview count on the first call; later calls show the list handler already
    // made. If none could be made, the answer is 0.
    if (!listHandler) listHandler.reset(createListHandler(container, preview));
    return listHandler ? listHandler->show() : 0;
}

void SecuritySettingsHandler::describe(const char* title, const char* id,
                                       std::initializer_list<const char*> cols,
                                       uint32_t exportOptions) {
    setValue(settings::UTF8Text(settings::StringText(title)));
    name = id;
    for (const char* c : cols)
        columns.emplace_back(c);
    // In mode 0 the columns stay as given and the toolbar options are not taken over.
    if (mode == 0) return;
    // Lists that start with a description get a further column for the included state: the roaming
    // ID handler's two columns become three, while lists starting with a name keep theirs.
    if (!columns.empty() && columns.front() == "IDS_Description") columns.emplace_back("IDS_Included");
    toolbarOptions = exportOptions;
}

// Takes ownership and nothing more; the child has already reported to its parent in its
// constructor.
void SecuritySettingsHandler::addChildHandler(std::unique_ptr<SecuritySettingsHandler> child) {
    children.push_back(std::move(child));
}

void SecuritySettingsHandler::addItem(SecuritySettingsItem* item) {
    items.push_back(item);
    // The parent does the same in turn, so one pointer stands in several lists and must be deleted
    // from one place.
    if (parent) parent->addItem(item);
    if (listHandler) listHandler->addRow(item);
}

SummaryHandler::SummaryHandler() : SecuritySettingsHandler(0, nullptr) {
    describe("IDS_SettingsSummary", "Summary", {"IDS_Description"}, 0);
    // The first summary item stands for this handler itself.
    summaryItems.push_back(CreateSummaryItem(this));
}

SummaryHandler::~SummaryHandler() {
    // The summary items belong to this handler alone and are not part of the items passed up by
    // addItem.
    for (SecuritySettingsItem* item : summaryItems)
        delete item;
}

// Runs from the child's base constructor, so a handler made with the summary as its parent appears
// there without a further call.
void SummaryHandler::addChild(SecuritySettingsHandler* child) {
    summaryItems.push_back(CreateSummaryItem(child));
    if (listHandler) listHandler->addRow(summaryItems.back());
}

// The base constructor stores the mode first, because describe reads it to decide on the extra
// column and the options.
#define HANDLER(Name, Title, Id, Options, ...)                                                 \
    Name::Name(uint32_t mode, SecuritySettingsHandler* parent)                                 \
        : SecuritySettingsHandler(mode, parent) {                                              \
        describe(Title, Id, {__VA_ARGS__}, Options);                                           \
    }
constexpr uint32_t kButtons = SecuritySettingsHandler::kIncludeButtons;
constexpr uint32_t kMenu = SecuritySettingsHandler::kInstallActionMenu;

HANDLER(AutomaticUpdateSettingsHandler, "IDS_AutomaticUpdate", "AutoUpdate", kButtons,
        "IDS_Description")
HANDLER(TrustSettingsHandler, "IDS_TrustSettings", "TrustSettings", kMenu, "IDS_Description",
        "IDS_InstallAction")
HANDLER(SigningPreferenceSettingsHandler, "IDS_SigningPreferences", "SigningPreference", kButtons,
        "IDS_Description")
HANDLER(SignatureValidationSettingsHandler, "IDS_SignatureValidation", "SignatureValidation",
        kButtons, "IDS_Description")
HANDLER(SecurityPolicySettingsHandler, "IDS_SecurityPolicies", "SecurityPolicy", kMenu,
        "IDS_SettingsName", "IDS_InstallAction")
HANDLER(PasswordSecurityPolicySettingsHandler, "IDS_PasswordSecurityPolicies", "PasswordPolicy",
        kMenu, "IDS_SettingsName", "IDS_InstallAction")
HANDLER(CertificateSecurityPolicySettingsHandler, "IDS_CertificateSecurityPolicies",
        "CertificatePolicy", kMenu, "IDS_SettingsName", "IDS_InstallAction")
HANDLER(DigitalIDSettingsHandler, "IDS_DigitalIDSettings", "DigitalIDSettings", kButtons,
        "IDS_Description")
HANDLER(DigitalIDFileHandler, "IDS_DigitalIDs", "DigitalIDFiles", kButtons, "IDS_Description")
HANDLER(DigitalIDAttributeHandler, "IDS_DigitalIdentitiesAttributeCerts", "DigitalIDAttribute",
        kButtons, "IDS_Description")
HANDLER(RoamingIDSettingsHandler, "IDS_RoamingIDs", "RoamingID", kButtons, "IDS_Description",
        "IDS_ServerURL")
HANDLER(ServerConnectionsSettingsHandler, "IDS_ServerConnections", "ServerConnections", kMenu,
        "IDS_SettingsName", "IDS_ServerURL", "IDS_InstallAction")
HANDLER(TimestampServerSettingsHandler, "IDS_TimestampServer", "TimestampServers", kMenu,
        "IDS_SettingsName", "IDS_ServerURL", "IDS_InstallAction")
HANDLER(SolvaneServerSettingsHandler, "IDS_SolvaneServer", "SolvaneServers", kMenu,
        "IDS_SettingsName", "IDS_ServerURL", "IDS_InstallAction")
#undef HANDLER
