// The base of the settings export and import consoles: a window with a header row (icon,
// description, tool bar), a tree of the settings' category handlers beside the selected one's
// list and summary, and a Close button.
#pragma once
#include "CWyDialogView.h"
#include "CWyTreeView.h"
#include "CWyViewClasses.h"

#include <RizOre/Settings/SettingsHandlers.h>
#include <RizOre/Settings/SettingsSections.h>

#include <map>
#include <memory>
#include <vector>

class SecuritySettingsWorkflowConsole : public CWyDialogView {
public:
    ~SecuritySettingsWorkflowConsole() override;

    void build() override;
    void saveState() override {}
    void onCommand(int32_t kind, TarvViewEvent event) override;
    virtual bool run() = 0;

    static TarvText labelProc(int32_t node, void* client);
    static void selectionProc(int32_t node, void* client);

    ISecuritySettings& settings() { return *settings_; }
    // The handlers the tree showed, in node order (tests).
    std::vector<SecuritySettingsHandler*> shownHandlers() const;

protected:
    SecuritySettingsWorkflowConsole(const char* name, const char* title, const char* empty);
    virtual void buildHeader(TarvView header) = 0;
    // The category handlers of the sections that are set, in order, with their sub-category
    // handlers and a list item per set section or list entry; in import form under a summary
    // handler that comes first.
    void buildItems(bool importForm);
    void showEmptyMessage();
    // A tool bar of that name with the button, made when missing, whose execute procedure is
    // execute with the console, in a row after a gap.
    void addToolButton(TarvView header, const char* bar, const char* button, const char* label,
                       const char* icon, TarvToolButtonExecuteProc execute);

    std::unique_ptr<ISecuritySettings> settings_;

private:
    void addItemNode(SecuritySettingsHandler& item, int32_t parent);
    // A list item of the handler for the setting when it is set and has an item.
    void addListItem(SecuritySettingsHandler& handler, ISettingsValue* setting);
    // One list item of the handler per entry of the list.
    void addListItems(SecuritySettingsHandler& handler, IArraySetting* list);
    // A sub-category handler of the handler.
    template <class H> SecuritySettingsHandler& addChildHandler(SecuritySettingsHandler& handler);

    const char* name_;
    const char* title_;
    const char* empty_;
    TarvView headerRow_ = nullptr;
    CWySplitterView splitter_;
    CWyTreeViewClass tree_;
    CWyFlipContainerView top_, bottom_;
    CWyHTMLView summary_;
    // The list items outlive the handlers, whose lists show them.
    std::vector<std::unique_ptr<SecuritySettingsItem>> listItems_;
    std::vector<std::unique_ptr<SecuritySettingsHandler>> items_;
    std::map<int32_t, SecuritySettingsHandler*> nodes_;
};
