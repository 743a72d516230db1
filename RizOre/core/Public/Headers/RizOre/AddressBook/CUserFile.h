// CUserFile: one of the plug-in's user data files, an object-layer document whose first line is
// "%QVKLINE-2.1" in place of the PDF header.  Its root holds the Qvk dictionary (type "Qvk",
// the data version "V") with the User dictionary inside, where the owner keeps its data.
// Opening checks the header, both typed dictionaries and the version (0x10000 and 0x10001
// pass); saving rewrites the whole file through a replacing write and reads it back.  A failed
// save leaves the document open and dirty, so nothing held in memory is lost and the next save
// tries again; the destructor writes what is pending and never throws (a failure is logged).
#pragma once
#include "CHxPathName.h"
#include "CQelDoc.h"
#include "CQelObj.h"

#include <cstdint>

class CUserFile {
public:
    static constexpr uint32_t kVersion = 0x10001;    // the data version written
    static constexpr uint32_t kPrevVersion = 0x10000; // read, and converted by the owner

    explicit CUserFile(const CHxPathName& path);
    virtual ~CUserFile();
    CUserFile(const CUserFile&) = delete;
    CUserFile& operator=(const CUserFile&) = delete;

    // Reads the file; on failure the object is closed again and the error propagates.
    void Open();
    // A new, empty file in memory, marked dirty; nothing is written before a save.
    void Create();
    bool IsOpen() const { return !doc_.IsEmpty(); }
    // Writes the file, then reads it back: open and clean afterwards.  Handles of the
    // dictionaries taken before are stale.
    virtual void Save();
    virtual void MarkDirty() { dirty_ = true; }
    // With save and a dirty file, writes it first (a failed write throws and leaves the file
    // open); then closes the document.
    void Close(bool save);

    uint32_t DataVersion() const { return version_; }
    const CHxPathName& Path() const { return path_; }
    const CQelDoc& Doc() const { return doc_; }
    CQelObj QvkDict() const { return qvk_; }
    CQelObj UserDict() const { return user_; }
    bool IsDirty() const { return dirty_; }

protected:
    // Runs before a write replaces the file at the path.
    virtual void BeforeWrite() {}
    // Close(true) that never throws: a failed write is logged and the changes dropped.  A
    // derived class with its own BeforeWrite calls it from its destructor.
    void CloseLogged() noexcept;

private:
    void Write();
    void Drop();

    uint32_t version_ = kVersion;
    CHxPathName path_;
    CQelDoc doc_;
    CQelObj qvk_;
    CQelObj user_;
    bool dirty_ = false;
};

// The dictionary under key in dict whose "Type" is the name key itself; the null object when
// there is none of that kind.
CQelObj TypedDict(const CQelObj& dict, const char* key);
