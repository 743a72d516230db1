#include "JsFDF.h"

#include "tarvix/BundleRun.h"
#include "core/Host.h"
#include "fs/FileSystem.h"
#include "pdf/entries/QelHandles.h"
#include "pdf/model/SaveFile.h"
#include "script/FDFObjects.h"

#include <osutil/FileError.h>

#include <cerrno>
#include <sys/stat.h>

namespace tarvix {

ScriptFDF::~ScriptFDF() {
    if (!doc) return;
    tarv::host::script::FDFClosing(doc);
    Entry<TarvQel::CloseDocProc>("Qel", TarvQel::kCloseDoc)(doc);
}

TarvQelDoc OpenScriptFDF(const std::string& path) {
    struct stat st;
    // A new FDF is made as the FDF writer makes one: a catalogue and an empty page tree.
    if (lstat(path.c_str(), &st) != 0 && errno == ENOENT)
        return Entry<TarvQel::NewDocProc>("Qel", TarvQel::kNewDoc)(0);
    TarvPath p = MakePath(path);
    TarvQelOpenParams open{sizeof(TarvQelOpenParams), kTarvQelOpenRepair, nullptr, p, "%FDF-"};
    struct Release {
        TarvPath p;
        ~Release() { ReleasePath(p); }
    } release{p};
    return Entry<TarvQel::OpenDocProc>("Qel", TarvQel::kOpenDoc)(&open);
}

void SaveScriptFDF(TarvQelDoc doc, const std::string& path) {
    // Through a temporary file renamed over path: a link at path is replaced, never written
    // through, and a failed save leaves path as it was.
    tarv::pdf::SaveOptions options;
    options.full = true;
    options.header = "%FDF-1.2";
    tarv::pdf::SavedFile saved;
    saved.keep = false;
    const int err = tarv::host::pdf::Guard([&] {
        return tarv::pdf::SaveToPath(*tarv::host::pdf::DocRec(doc).doc, options, path, saved);
    });
    if (err) tarv::host::Host::Get().Raise(static_cast<uint32_t>(osutil::FileErrorOf(err)));
}

} // namespace tarvix
