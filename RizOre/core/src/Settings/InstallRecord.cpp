/*
 * Keeps a record on disk of the password entries an install is about to create, so that an install
 * cut short can be undone. Write notes the lockbox identifiers and the preference cabinets that
 * will name them, and Remove deletes the record once the preferences are written. If the process
 * dies in between, the next InstallRecord finds the record, takes the lock and removes the
 * identifiers that no preference names. All changes to the record happen under a lock file in the
 * security folder.
 */
#include "RizOre/Settings/InstallRecord.h"

#include "RizOre/Settings/CabSettings.h"
#include "RizOre/Settings/SettingsError.h"
#include "RizOre/Settings/SettingsText.h"

#include "HostFrame.h"
#include "LockboxEntries.h"

#include <osutil/AtomicFile.h>
#include <osutil/FileLock.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace settings {
namespace {

const char kLockName[] = "SettingsInstall.lock";
const char kRecordName[] = "SettingsInstall.pending";
constexpr int kMaxDepth = 32;

std::string Cause(const std::string& doing, const std::string& path, int err) {
    return "cannot " + doing + " " + path + ": " + std::strerror(err);
}

// The record's lines: "cabinet" TAB section TAB name, and "entry" TAB identifier.
std::string RecordText(const std::vector<std::string>& ids,
                       const std::vector<PrefCabinet>& cabinets) {
    // ReadRecord splits at line ends and at the first two tabs, so no part may contain a line end
    // and a section no tab.
    std::string out;
    for (const PrefCabinet& c : cabinets)
        out += "cabinet\t" + c.first + "\t" + c.second + "\n";
    for (const std::string& id : ids)
        out += "entry\t" + id + "\n";
    return out;
}

// The record at path; false when there is none (or it cannot be read, with err set).
bool ReadRecord(const std::string& path, std::vector<std::string>& ids,
                std::vector<PrefCabinet>& cabinets, int& err) {
    err = 0;
    // Without O_NONBLOCK, opening a pipe at this path would wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) err = errno;
        return false;
    }
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            break;
        }
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    // A partly read record is refused: working from a shortened list would leave entries behind
    // once the record is deleted.
    if (err) return false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // For "cabinet", tab, "A", tab, "B" the first tab is at 7, the rest is "A", tab, "B", and
        // its tab at 1 splits it into A and B. Lines of another shape are ignored.
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string kind = line.substr(0, tab), rest = line.substr(tab + 1);
        if (kind == "entry" && !rest.empty()) ids.push_back(rest);
        const size_t second = rest.find('\t');
        if (kind == "cabinet" && second != std::string::npos)
            cabinets.emplace_back(rest.substr(0, second), rest.substr(second + 1));
    }
    return true;
}

// Searches strings, texts and nested cabinets for a value equal to id; keys are not compared. The
// top cabinet has depth 0, and anything nested below depth 32 is not searched, which bounds the
// recursion.
bool Names(const CHxCab& cab, const std::string& id, int depth) {
    if (cab.IsEmpty() || depth > kMaxDepth) return false;
    for (const std::string& key : cab.Keys()) {
        switch (cab.GetType(key.c_str())) {
        case 4:
            if (const char* s = cab.GetString(key.c_str()); s && id == s) return true;
            break;
        case 5: {
            CHxText borrowed = cab.GetText(key.c_str());
            const std::string text = TextUTF8(borrowed);
            if (text == id) return true;
            break;
        }
        case 8: {
            CHxCab sub = cab.GetCab(key.c_str());
            const bool found = Names(sub, id, depth + 1);
            if (found) return true;
            break;
        }
        default: break;
        }
    }
    return false;
}

// Under the lock: the record left in folder undone where its preferences were not written.
// Raises SettingsInstallError when it stays.
void Finish(const std::string& folder) {
    const std::string path = folder + kRecordName;
    std::vector<std::string> ids;
    std::vector<PrefCabinet> cabinets;
    int err = 0;
    if (!ReadRecord(path, ids, cabinets, err)) {
        if (err) throw SettingsInstallError(Cause("read", path, err));
        return;
    }
    // This process may have read the preferences before the killed install committed them.
    if (!RereadCabinets(cabinets))
        throw SettingsInstallError("the preferences that name its passwords cannot be read");
    for (const std::string& id : ids) {
        // A preference that names the entry shows that the install got as far as writing it, so
        // the password is in use and stays.
        if (PreferencesName(cabinets, id)) continue;
        std::string why;
        try {
            LockboxRemoveEntry(id.c_str(), &why);
        } catch (...) {
            // Leaving by an exception keeps the record on disk, so the undo can be tried again
            // later.
            throw SettingsInstallError(why.empty() ? "the password lockbox cannot be changed"
                                                   : why);
        }
    }
    // Deleted last: if the process dies during the removals, the record still lists every
    // identifier. A record already gone is no error.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw SettingsInstallError(Cause("remove", path, errno));
    osutil::SyncFolder(folder);
}

bool RecordExists(const std::string& folder) {
    return !folder.empty() && ::access((folder + kRecordName).c_str(), F_OK) == 0;
}

} // namespace

bool RereadCabinets(const std::vector<PrefCabinet>& cabinets) {
    std::vector<std::string> sections;
    for (const PrefCabinet& c : cabinets) {
        // Cabinets often share a section, and one reread covers them all: (A, x), (A, y), (B, z)
        // rereads A and B once each.
        if (std::find(sections.begin(), sections.end(), c.first) != sections.end()) continue;
        sections.push_back(c.first);
        try {
            RereadPreferences(c.first);
        } catch (const asraise_error&) {
            return false;
        }
    }
    return true;
}

bool PreferencesName(const std::vector<PrefCabinet>& cabinets, const std::string& id) {
    for (const PrefCabinet& c : cabinets) {
        CHxCab pref = CHxCab::Adopt(ReadPreference(c.first, c.second));
        if (Names(pref, id, 0)) return true;
    }
    return false;
}

// A record left behind makes the lock compulsory, and a failure then leaves the constructor as an
// exception. With no record, the lock is taken early only if hold asks for it.
InstallRecord::InstallRecord(bool hold) : folder_(UserSecurityFolder()) {
    if (RecordExists(folder_)) {
        Lock();
    } else if (hold) {
        try {
            Lock();
        } catch (const SettingsInstallError&) {
            // Only an install that has passwords to record needs the lock: Write tries again.
        }
    }
}

// Gives up the lock with lock_ but does not touch the record, so one that was not removed stays
// for the next run.
InstallRecord::~InstallRecord() {
}

void InstallRecord::Lock() {
    if (lock_) return;
    if (folder_.empty()) throw SettingsInstallError("the security folder cannot be found");
    std::error_code ec;
    // The error code is not examined: if the folder cannot be made, the lock below fails and
    // supplies the message.
    std::filesystem::create_directories(folder_, ec);
    const std::string path = folder_ + kLockName;
    auto lock = std::make_unique<osutil::FileLock>(path);
    if (!lock->Held()) throw SettingsInstallError(lock->Message());
    lock_ = std::move(lock);
    Finish(folder_);
}

// Has to come before the passwords enter the lockbox, since an identifier missing from the record
// cannot be undone. It replaces any earlier record, so ids must be the full list.
void InstallRecord::Write(const std::vector<std::string>& ids,
                          const std::vector<PrefCabinet>& cabinets) {
    Lock();
    const std::string path = folder_ + kRecordName;
    if (int err = osutil::ReplaceFile(path, RecordText(ids, cabinets), 0600))
        throw SettingsInstallError(Cause("write", path, err));
}

// Belongs after the preferences are written. If the unlink fails, nothing is lost: Finish later
// finds the identifiers named by the preferences and keeps them.
void InstallRecord::Remove() {
    if (!lock_) return;
    const std::string path = folder_ + kRecordName;
    if (::unlink(path.c_str()) == 0) osutil::SyncFolder(folder_);
}

bool FinishInterruptedInstall() {
    try {
        // The constructor does the work: it finishes a pending record or throws, and without one
        // it returns at once.
        InstallRecord record;
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace settings
