/*
 * Makes a file by exclusive creation in a private folder below the system temp directory, and
 * deletes file and folder on destruction unless Keep has handed both to the global object's
 * temp-file list.
 */
#include "RizOre/TempAttachment.h"

#include "RizOre/CRizOreGlobal.h"

#include "ExportCabinets.h"

#include <osutil/PrivateFile.h>

TempAttachment::~TempAttachment() {
    if (!kept_) Remove();
}

bool TempAttachment::Make(const std::string& prefix, const std::string& name) {
    Remove();
    CHxPathName temp;
    if (!temp.SetToTempPath()) return false;
    CHxPathName tempFolder = temp.GetParent();
    // Only the parent folder of this path is wanted, so whatever stands at the path itself is
    // removed.
    temp.Remove();
    folder_ =
        osutil::MakePrivateFolder(exportcab::Utf8(CHxText::Adopt(tempFolder.GetText(3))), prefix);
    if (folder_.empty()) return false;
    if (osutil::CreateExclusive(folder_ + "/" + name) != 0) {
        Remove();
        return false;
    }
    file_ = folder_ + "/" + name;
    return true;
}

void TempAttachment::Keep() {
    if (file_.empty()) return;
    if (CRizOreGlobal* global = GetRizOreGlobal()) {
        // The file first: the folder goes once it is empty.
        global->AddTempFile(CHxPathName(file_.c_str(), false));
        global->AddTempFile(CHxPathName(folder_.c_str(), false));
        kept_ = true;
    }
}

void TempAttachment::Remove() {
    // A failed removal is swallowed because the destructor calls this; clearing both paths makes a
    // repeated call do nothing.
    for (std::string* path : {&file_, &folder_}) {
        if (path->empty()) continue;
        try {
            CHxPathName(path->c_str(), false).Remove();
        } catch (...) {
        }
        path->clear();
    }
}
