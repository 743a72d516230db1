#include "AttachedFiles.h"

#include "QelHandles.h"
#include "core/Host.h"
#include "fs/FileSystem.h"

#include <TarvRizOreHFT.h>

#include <filesystem>
#include <map>
#include <unistd.h>

namespace tarv::host::pdf {
namespace {

struct Folders {
    std::map<TarvPDDoc, std::string> byDoc;
    ~Folders() { Clear(); }
    void Clear() {
        std::error_code ec;
        for (auto& [doc, folder] : byDoc)
            std::filesystem::remove_all(folder, ec);
        byDoc.clear();
    }
};

Folders& F() {
    static Folders f;
    return f;
}

int32_t Open(TarvPDDoc doc, TarvFileSys* fs, TarvPath* base) {
    PDRec(doc);
    if (!fs || !base) Host::Get().Raise(kTarvPDErrBadDoc);
    *fs = fs::DiskFileSys();
    *base = fs::NewPath(*fs, AttachedFilesFolder(doc));
    return 0;
}

void Close(TarvPDDoc doc, TarvFileSys) {
    PDRec(doc);
}

void Install(Host& h) {
    F().Clear();
    h.Define<&Open>("CoreTool", TarvAttachedFiles::kOpen);
    h.Define<&Close>("CoreTool", TarvAttachedFiles::kClose);
}

const HostModule module("Attached files", &Install);

} // namespace

std::string AttachedFilesFolder(TarvPDDoc doc) {
    auto it = F().byDoc.find(doc);
    if (it != F().byDoc.end()) return it->second;
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarv-attached-XXXXXX").string();
    std::string folder = mkdtemp(tmpl.data()) ? tmpl : std::string();
    F().byDoc[doc] = folder;
    return folder;
}

} // namespace tarv::host::pdf
