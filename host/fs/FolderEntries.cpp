// Standard folders under the profile root ("TarvView" 335 and 336, "TarvViewUserInterface"
// 462) and the splitting of item names ("TarvView" 341 and 487).
#include "FileSystem.h"

#include "core/Host.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <sys/stat.h>

namespace tarv::host::fs {
namespace {

const char* KindFolder(int32_t kind) {
    switch (kind) {
    case TarvStandardFolder::kRoot:
        return "";
    case TarvStandardFolder::kPreferences:
        return "Preferences";
    case TarvStandardFolder::kPlugIns:
        return "Plug-ins";
    case TarvStandardFolder::kTemp:
        return "Temp";
    case TarvStandardFolder::kDocuments:
        return "Documents";
    case TarvStandardFolder::kStamps:
        return "Stamps";
    case TarvStandardFolder::kForms:
        return "Forms";
    case TarvStandardFolder::kJavaScripts:
        return "JavaScripts";
    case TarvStandardFolder::kDictionaries:
        return "Dictionaries";
    case TarvStandardFolder::kFonts:
        return "Fonts";
    case TarvStandardFolder::kHelp:
        return "Help";
    case TarvStandardFolder::kEnvelopes:
        return "Envelopes";
    case TarvStandardFolder::kCache:
        return "Cache";
    case TarvStandardFolder::kSequences:
        return "Sequences";
    case TarvStandardFolder::kCollections:
        return "Collections";
    case TarvStandardFolder::kSignatures:
        return "Signatures";
    case TarvStandardFolder::kMultimedia:
        return "Multimedia";
    case TarvStandardFolder::kSecurity:
        return "Security";
    case TarvStandardFolder::kSpelling:
        return "Spelling";
    case TarvStandardFolder::kTemplates:
        return "Templates";
    case TarvStandardFolder::kSecurityResources:
        return "Resources/Security";
    case TarvStandardFolder::kUpdates:
        return "Updates";
    case TarvStandardFolder::kTasks:
        return "Tasks";
    case TarvStandardFolder::kEnvelopeTemplates:
        return "Envelopes/Templates";
    case TarvStandardFolder::kColor:
        return "Color";
    case TarvStandardFolder::kServices:
        return "Services";
    default:
        return nullptr;
    }
}

// The folder's path, or an error code.
int32_t FolderPath(int32_t category, int32_t kind, std::string& out) {
    const char* sub = KindFolder(kind);
    if (!sub || (category != 0 && category != 1)) return kTarvFileErrUnknownKind;
    out = ProfileRoot() + (category == 0 ? "/User" : "/Application");
    if (*sub) out += std::string("/") + sub;
    return kTarvFileOK;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Clear(TarvFileSys* fs, TarvPath* path) {
    if (fs) *fs = nullptr;
    if (path) *path = nullptr;
}

int32_t Answer(const std::string& p, TarvFileSys* fs, TarvPath* path) {
    if (fs) *fs = DiskFileSys();
    if (path) *path = NewPath(DiskFileSys(), p);
    return kTarvFileOK;
}

// A folder of the profile that cannot be had is told once, with the cause: the caller only
// learns that there is none.
void SayNoFolder(const std::string& p, int err) {
    static std::set<std::string> said;
    if (!said.insert(p).second) return;
    struct stat st;
    const std::string cause = lstat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)
                                  ? "it is not a folder"
                                  : std::strerror(err ? err : ENOENT);
    std::fprintf(stderr, "tarvix host: the profile folder %s cannot be used: %s\n", p.c_str(),
                 cause.c_str());
}

int32_t Folder(int32_t category, int32_t kind, int16_t create, TarvFileSys* fs, TarvPath* path) {
    Clear(fs, path);
    std::string p;
    if (int32_t rc = FolderPath(category, kind, p)) return rc;
    if (create) {
        if (int32_t rc = MakeFolder(p, true)) {
            SayNoFolder(p, errno);
            return rc;
        }
    }
    if (!IsFolder(p)) {
        if (create) SayNoFolder(p, errno);
        return kTarvFileErrNotFound;
    }
    return Answer(p, fs, path);
}

int32_t ItemIn(int32_t category, int32_t kind, const std::string& name, TarvFileSys* fs,
               TarvPath* path) {
    Clear(fs, path);
    std::string p;
    if (int32_t rc = FolderPath(category, kind, p)) return rc;
    if (!IsItemName(name)) return kTarvFileErrBadName;
    if (!IsFolder(p)) return kTarvFileErrNotFound;
    return Answer(JoinName(p, name), fs, path);
}

int32_t FileInFolder(int32_t category, int32_t kind, const char* name, TarvFileSys* fs,
                     TarvPath* path) {
    if (!name) BadHandle();
    return ItemIn(category, kind, name, fs, path);
}

int32_t FileInUserFolder(int32_t kind, TarvText name, TarvFileSys* fs, TarvPath* path) {
    if (!name) BadHandle();
    return ItemIn(0, kind, text::ToUTF8(text::Units(name)), fs, path);
}

// 0 no name, 1 a name without extension, 2 a name and an extension.
int32_t Split(TarvPath path, std::string& base, std::string& ext) {
    if (!path) BadHandle();
    std::string name = NameOf(PathRec(path).path);
    if (name.empty()) return 0;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
        base = name;
        return 1;
    }
    base = name.substr(0, dot);
    ext = name.substr(dot + 1);
    return 2;
}

int32_t SplitName(TarvFileSys, TarvPath path, int32_t, const char* const*, char** base,
                  char** extension) {
    if (base) *base = nullptr;
    if (extension) *extension = nullptr;
    std::string b, e;
    int32_t n = Split(path, b, e);
    if (n > 0 && base) *base = text::HostCopy(b);
    if (n == 2 && extension) *extension = text::HostCopy(e);
    return n;
}

int32_t SplitNameText(TarvFileSys, TarvPath path, uint32_t, int32_t, const char* const*,
                      TarvText base, char** extension) {
    if (extension) *extension = nullptr;
    std::string b, e;
    int32_t n = Split(path, b, e);
    if (base) text::SetUnits(base, text::FromUTF8(b));
    if (n == 2 && extension) *extension = text::HostCopy(e);
    return n;
}

void Install(Host& h) {
    using namespace TarvStandardFolder;
    h.Define<&Folder>("TarvView", kFolder);
    h.Define<&FileInFolder>("TarvView", kFileInFolder);
    h.Define<&SplitName>("TarvView", kSplitName);
    h.Define<&SplitNameText>("TarvView", kSplitNameText);
    h.Define<&FileInUserFolder>("TarvViewUserInterface", TarvUserFile::kFileInUserFolder);
}

const HostModule module("TarvView folders", &Install);

} // namespace
} // namespace tarv::host::fs
