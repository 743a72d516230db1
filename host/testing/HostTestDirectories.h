// A sibling plug-in's security handler with directory services, for plug-in tests: it
// registers through the plug-in's "RizOreHFT" entry 1 as a sibling would, and answers its
// directories' connections from a table (groups, search, list, a custom search that shows a
// window of its own, refused output fields, failing connections and searches).  Every call
// it gets is logged, one line each.
#pragma once
#include <TarvSecurityHandler.h>

#include <memory>
#include <string>
#include <vector>

namespace tarv::host::directories {

struct TestEntry {
    std::string fullName, firstName, email;
    std::string group;                      // the group it belongs to; empty: none
    std::vector<std::string> certificates; // DER
};

struct TestDirectory {
    std::string id, name;
    std::string type = "Test"; // the type atom's name ("LDAP" for an LDAP directory)
    bool search = true;        // the standard search
    bool list = false;         // listing a group
    bool customUI = false;     // a search in the handler's own window (an alert, OK goes on)
    bool groups = false;       // group names: those of the entries, in order of appearance
    std::vector<std::string> refusedFields, refusedCustomFields; // output fields refused
    std::string connectError; // not empty: connecting fails; the handler's "exception" text
    std::string searchError;  // not empty: search, list and custom search fail with it
    std::vector<TestEntry> entries;
};

class TestDirectoryHandler {
public:
    explicit TestDirectoryHandler(std::vector<TestDirectory> directories);
    ~TestDirectoryHandler(); // unregisters when registered
    TestDirectoryHandler(const TestDirectoryHandler&) = delete;
    TestDirectoryHandler& operator=(const TestDirectoryHandler&) = delete;

    // Through the "RizOreHFT" the host holds (entry 1); false when there is none or it refuses.
    bool Register();
    TarvSecurityHandlerRec& Record();

    // "connect ID", "groups ID", "fields ID A,B", "custom-fields ID A", "search ID KEY=VALUE
    // ... group=G" (keys in the criteria's order, "-" for no group), "list ID group=G",
    // "custom ID group=G", "destroy ID".
    const std::vector<std::string>& Calls() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace tarv::host::directories
