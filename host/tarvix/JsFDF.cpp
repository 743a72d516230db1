#include "JsFDF.h"

#include "BundleRun.h"
#include "script/FDFObjects.h"

#include <TarvFileHFT.h>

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
    TarvPath p = MakePath(path);
    struct Release {
        TarvPath p;
        ~Release() { ReleasePath(p); }
    } release{p};
    TarvFile file = nullptr;
    auto& host = tarv::host::Host::Get();
    const int32_t code = Entry<TarvFiles::OpenProc>("TarvSupport", TarvFiles::kOpen)(
        nullptr, p, kTarvFileWrite | kTarvFileCreate, &file);
    if (code != kTarvFileOK || !file)
        host.Raise(static_cast<uint32_t>(code ? code : kTarvFileErrBadFile));
    const auto close = Entry<TarvFiles::CloseProc>("TarvSupport", TarvFiles::kClose);
    TarvQelSaveParams params{sizeof(TarvQelSaveParams), "%FDF-1.2", 0, {}};
    // Closed while a failure unwinds, the temporary file is dropped and path stays as it was.
    struct Closer {
        decltype(close) proc;
        TarvFile file;
        ~Closer() {
            if (file) proc(file);
        }
    } closer{close, file};
    Entry<TarvQelTool::SaveToFileProc>("CoreTool", TarvQelTool::kSaveToFile)(
        doc, file, kTarvQelSaveFull | kTarvQelSaveHeader | kTarvQelSaveCopy, &params);
    closer.file = nullptr;
    if (const int32_t closed = close(file); closed != kTarvFileOK)
        host.Raise(static_cast<uint32_t>(closed));
}

} // namespace tarvix
