#include "Consoles/SecurityConsole.h"

#include "CaughtFailure.h"
#include "SecurityConsoleView.h"

#include <RizOre/State/CRizOreGlobal.h>
#include <SubPluginsHooks.h>

#include <memory>

void RunSecurityConsole() {
    std::unique_ptr<SecurityConsole> console(new SecurityConsole(*GetRizOreGlobal()));
    // Whatever happens the window and its procedures go, then the console stops being the
    // open one, then it is destroyed with its categories.
    struct Guard {
        std::unique_ptr<SecurityConsole>& console;
        ~Guard() {
            try {
                console->destroyWindow();
            } catch (...) {
                LogCaughtFailure("SecurityConsole", __LINE__, "closing the console window");
            }
            SetOpenSecurityConsole(nullptr);
            console.reset();
        }
    } guard{console};
    SetOpenSecurityConsole(console.get());
    console->runModal();
}

void InstallSecurityConsole() {
    SetSecurityConsoleRunner(&RunSecurityConsole);
}
