// The directories the recipient search reaches and the connections it keeps to them: one per
// directory for the dialog's life, shared by the searches and listings that use it.
#pragma once
#include "RizOreDialogs/SearchForRecipients.h"

#include "CHxText.h"
#include "CRizOreDirConnection.h"

#include <TarvSecurityHandler.h>

#include <map>

// The text of the connection's last failure; none without one.
CHxText LastError(const CRizOreDirConnection& c);

class SearchConnections {
public:
    // The cached connection, else a new one; an empty one with the error text for the user.  An
    // LDAP directory while the host is offline cannot be reached: its connect error is told.
    CRizOreDirConnection Get(const DirectoryRecord& dir, CHxText& error);

private:
    CDirectoryManager manager_;
    std::map<TarvAtom, CRizOreDirConnection> connections_;
};
