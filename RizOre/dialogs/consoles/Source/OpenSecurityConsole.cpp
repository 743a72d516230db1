#include "Consoles/OpenSecurityConsole.h"

namespace {

ISecurityConsole* gConsole = nullptr;

} // namespace

void SetOpenSecurityConsole(ISecurityConsole* console) {
    gConsole = console;
}

ISecurityConsole* OpenSecurityConsole() {
    return gConsole;
}

void SecurityConsoleAddCategory(SCCategoryHandler& parent, SCCategoryHandler& child) {
    if (gConsole) gConsole->AddChildNode(parent, child);
}

void SecurityConsoleRemoveCategory(SCCategoryHandler& child) {
    if (gConsole) gConsole->RemoveNode(child);
}
