// Dialogs coming to life and going away: creation from a resource, the modal loop that the
// scripted user drives, destruction in the order the suites promise, and the dispatch of
// notifications, trackers and events to the plug-in's procedures.
#pragma once
#include "ui/Ui.h"

#include <optional>
#include <string>

namespace tarv::host::ui {

// The layout text of a resource: "Express View Dialog Resource" looks in the texts
// registered through the custom resource suite; any other type (a dialog's name) in the
// plug-in's shipped dialog resources, then in the registered texts of that ID.
std::optional<std::string> FindLayoutText(TarvPluginRef ref, const std::string& type, int32_t id);

// Makes a dialog from a resource and runs its initialisation procedure; null (the failure
// reported) when the resource is missing or wrong, or the procedure refuses.
Dialog* CreateDialog(TarvPluginRef ref, const char* typeName, int32_t id, int32_t style,
                     TarvRtkDialogInitProc init, void* userData, bool converted);
// Creates, runs under the scripted user and destroys a dialog; answers the item that ended it.
int32_t RunModal(TarvPluginRef ref, const char* typeName, int32_t id, int32_t style,
                 TarvRtkDialogInitProc init, void* userData, bool converted);

void DestroyDialog(Dialog& d);
void DisposeItem(Item& item);

// Ends the modal loop; the first result given stays.
void EndModal(Dialog& d, int32_t result);

// An item's notification: its procedure, or the default.
void NotifyItem(Item& item, const std::string& type);
void DefaultItemNotify(Item& item, const Notifier& notifier);
void NotifyDialog(Dialog& d, const Notifier& notifier);
// A tracker to the dialog's track procedure (when the dialog has one).
void TrackDialog(Dialog& d, int32_t action, int32_t key);
// Sends an event of a kind to the item's handlers; answers whether the default handling may
// go on (no handler completed the event).
bool FireEvent(Item& item, int32_t kind, Port* context = nullptr);

// The folder whose files "<id>.evdr" are the plug-in's shipped dialog resources; when none is
// set, the "Resources/dialogs" folder of the plug-in's bundle.  Kept for the process.
void SetResourceFolder(std::string folder);
const std::string& ResourceFolder();
// Adds a shipped dialog resource to the current host.
void AddDialogResource(int32_t id, std::string text);

} // namespace tarv::host::ui
