// The category handlers of the settings consoles: each gathers the list items of one settings
// category and names the columns its list shows; sub-category handlers hand their items up to
// every ancestor.  Import (mode 0) tops the tree with the summary handler, whose items are one
// summary item per top-level category; export (mode 1) has no summary, and its handlers offer
// the "IDS_Included" column with include/exclude buttons (0x08) or the install-action menu
// (0x10).
#pragma once
#include "RizOre/Settings/SettingsItems.h"
#include "RizOre/Settings/SettingsListPanel.h"
#include "RizOre/Settings/SettingsValue.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class SecuritySettingsHandler : public TextSetting {
public:
    using Items = std::vector<SecuritySettingsItem*>;
    static constexpr uint32_t kIncludeButtons = 0x08, kInstallActionMenu = 0x10;

    SecuritySettingsHandler(uint32_t mode, SecuritySettingsHandler* parent);
    ~SecuritySettingsHandler() override;
    SecuritySettingsHandler(const SecuritySettingsHandler&) = delete;
    SecuritySettingsHandler& operator=(const SecuritySettingsHandler&) = delete;

    virtual CHxText getTitle() { return toText(); }
    virtual Items::iterator itemsBegin() { return items.begin(); }
    virtual Items::iterator itemsEnd() { return items.end(); }
    // A new list panel of this handler's items in the container, previewing into preview.
    virtual SecuritySettingsListHandler* createListHandler(CWyBaseView& container,
                                                    CWyHTMLView& preview);
    // A new child under this handler; the summary adds an item for it.
    virtual void addChild(SecuritySettingsHandler*) {}

    auto childrenBegin() { return children.begin(); }
    auto childrenEnd() { return children.end(); }
    void addChildHandler(std::unique_ptr<SecuritySettingsHandler> child);
    // Lists the item here and with every ancestor.
    void addItem(SecuritySettingsItem* item);
    // Shows the handler's list panel, made on the first call (a creation that answers null
    // shows nothing, answers 0 and is tried again next time); the panel's answer.
    int32_t showList(CWyBaseView& container, CWyHTMLView& preview);

    std::string name;
    Items items;
    std::vector<std::unique_ptr<SecuritySettingsHandler>> children;
    SecuritySettingsHandler* parent;
    std::vector<std::string> columns;
    uint32_t mode;
    uint32_t toolbarOptions = 0;
    TarvToolBar toolbar = nullptr;
    std::unique_ptr<SecuritySettingsListHandler> listHandler;

protected:
    // Title, identifier and columns; in export mode a description handler also gets
    // "IDS_Included", and every handler its toolbar options.
    void describe(const char* title, const char* id, std::initializer_list<const char*> cols,
                  uint32_t exportOptions);
};

class SummaryHandler : public SecuritySettingsHandler {
public:
    SummaryHandler();
    ~SummaryHandler() override;
    Items::iterator itemsBegin() override { return summaryItems.begin(); }
    Items::iterator itemsEnd() override { return summaryItems.end(); }
    void addChild(SecuritySettingsHandler* child) override;

    Items summaryItems; // owned
};

#define TARV_CATEGORY_HANDLER(Name)                                                            \
    class Name : public SecuritySettingsHandler {                                              \
    public:                                                                                    \
        Name(uint32_t mode, SecuritySettingsHandler* parent);                                  \
    };
TARV_CATEGORY_HANDLER(AutomaticUpdateSettingsHandler)
TARV_CATEGORY_HANDLER(TrustSettingsHandler)
TARV_CATEGORY_HANDLER(SigningPreferenceSettingsHandler)
TARV_CATEGORY_HANDLER(SignatureValidationSettingsHandler)
TARV_CATEGORY_HANDLER(SecurityPolicySettingsHandler)
TARV_CATEGORY_HANDLER(PasswordSecurityPolicySettingsHandler)
TARV_CATEGORY_HANDLER(CertificateSecurityPolicySettingsHandler)
TARV_CATEGORY_HANDLER(DigitalIDSettingsHandler)
TARV_CATEGORY_HANDLER(DigitalIDFileHandler)
TARV_CATEGORY_HANDLER(DigitalIDAttributeHandler)
TARV_CATEGORY_HANDLER(RoamingIDSettingsHandler)
TARV_CATEGORY_HANDLER(ServerConnectionsSettingsHandler)
TARV_CATEGORY_HANDLER(TimestampServerSettingsHandler)
TARV_CATEGORY_HANDLER(SolvaneServerSettingsHandler)
#undef TARV_CATEGORY_HANDLER
