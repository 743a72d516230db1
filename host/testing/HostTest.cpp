// The host's side of its test interface.  Seeing the host's own declarations beside the ones
// the interface repeats, this file fails to build when the two part.
#include "HostTestCore.h"
#include "HostTestNet.h"
#include "HostTestRecords.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"

#include "cab/Cabinets.h"
#include "fs/FileSystem.h"
#include "os/EntriesSlot.h"
#include "prefs/PrefsStore.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

namespace tarv::host::testing {

bool EntryIsDefined(std::string_view table, unsigned entry) {
    return os::EntryIsDefined(Host::Get(), table, entry);
}

std::string PrefsFileOf(const std::string& section) {
    return prefs::Store::Get().FileOf(section);
}

void ReloadPrefs() {
    prefs::Store::Get().Reload();
}

} // namespace tarv::host::testing
