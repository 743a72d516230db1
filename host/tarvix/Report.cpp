#include "Report.h"

#include "core/Host.h"
#include "fs/FileSystem.h"
#include "ui/script/Script.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvix {

void Complain(std::string_view message) {
    std::string line = "tarvix: " + tarv::host::ui::VisibleText(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

int WithHostFrame(const std::function<int()>& body,
                  const std::function<std::string(uint32_t code)>& describe) {
    auto& host = tarv::host::Host::Get();
    size_t depth = host.FrameDepth();
    host.PushFrame(nullptr, nullptr);
    auto pop = [&] {
        while (host.FrameDepth() > depth)
            host.PopFrame();
    };
    try {
        int rc = body();
        pop();
        return rc;
    } catch (const tarv::host::HostRaise& r) {
        pop();
        std::string why = describe ? describe(r.code) : std::string();
        if (why.empty()) {
            char code[32];
            std::snprintf(code, sizeof code, "0x%08X", r.code);
            why = std::string("the host failed with error ") + code;
        }
        Complain(why);
        return kExitHost;
    }
}

namespace {

// Why a folder of the profile cannot be used ("" when it can, or is not there yet: it is made
// when it is needed).
std::string FolderTrouble(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? "" : std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (access(path.c_str(), R_OK | W_OK | X_OK) != 0) return std::strerror(errno);
    return "";
}

// Why one of the preference files cannot be read; "" when each can.
std::string PreferencesTrouble(const std::string& folder, std::string& file) {
    DIR* d = opendir(folder.c_str());
    if (!d) return errno == ENOENT ? "" : std::strerror(errno);
    std::string why;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() <= 6 || name.compare(name.size() - 6, 6, ".prefs") != 0) continue;
        file = folder + "/" + name;
        const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (fd < 0)
            why = std::strerror(errno);
        else if (fstat(fd, &st) != 0)
            why = std::strerror(errno);
        else if (S_ISDIR(st.st_mode))
            why = std::strerror(EISDIR);
        else if (!S_ISREG(st.st_mode))
            why = "it is not a regular file";
        // Read through once: a file that opens may still fail to read.
        char piece[4096];
        for (ssize_t n = 1; why.empty() && n > 0;)
            if ((n = read(fd, piece, sizeof piece)) < 0) why = std::strerror(errno);
        if (fd >= 0) close(fd);
        if (!why.empty()) break;
    }
    closedir(d);
    return why;
}

} // namespace

bool ProfileUsable() {
    bool named = false;
    for (const char* name : {"TARVIX_HOME", "XDG_CONFIG_HOME", "HOME"})
        if (const char* v = std::getenv(name); v && *v) named = true;
    if (!named) {
        Complain("no profile folder: TARVIX_HOME, XDG_CONFIG_HOME and HOME are all unset; set "
                 "TARVIX_HOME to the folder tarvix keeps its profile in");
        return false;
    }
    const std::string root = tarv::host::fs::ProfileRoot();
    std::string why = FolderTrouble(root), file;
    if (!why.empty()) {
        Complain("cannot use the profile folder " + root + ": " + why);
        return false;
    }
    const std::string preferences = root + "/Preferences";
    why = FolderTrouble(preferences);
    if (!why.empty()) {
        Complain("cannot use the profile's preferences folder " + preferences + ": " + why);
        return false;
    }
    why = PreferencesTrouble(preferences, file);
    if (!why.empty()) {
        Complain("cannot read the profile's preferences " + file + ": " + why);
        return false;
    }
    return true;
}

} // namespace tarvix
