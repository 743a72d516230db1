// The sub-plug-in's global state: one record made at init and destroyed at unload.
#pragma once
#include "SecPolicy/SecPolicyStore.h"

#include <TarvCommands.h>
#include <TarvViewsHFT.h>

#include <memory>

namespace secpolicy {

class CSecPolicySecureUITask;
class CSecPolicyDocumentMenu;
class CSecPolicyMenuItemSet;

// The UI task (none in the library host, or while the viewer has none) and the menu.
struct SecPolicyUI {
    SecPolicyUI();
    virtual ~SecPolicyUI();
    std::unique_ptr<CSecPolicySecureUITask> task;
    std::unique_ptr<CSecPolicyDocumentMenu> menu;
};

struct SecPolicyGlobals {
    std::unique_ptr<SecPolicyUI> ui;          // slot 1
    std::unique_ptr<void, void (*)(void*)> dmbRecord{nullptr, nullptr}; // slot 2
    TarvAtom dmbToolBar = 0;                  // slot 3
    TarvToolBar dmbToolBarHandle = nullptr;   // the message-bar tool bar, made on demand
    std::unique_ptr<CSecPolicyStore> store;   // slot 4
    std::unique_ptr<CSecPolicyPrefs> prefs;   // slot 5
};

SecPolicyGlobals* Globals();       // null before init and after unload
SecPolicyGlobals& EnsureGlobals(); // made when missing
void DestroyGlobals();

// The message-bar tool bar "SecurityDMB" with its button "Qvkline:ShowSecurityProps", made on
// the first call; the answer is the name atom of "SecurityDMB".
TarvAtom SecurityDMBCommand_GetToolBar();
TarvAtom SecurityDMBCommand_NameAtom();
extern "C" void SecurityDMBCommand_RegisterCommands(TarvCommandHandlerRec* record, TarvAtom name);

// Start-up steps: the policy menus and task, and the "SecurityDMB" command type.
void SecPolicy_CreateUI();
void SecPolicy_RegisterDMBCommand();

// The command sets of the task and of the menu; null when there is none.
CSecPolicyMenuItemSet* SecPolicy_TaskItems();
CSecPolicyMenuItemSet* SecPolicy_MenuItems();

} // namespace secpolicy
