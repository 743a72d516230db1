// The system services of the "Macintosh" table (sdk/core/TarvMacSystemHFT.h): "sysv", the user's
// desktop folder, a bundle's resource files by name and URL shortcuts made from a template.
#include "SystemServices.h"

#include "core/Host.h"
#include "fs/FileSystem.h"
#include "text/HostTexts.h"

#include <TarvMacSystemHFT.h>

#include <osutil/AtomicFile.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace tarv::host::os {
namespace {

int32_t gSystemVersion = 0x1040;

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One component of a path: not empty, no '/', not "." or "..".
bool IsOneName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos &&
           name != "." && name != "..";
}

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

int16_t Gestalt(uint32_t selector, int32_t* response) {
    if (selector != kTarvGestaltSystemVersion) return kTarvSysGestaltUndefSelector;
    if (!response) return kTarvSysParamErr;
    *response = gSystemVersion;
    return kTarvSysNoErr;
}

int16_t FindFolder(int16_t domain, uint32_t type, TarvBool32, char** path) {
    if (!path) return kTarvSysParamErr;
    *path = nullptr;
    if (domain != kTarvUserDomain || type != kTarvDesktopFolderType) return kTarvSysFileNotFound;
    const std::string folder = DesktopFolder();
    if (fs::MakeFolder(folder, true) != kTarvFileOK) return kTarvSysFileNotFound;
    *path = text::HostCopy(folder);
    return kTarvSysNoErr;
}

char* BundleCopyResourcePath(CFTypeRef bundle, const char* name, const char* extension, const char* subFolder) {
    auto* o = static_cast<const TarvCFObject*>(bundle);
    if (!o || o->magic != kTarvCFMagic || !o->path || !name || !extension) return nullptr;
    const std::string file = std::string(name) + "." + extension;
    if (!IsOneName(name) || !IsOneName(extension) || !IsOneName(file) || (subFolder && !IsOneName(subFolder)))
        return nullptr;
    std::string path = std::string(o->path) + "/Resources/";
    if (subFolder) path += std::string(subFolder) + "/";
    path += file;
    return IsFile(path) ? text::HostCopy(path) : nullptr;
}

int16_t WriteURLShortcut(const char* templatePath, const char* folder, const char* fileName, const char* address,
                         int32_t length) {
    if (!templatePath || !folder || !fileName || !address || length < 0 || !IsOneName(fileName))
        return kTarvSysParamErr;
    const std::string_view url(address, static_cast<size_t>(length));
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F) return kTarvSysParamErr; // a line break would add keys
    if (!IsFile(templatePath) || !IsFolder(folder)) return kTarvSysFileNotFound;
    std::ifstream in(templatePath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof()) return kTarvSysIOErr;
    std::string text = bytes.str();
    if (!ReplaceShortcutURL(text, url)) return kTarvResNotFound;
    osutil::AtomicFile out(std::string(folder) + "/" + fileName, 0600, true);
    if (out.Open() || out.Write(text) || out.Commit()) return kTarvSysIOErr;
    return kTarvSysNoErr;
}

void Install(Host& h) {
    gSystemVersion = 0x1040;
    using namespace TarvMacSystem;
    h.Define<&Gestalt>("Macintosh", kGestalt);
    h.Define<&FindFolder>("Macintosh", kFindFolder);
    h.Define<&BundleCopyResourcePath>("Macintosh", kBundleCopyResourcePath);
    h.Define<&WriteURLShortcut>("Macintosh", kWriteURLShortcut);
}

const HostModule module("system services", &Install);

} // namespace

void SetSystemVersion(int32_t version) {
    gSystemVersion = version;
}

std::string DesktopFolder() {
    return fs::ProfileRoot() + "/Desktop";
}

bool ReplaceShortcutURL(std::string& text, std::string_view address) {
    bool inSection = false;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = Trim(std::string_view(text).substr(start, end - start));
        if (!line.empty() && line.front() == '[' && line.back() == ']') {
            inSection = SameWord(Trim(line.substr(1, line.size() - 2)), "InternetShortcut");
        } else if (inSection) {
            const size_t eq = line.find('=');
            if (eq != std::string_view::npos && SameWord(Trim(line.substr(0, eq)), "URL")) {
                const size_t lineEnd = end > start && text[end - 1] == '\r' ? end - 1 : end;
                text.replace(start, lineEnd - start, "URL=" + std::string(address));
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}

} // namespace tarv::host::os
