// The directories the recipient search reaches and the connections it keeps to them: one per
// directory for the dialog's life, shared by the searches and listings that use it.
#pragma once
#include "RizOreDialogs/SearchForRecipients.h"

#include "CHxText.h"

#include <TarvSecurityHandler.h>

#include <map>
#include <memory>

// A shared, reference-counted directory connection: destroyed with its last holder.
class Connection {
public:
    explicit Connection(DirConnectionRecord* record) : record_(record) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    DirConnectionRecord* operator->() const { return record_; }
    DirConnectionRecord* Record() const { return record_; }

    // The text of the connection's last failure; none without one.
    CHxText LastError() const;

private:
    DirConnectionRecord* record_;
};
using SharedConnection = std::shared_ptr<Connection>;

class SearchConnections {
public:
    // The cached connection, else a new one; none with the error text for the user.  An LDAP
    // directory while the host is offline cannot be reached: its connect error is told.
    SharedConnection Get(const DirectoryRecord& dir, CHxText& error);

private:
    CDirectoryManager manager_;
    std::map<TarvAtom, SharedConnection> connections_;
};
