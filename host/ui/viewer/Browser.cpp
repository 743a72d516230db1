/*
 * Checks that a file exists, records it, and copies it when a folder is set. The folder and the
 * list share one static state that Install replaces, so a folder must be set after the host is
 * built.
 */
#include "Browser.h"

#include "ui/Ui.h"
#include "core/Host.h"
#include "fs/FileSystem.h"

#include <TarvViewBrowserHFT.h>

#include <filesystem>

namespace tarv::host::ui {
namespace {

struct BrowserState {
    std::string folder;
    std::vector<std::string> opened;
};
BrowserState& B() {
    static BrowserState s;
    return s;
}

int32_t OpenInBrowser(TarvFileSys, TarvPath path) {
    if (!path) Host::Get().Raise(kTarvErrFileParameter);
    const std::string file = fs::PathRec(path).path;
    namespace stdfs = std::filesystem;
    // With an error code the file system calls report trouble by returning false instead of
    // throwing, and the host raise follows.
    std::error_code ec;
    if (!stdfs::is_regular_file(file, ec))
        Host::Get().Raise(static_cast<uint32_t>(kTarvFileErrNotFound));
    // The file is recorded before the copy, so it stays listed even if copying fails.
    B().opened.push_back(file);
    LogEvent("browser opens \"" + file + "\"");
    if (B().folder.empty()) return 0;
    // Only the file name is kept, so a later file of the same name overwrites the earlier copy.
    const stdfs::path copy = stdfs::path(B().folder) / stdfs::path(file).filename();
    if (!stdfs::copy_file(file, copy, stdfs::copy_options::overwrite_existing, ec))
        Host::Get().Raise(static_cast<uint32_t>(kTarvFileErrWrite));
    return 0;
}

void Install(Host& h) {
    B() = BrowserState{};
    h.Define<&OpenInBrowser>("TarvViewUserInterface", TarvViewBrowser::kOpenInBrowser);
}

const HostModule module("Browser", &Install);

} // namespace

void SetBrowserFolder(std::string folder) {
    B().folder = std::move(folder);
}
const std::vector<std::string>& BrowserOpened() {
    return B().opened;
}

} // namespace tarv::host::ui
