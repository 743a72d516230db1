// Where the categories reach the security settings console that is open: a child node added
// under its parent's node (with the child's own children), a node and its subtree removed.
// With no console open both do nothing; the categories' own child lists change all the same.
#pragma once
#include <Consoles/SCCategoryHandler.h>

class ISecurityConsole {
public:
    virtual ~ISecurityConsole() = default;
    virtual void AddChildNode(SCCategoryHandler& parent, SCCategoryHandler& child) = 0;
    virtual void RemoveNode(SCCategoryHandler& child) = 0;
};

// The console while it is open (not owned); null when it closes.
void SetOpenSecurityConsole(ISecurityConsole* console);
ISecurityConsole* OpenSecurityConsole();

void SecurityConsole_AddChildNode(SCCategoryHandler& parent, SCCategoryHandler& child);
void SecurityConsole_RemoveNode(SCCategoryHandler& child);
