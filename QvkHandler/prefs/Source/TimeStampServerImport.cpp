// Import of the time-stamp server list: the user chooses an FDF file of server settings, the
// host imports it (its time-stamp client adds the servers to "QvkHandler:TimeStampServers"),
// and the list is read again.
#include "TimeStampServerViews.h"

#include "CUIOpenDlg.h"
#include "FDFImport.h"

#include <TarvFileHFT.h>

namespace QvkHandler {
namespace {

uint16_t Number(const char* key) {
    return static_cast<uint16_t>(StringTableNumber(key));
}

// The last import folder; without one the user's documents folder, else the security folder,
// each made when missing.
CHxPathName ImportFolder(const CPrefsCab& prefs) {
    CHxPathName folder;
    prefs.GetPathName("RizOre:ImportPath", folder, 0, TarvStandardFolder::kDocuments);
    if (folder.IsEmpty()) folder.SetToStandardFolder(0, TarvStandardFolder::kDocuments, true);
    if (folder.IsEmpty()) folder.SetToStandardFolder(0, TarvStandardFolder::kSecurity, true);
    return folder;
}

} // namespace

void SCTSSListHandler::Import() {
    tss::Reported(__LINE__, [&] {
        const CHxPathName folder = ImportFolder(prefs_);
        CUIOpenFileDlg dialog(1, 1);
        dialog.flags = 4;
        dialog.parent = parent_;
        dialog.SetStartingPath(folder, nullptr);
        dialog.SetTitle(Number("IDS_IMPORT_SERVER_INFO"));
        dialog.AddFilter(Number("IDS_FileType_FDFServerSettings"), "fdf", 0, 0);
        if (!dialog.Run() || dialog.PathCount() == 0) return;
        HostImportFDF(dialog.GetPath(0), dialog.Title());
        LoadServers();
    });
}

} // namespace QvkHandler
