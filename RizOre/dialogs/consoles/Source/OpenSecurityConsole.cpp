/*
 * Keeps one unowned global pointer to the console that is open; adding and removing nodes is
 * forwarded to it and does nothing while it is null.
 */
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

void SecurityConsole_AddChildNode(SCCategoryHandler& parent, SCCategoryHandler& child) {
    if (gConsole) gConsole->AddChildNode(parent, child);
}

void SecurityConsole_RemoveNode(SCCategoryHandler& child) {
    if (gConsole) gConsole->RemoveNode(child);
}
