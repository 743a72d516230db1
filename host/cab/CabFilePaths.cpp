// The path service of the cabinets over the host's file area: a path's device-independent
// form is its absolute path, and a file system is known by the name of its atom.
#include "CabPaths.h"
#include "core/Host.h"
#include "fs/FileSystem.h"

namespace tarv::host::cab {
namespace {

std::string FileSystemName(void* fileSys) {
    auto fs = static_cast<TarvFileSys>(fileSys);
    if (!fs || !fs::IsFileSys(fs)) fs = fs::DiskFileSys();
    const char* name = Host::Get().AtomName(fs->fileSysName());
    return name ? name : "";
}

void* FileSystemByName(const std::string& name) {
    for (TarvFileSys fs : {fs::DiskFileSys(), fs::AltFileSys(), fs::EmbeddedFileSys()})
        if (FileSystemName(const_cast<TarvFileSysRec*>(fs)) == name)
            return const_cast<TarvFileSysRec*>(fs);
    return const_cast<TarvFileSysRec*>(fs::DiskFileSys());
}

std::string DIPath(void*, void* path) {
    return fs::PathRec(static_cast<TarvPath>(path)).path;
}

void* FromDIPath(void* fileSys, const std::string& di) {
    auto fs = static_cast<TarvFileSys>(fileSys);
    return fs::NewPath(fs ? fs : fs::DiskFileSys(), fs::Normalise(di));
}

void Release(void*, void* path) {
    fs::ReleasePath(static_cast<TarvPath>(path));
}

const PathService kFilePaths{&FileSystemName, &FileSystemByName, &DIPath, &FromDIPath, &Release};

void Install(Host&) {
    SetPathService(&kFilePaths);
}

const HostModule module("HxExtra cabinet paths", &Install);

} // namespace
} // namespace tarv::host::cab
