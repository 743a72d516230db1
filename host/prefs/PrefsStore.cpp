#include "PrefsStore.h"

#include "Notifications.h"
#include "PrefsMerge.h"
#include "core/Host.h"
#include "fs/FileSystem.h"

#include <TarvPrefsHFT.h>
#include <osutil/AtomicFile.h>
#include <osutil/FileLock.h>
#include <osutil/StoredFile.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarv::host::prefs {
namespace {

[[noreturn]] void Fail(uint32_t code) {
    Host::Get().Raise(code);
}

bool MakeDirs(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i < dir.size() && dir[i] != '/') continue;
        std::string part = dir.substr(0, i);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Replaces path by bytes (osutil::ReplaceFile), making its folder first.  Answers 0 or the
// errno, with the step that failed.
int ReplaceFile(const std::string& path, std::string_view bytes, const char*& step) {
    step = "make the folder";
    if (!MakeDirs(path.substr(0, path.rfind('/')))) return errno;
    return osutil::ReplaceFile(path, bytes, 0600, &step);
}


void DestroyAll(NamedCabs& cabs) {
    for (auto& nc : cabs)
        if (nc.second) cab::DestroyCab(nc.second, true);
    cabs.clear();
}

constexpr size_t kMaxSectionFile = 256u << 20;

// The file's bytes; false with cause set when it cannot be read (a missing file reads as empty
// and true).  A pipe or a device at the path is refused, never waited on or read without end.
bool ReadFile(const std::string& path, std::string& out, bool& exists, std::string& cause) {
    out.clear();
    exists = false;
    osutil::SecretBytes bytes;
    const int err = osutil::ReadStoredFile(path, kMaxSectionFile, bytes);
    if (err == ENOENT || err == ENOTDIR) return true; // no such file
    exists = true;
    if (err) {
        cause = osutil::StoredFileFailure(err, kMaxSectionFile);
        return false;
    }
    out.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
}

std::string FileName(std::string_view section) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : section) {
        if (std::isalnum(c) || c == '_' || c == '-') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + ".prefs";
}

NamedCabs::iterator FindName(NamedCabs& cabs, std::string_view name) {
    for (auto it = cabs.begin(); it != cabs.end(); ++it)
        if (it->first == name) return it;
    return cabs.end();
}

// Takes the value under key out of c, nothing released; false when c has none.
bool TakeEntry(cab::Cab& c, std::string_view key, cab::Value& out) {
    std::unique_ptr<cab::Entry> e = cab::Take(c, key);
    if (!e) return false;
    out = std::move(e->value);
    return true;
}

// Puts copies of over's entries into into.
void Overlay(cab::Cab& into, const cab::Cab& over) {
    cab::Cab* copy = cab::Copy(over);
    for (auto& e : copy->entries) {
        cab::Value v = std::move(e.value);
        e.value = cab::Value{};
        cab::Put(into, e.key.c_str(), std::move(v));
    }
    cab::DestroyCab(copy, true);
}

void Install(Host&) {
    Store::Get().Reset(fs::ProfileRoot());
}

const HostModule module("Preference store", &Install);

} // namespace

Store& Store::Get() {
    static auto* store = new Store; // never destroyed: its cabinets stay reachable at exit
    return *store;
}

void Store::Reset(std::string root) {
    for (auto& [name, section] : sections_) {
        for (auto& nc : section.cabs)
            cab::Forget(nc.second);
        for (auto& nc : section.bases)
            if (nc.second) cab::Forget(nc.second);
    }
    sections_.clear();
    for (auto& [name, cabs] : volatile_)
        for (auto& nc : cabs)
            cab::Forget(nc.second);
    volatile_.clear();
    failure_.clear();
    root_ = std::move(root);
}

std::string Store::FileOf(std::string_view section) const {
    return root_ + "/Preferences/" + FileName(section);
}

bool Store::ReadFromDisk(std::string_view section, NamedCabs& cabs, std::string& readFailure,
                         std::optional<std::string>* onDisk) {
    std::string path = FileOf(section), bytes, error;
    bool exists = false;
    std::string cause;
    if (!ReadFile(path, bytes, exists, cause)) {
        // Read as empty, but never written over: what the file holds is not known.
        failure_ = readFailure = "cannot read " + path + ": " + cause;
        std::fprintf(stderr, "tarvix host: %s\n", failure_.c_str());
        return false;
    }
    if (onDisk && exists) *onDisk = bytes;
    if (exists && !ReadSection(bytes, section, cabs, &error)) {
        // Keep the unreadable file beside the next one rather than overwrite it.
        std::string aside = path + ".unreadable";
        std::fprintf(stderr, "tarvix host: %s: %s; moved to %s\n", path.c_str(), error.c_str(),
                     aside.c_str());
        rename(path.c_str(), aside.c_str());
    }
    for (auto& nc : cabs)
        cab::Withdraw(nc.second);
    return true;
}

Store::Section& Store::Load(std::string_view section) {
    if (auto it = sections_.find(section); it != sections_.end()) return it->second;
    NamedCabs cabs;
    std::string readFailure;
    ReadFromDisk(section, cabs, readFailure);
    Section& s = sections_[std::string(section)];
    s.cabs = std::move(cabs);
    s.readFailure = std::move(readFailure);
    return s;
}

namespace {

cab::Cab* WithdrawnCopy(const NamedCabs& cabs, std::string_view name) {
    auto it = FindName(const_cast<NamedCabs&>(cabs), name);
    if (it == cabs.end() || !it->second) return nullptr;
    cab::Cab* copy = cab::Copy(*it->second);
    cab::Withdraw(copy);
    return copy;
}

// Sets name's cabinet in cabs to c (null removes the name), destroying the one it replaces.
void Replace(NamedCabs& cabs, std::string_view name, cab::Cab* c) {
    auto it = FindName(cabs, name);
    if (it == cabs.end()) {
        cabs.emplace_back(std::string(name), c);
        return;
    }
    if (it->second) cab::DestroyCab(it->second, true);
    it->second = c;
}

} // namespace

namespace {

bool HoldsPointers(const cab::Cab& c) {
    for (auto& e : c.entries)
        if (e.value.type == kTarvCabPointer ||
            (e.value.type == kTarvCabCab && HoldsPointers(*e.value.cab)))
            return true;
    return false;
}

} // namespace

void Store::Rebase(Section& s, NamedCabs& merged) {
    for (const std::string& name : s.changed) {
        auto ours = FindName(s.cabs, name);
        auto theirs = FindName(merged, name);
        const cab::Cab* base = FindName(s.bases, name)->second;
        cab::Cab* mine = ours == s.cabs.end() ? nullptr : ours->second;
        cab::Cab* other = theirs == merged.end() ? nullptr : theirs->second;
        if (mine && (!other || (base && cab::Equal(*base, *other))) && !HoldsPointers(*mine)) {
            // Nobody else changed it: the merge would be a copy of ours, which goes instead.
            Replace(merged, name, mine);
            ours->second = nullptr;
            continue;
        }
        cab::Cab* result = Merge(base, mine, other);
        if (result) cab::Withdraw(result);
        Replace(merged, name, result);
        if (!result) merged.erase(FindName(merged, name));
    }
}

void Store::GiveBack(Section& s, NamedCabs& merged) {
    for (auto& nc : s.cabs) {
        if (nc.second) continue;
        auto it = FindName(merged, nc.first);
        if (it == merged.end()) continue;
        nc.second = it->second;
        it->second = nullptr;
    }
}

bool Store::NoteChange(Section& s, std::string_view name, cab::Cab* old) {
    s.changed.emplace(name);
    if (FindName(s.bases, name) != s.bases.end()) return false;
    s.bases.emplace_back(std::string(name), old);
    return true;
}

TarvCab Store::Read(std::string_view section, std::string_view name) {
    Section& s = Load(section);
    auto it = FindName(s.cabs, name);
    const cab::Cab* over = VolatileOf(section, name);
    if (it == s.cabs.end() && !over) return nullptr;
    cab::Cab* out = it == s.cabs.end() ? cab::NewCab() : cab::Copy(*it->second);
    if (over) {
        try {
            Overlay(*out, *over);
        } catch (...) {
            cab::DestroyCab(out);
            throw;
        }
    }
    return cab::Handle(out);
}

void Store::Write(std::string_view section, std::string_view name, TarvCab cabinet) {
    Section& s = Load(section);
    cab::Cab* taken = nullptr;
    if (cabinet) {
        taken = &cab::Resolve(cabinet);
        cab::Withdraw(taken);
    }
    KeepVolatile(section, name, taken);
    auto it = FindName(s.cabs, name);
    cab::Cab* old = it == s.cabs.end() ? nullptr : it->second;
    // The first change keeps the cabinet it replaces as its base.
    if (NoteChange(s, name, old)) old = nullptr;
    if (!taken) {
        if (it != s.cabs.end()) s.cabs.erase(it);
    } else if (it != s.cabs.end()) {
        it->second = taken;
    } else {
        s.cabs.emplace_back(std::string(name), taken);
    }
    if (old) cab::DestroyCab(old, true);
}

void Store::Commit(std::string_view section) {
    Section& s = Load(section);
    std::string path = FileOf(section);
    if (!s.readFailure.empty()) {
        failure_ = s.readFailure + "; it is kept as it is";
        Fail(kTarvPrefsErrWrite);
    }
    // Nothing written since the last commit: the file is neither locked, read nor written.
    if (s.changed.empty()) return;
    if (!MakeDirs(path.substr(0, path.rfind('/')))) {
        failure_ = "cannot write " + path + " (make the folder): " + std::strerror(errno);
        Fail(kTarvPrefsErrWrite);
    }
    const osutil::FileLock lock(path + ".lock");
    if (!lock.Held()) {
        failure_ = "cannot write " + path + ": " + lock.Message();
        Fail(kTarvPrefsErrWrite);
    }
    // Another process may have written the file since it was read: take its content and lay
    // this process's changes over it.
    NamedCabs merged;
    std::string readFailure;
    std::optional<std::string> onDisk;
    if (!ReadFromDisk(section, merged, readFailure, &onDisk)) {
        failure_ = readFailure + "; it is kept as it is";
        Fail(kTarvPrefsErrWrite);
    }
    try {
        Rebase(s, merged);
        // Every writer holds the lock: what a killed one left beside the file can go.
        osutil::RemoveLeftovers(path);
        const char* step = "";
        // A commit that changes nothing leaves the file alone (no rewrite, no flush).
        const std::string bytes = WriteSection(section, merged);
        if (int err = onDisk == bytes ? 0 : ReplaceFile(path, bytes, step)) {
            failure_ = "cannot write " + path + " (" + step + "): " + std::strerror(err);
            Fail(kTarvPrefsErrWrite);
        }
    } catch (...) {
        GiveBack(s, merged);
        DestroyAll(merged);
        throw;
    }
    // What this process held before is merged into what was written: it goes first, before
    // the bases are copied.
    DestroyAll(s.cabs);
    s.cabs = std::move(merged);
    // Reads answer the file as written, and later changes are measured against it: an item of
    // a list that another process changed meanwhile is not taken for one added here again.
    for (const std::string& name : s.changed)
        Replace(s.bases, name, WithdrawnCopy(s.cabs, name));
    s.changed.clear();
}

void Store::Reread(std::string_view section) {
    Section& s = Load(section);
    NamedCabs disk;
    std::string readFailure;
    if (!ReadFromDisk(section, disk, readFailure)) Fail(kTarvPrefsErrRead);
    // The file's cabinets become the bases of the names changed here (copies) and what the
    // changes are merged into (the cabinets read themselves).
    NamedCabs bases;
    NamedCabs merged;
    try {
        for (const std::string& name : s.changed)
            bases.emplace_back(name, WithdrawnCopy(disk, name));
        merged = std::move(disk);
        disk.clear();
        Rebase(s, merged);
    } catch (...) {
        GiveBack(s, merged);
        DestroyAll(merged);
        DestroyAll(disk);
        DestroyAll(bases);
        throw;
    }
    for (auto& nc : bases)
        Replace(s.bases, nc.first, nc.second);
    DestroyAll(s.cabs);
    s.cabs = std::move(merged);
    s.readFailure.clear();
    notify::Send(TarvNotify::kPrefsReloaded);
}

void Store::Drop() {
    auto sections = std::move(sections_);
    sections_.clear();
    for (auto& [name, section] : sections) {
        DestroyAll(section.cabs);
        DestroyAll(section.bases);
    }
}

cab::Cab* Store::VolatileOf(std::string_view section, std::string_view name) {
    auto s = volatile_.find(section);
    if (s == volatile_.end()) return nullptr;
    auto it = FindName(s->second, name);
    return it == s->second.end() ? nullptr : it->second;
}

void Store::KeepVolatile(std::string_view section, std::string_view name, cab::Cab* written) {
    cab::Cab* over = VolatileOf(section, name);
    if (!over) return;
    if (!written) {
        DropVolatile(section, name, nullptr);
        return;
    }
    std::vector<std::string> keys;
    for (auto& e : over->entries)
        keys.push_back(e.key);
    for (const std::string& key : keys) {
        cab::Value v;
        if (TakeEntry(*written, key, v))
            cab::Put(*over, key.c_str(), std::move(v));
        else
            cab::Remove(*over, key);
    }
    if (over->entries.empty()) DropVolatile(section, name, nullptr);
}

void Store::SetVolatile(std::string_view section, std::string_view name, std::string_view key,
                        cab::Value value) {
    if (value.type == kTarvCabCab) cab::Withdraw(value.cab);
    cab::Cab* over = VolatileOf(section, name);
    if (!over) {
        over = cab::NewCab();
        cab::Withdraw(over);
        volatile_[std::string(section)].emplace_back(std::string(name), over);
    }
    cab::Put(*over, std::string(key).c_str(), std::move(value));
}

void Store::RemoveVolatile(std::string_view section, std::string_view name, std::string_view key) {
    DropVolatile(section, name, &key);
}

void Store::DropVolatile(std::string_view section, std::string_view name,
                         const std::string_view* key) {
    auto s = volatile_.find(section);
    if (s == volatile_.end()) return;
    auto it = FindName(s->second, name);
    if (it == s->second.end()) return;
    if (key) cab::Remove(*it->second, *key);
    if (!key || it->second->entries.empty()) {
        cab::DestroyCab(it->second, true);
        s->second.erase(it);
    }
}

void Store::Reload() {
    Drop();
    notify::Send(TarvNotify::kPrefsReloaded);
}

} // namespace tarv::host::prefs
