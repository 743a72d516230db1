// Paths kept in cabinets.  The cabinets keep a path in its device-independent form, as a
// sub-cabinet with the strings "FileSystem" and "DIPath"; a path service converts between
// that form and the host's path objects (CabFilePaths.cpp installs the one over the host's
// file area; tests may put their own in its place).
#pragma once
#include <string>

namespace tarv::host::cab {

struct PathService {
    // The name of a file system (null: the default one) and the file system of a name.
    std::string (*fileSystemName)(void* fileSys);
    void* (*fileSystemByName)(const std::string& name);
    // The device-independent form of a path, a new path made from one, and its release.
    std::string (*diPath)(void* fileSys, void* path);
    void* (*fromDIPath)(void* fileSys, const std::string& diPath);
    void (*release)(void* fileSys, void* path);
};

// Installs the service (null removes it); without one the path entries raise
// kTarvCabErrNoPaths.
void SetPathService(const PathService* service);
const PathService* GetPathService();

constexpr const char* kPathFileSystemKey = "FileSystem";
constexpr const char* kPathDIPathKey = "DIPath";

} // namespace tarv::host::cab
