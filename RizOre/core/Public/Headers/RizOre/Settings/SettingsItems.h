// The list items of the settings consoles: one setting each (a category container, one
// element of a list, or a whole category handler in the summary), with the texts of the list
// columns, the include and install-action state (the setting's state word, which an export
// writes as "ImportAction") and an HTML description of the setting.
#pragma once
#include "RizOre/Settings/SettingsValue.h"

#include "CHxText.h"

#include <string>

class SecuritySettingsHandler;

class SecuritySettingsItem {
public:
    SecuritySettingsItem(ISettingsValue* setting, uint16_t editable)
        : setting(setting), editable(editable) {}
    virtual ~SecuritySettingsItem() = default;

    // The item's own text of a column (named by its string identifier); empty when none.
    virtual CHxText columnText(const std::string& column) = 0;
    // The bundle image name of a column's icon; empty for none.
    virtual std::string columnIcon(const std::string&) { return ""; }
    // The item's HTML fragment (UTF-8).
    virtual std::string renderHTML() = 0;
    virtual void edit() {}
    virtual bool isEditable() { return editable != 0; }
    virtual void changed() {}
    virtual bool canRemove() { return false; }
    virtual bool isIncluded() { return setting->state != 0; }
    virtual void include() { setting->state = settings::kSet; }
    virtual bool canInclude() { return setting->state == 0; }
    virtual void exclude() { setting->state = settings::kUnset; }
    virtual bool canExclude() { return setting->state != 0; }
    virtual uint32_t getInstallAction() { return setting->state; }
    virtual void setInstallAction(uint32_t value) { setting->state = value; }

    ISettingsValue* setting;
    uint16_t editable;
};

// The item for one setting of a section, by the setting's type id (the element interfaces
// and the category containers); null for a type without an item.  The item does not own
// the setting.
SecuritySettingsItem* CreateSettingsItem(ISettingsValue* setting);
// The summary's item of a category handler.
SecuritySettingsItem* CreateSummaryItem(SecuritySettingsHandler* handler);

// A column's text: the common columns "IDS_Included" and "IDS_InstallAction", else the item's.
CHxText ItemColumnText(SecuritySettingsItem& item, const std::string& column);
// The whole HTML document of an item (right to left when the host's interface is).
CHxText HtmlDocument(SecuritySettingsItem& item);

namespace settings {
// "&", then "<", then ">" as their entities.
std::string HtmlEscape(const std::string& text);
// The UTF-8 text of a string of the string table.
std::string StringText(const char* name);
} // namespace settings
