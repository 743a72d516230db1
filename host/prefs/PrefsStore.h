// The host's preference store: sections of named cabinets, each section kept in its own file
// under the profile root (see PrefsFormat.h for the file, fs::ProfileRoot for the root).
#pragma once
#include "PrefsFormat.h"

#include <TarvCabHFT.h>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace tarv::host::prefs {

class Store {
public:
    // The store of the current host; it starts empty on the profile root of its time.
    static Store& Get();
    void Reset(std::string root);

    const std::string& Root() const { return root_; }
    std::string FileOf(std::string_view section) const;

    // A new copy of the named cabinet, or null.
    TarvCab Read(std::string_view section, std::string_view name);
    // Takes the caller's cabinet (null removes the name).
    void Write(std::string_view section, std::string_view name, TarvCab cabinet);
    // Writes this process's changes into the section's file: under the lock of the file's
    // ".lock" file beside it, the file is read again, the cabinets written or removed here
    // since it was read are merged into it and it is replaced.  Raises kTarvPrefsErrWrite when it
    // cannot, and when the file could not be read (it then keeps what it holds).
    void Commit(std::string_view section);
    // Why the section file last failed to read or write: the file, the step and the cause;
    // empty when nothing has failed since Reset.
    const std::string& LastFailure() const { return failure_; }
    // Reads the section's file again now: its cabinets as the file holds them, with this
    // process's writes not yet committed laid over them (later commits measure those against
    // the file as read here), and the handlers of notification 91 are told.  Raises
    // kTarvPrefsErrRead, keeping what is in memory, when the file cannot be read.
    void Reread(std::string_view section);
    // Forgets what is in memory; sections are read from disk again when next used, and the
    // handlers of notification 91 are told.
    void Reload();

    // Values for this process alone, laid over the profile's: Read answers them as entries of
    // the cabinet, Write keeps them out of the section (a written value for such a key stays
    // volatile, a cabinet written without the key drops it), Commit never writes them, and
    // they go with Reset or the end of the process.  SetVolatile takes the value.
    void SetVolatile(std::string_view section, std::string_view name, std::string_view key,
                     cab::Value value);
    void RemoveVolatile(std::string_view section, std::string_view name, std::string_view key);

private:
    struct Section {
        NamedCabs cabs;          // in the order the names were first written
        std::string readFailure; // why the file could not be read
        // Per name this process wrote, the cabinet as it last saw it before writing (as read,
        // then as it last committed it; null when there was none): what Commit measures the
        // changes of the names written since the last commit against, to merge them into the
        // file as others left it.
        NamedCabs bases;
        std::set<std::string, std::less<>> changed;
    };
    Section& Load(std::string_view section);
    // The section file's cabinets, withdrawn; false with failure_ set when it cannot be read.
    // onDisk, when given, receives the file's bytes ("" and no value when there is no file).
    bool ReadFromDisk(std::string_view section, NamedCabs& cabs, std::string& readFailure,
                      std::optional<std::string>* onDisk = nullptr);
    // Notes that name changes from old, its cabinet until now; true when old became its base
    // (the caller keeps it then instead of destroying it).
    bool NoteChange(Section& s, std::string_view name, cab::Cab* old);
    // Merges the cabinets s changed since its bases into merged, the file's cabinets.  Where
    // the file still holds the base, ours itself moves into merged, its place in s.cabs null
    // until GiveBack.
    void Rebase(Section& s, NamedCabs& merged);
    // Takes the cabinets Rebase moved back into s.cabs (after a failed commit).
    static void GiveBack(Section& s, NamedCabs& merged);
    void Drop();
    cab::Cab* VolatileOf(std::string_view section, std::string_view name);
    void KeepVolatile(std::string_view section, std::string_view name, cab::Cab* written);
    // Drops the volatile value under key, or with no key every one of the cabinet.
    void DropVolatile(std::string_view section, std::string_view name, const std::string_view* key);

    std::string root_;
    std::string failure_;
    std::map<std::string, Section, std::less<>> sections_;
    std::map<std::string, NamedCabs, std::less<>> volatile_; // by section
};

} // namespace tarv::host::prefs
