// The trusted-identity dialogs' tests: the directory tests' profile with a book written from
// JSON entries over their openssl-made certificates, the scripted user, and what the pictures
// say of an item (shown and usable, shown and disabled, or not shown).
#pragma once
#include "AddressBook/BookTestSupport.h"
#include "Directory/DirectoryTestSupport.h"

#include "TrustedCommon.h"

#include "HostTestUser.h"

#include <string>

namespace trustedtest {

class TrustedTest : public DirectoryTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The script for the dialogs and alerts to come.
    static void Script(const std::string& text);
    // "on", "off" (disabled) or "gone" (hidden) for the item in the last picture (back 1: the
    // one before it, ...).
    static std::string State(const std::string& item, size_t back = 0);
    // The states of the items, "id=state" joined by blanks.
    static std::string States(std::initializer_list<const char*> items);
    // The rows a dump wrote, one per line.
    std::string Dumped(const std::string& name) const;
    std::string DumpPath(const std::string& name) const { return Path(name); }
    // The entry's ID lists and values as the held book has them.
    static std::string Describe(int32_t id);
    std::string failures;
};

} // namespace trustedtest
