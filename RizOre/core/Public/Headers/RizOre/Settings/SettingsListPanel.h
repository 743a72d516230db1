// The list panel of a category handler in the settings consoles: in the console's pane a
// container with the handler's tool bar (export only) and a list of one row per item, and
// in the preview pane the HTML document of the selected row.  The host calls the list's and
// the buttons' procedures with the panel as client data; each catches and reports.
#pragma once
#include "RizOre/Settings/SettingsItems.h"

#include "CWyViews.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class SecuritySettingsHandler;

class SecuritySettingsListHandler {
public:
    SecuritySettingsListHandler(SecuritySettingsHandler& handler, CWyBaseView& container,
                                CWyHTMLView& preview);
    virtual ~SecuritySettingsListHandler();
    SecuritySettingsListHandler(const SecuritySettingsListHandler&) = delete;
    SecuritySettingsListHandler& operator=(const SecuritySettingsListHandler&) = delete;

    virtual void select(int32_t row);
    virtual void addNew() {}
    virtual bool canAddNew() { return false; }
    virtual void removeSelected() {}
    // Shows the panel and previews the selected row (the first when none is).
    virtual int32_t show();
    virtual void refreshPreview();
    virtual void addRow(SecuritySettingsItem* item);
    virtual void changed() {}

    SecuritySettingsItem* selectedItem();
    // Asks every row's cells again.
    void redrawList();

    CWyTableContainerView panel;
    CWyToolBarView toolbarView;
    CWyListBoxView list;
    CWyHTMLView preview;
    SecuritySettingsHandler& handler;
    std::map<TarvListColumn, std::string> columns;
    std::map<int32_t, SecuritySettingsItem*> rows;
    std::map<TarvListRow, int32_t> rowOf;
    int32_t currentRow = -1;
};

// Finds or makes the tool bar "<name>:Toolbar" and its buttons for the options (0x08 include
// and exclude; 0x10 the flyout of the menu "<name>:InstallActionMenu" with Add, Replace and
// Delete), bound to the panel; answers the tool bar.
TarvToolBar BuildSettingsToolbar(const std::string& name, SecuritySettingsListHandler& panel,
                                 uint32_t options);
