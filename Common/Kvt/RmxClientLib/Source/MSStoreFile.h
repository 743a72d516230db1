// The store engine's files.  The data file at the store's path holds the whole store (tables,
// their schemas and their records, encrypted, under a keyed digest), so that a commit is one
// replace of that one file: a temporary file beside it, flushed and renamed over it.  The
// index file (the path followed by "i") marks the format.  Stores of format 1 kept the schemas
// and the commit's generation in the index file and the records in the data file; they are
// read as they are, and their first commit writes format 2.
#pragma once
#include <osutil/FileLock.h>
#include "MSTypedStore.h"

#include <sys/types.h>

namespace ms {

// A plain copy of a secret, in a buffer that is wiped when it goes.
HxUtil::SecretBytes Plain(const HxCrypt::CSecData& secret);

using Fields = std::map<std::string, HxCrypt::CSecData>;

struct TableImage {
    std::vector<MSSchemaObj::Field> fields;
    std::map<uint64_t, Fields> records;
};

struct StoreImage {
    uint64_t generation = 0; // counts commits
    uint64_t nextId = 1;
    std::map<std::string, TableImage> tables;
    uint32_t format = 0; // of the files it was read from; 0 when it was not read
};

// The keys of a store, derived from its key item.
struct StoreKeys {
    HxCrypt::CSecData encryption;
    HxCrypt::CSecData digest;
};
StoreKeys DeriveKeys(const HxUtil::IConstMem& keyItem);

std::string IndexPath(const std::string& path);
std::string KeyItemName(const std::string& path);

// What the two files are on disk now, to tell whether another process has committed.
struct FileStamp {
    dev_t device[2] = {};
    ino_t inode[2] = {};
    off_t size[2] = {};
    int64_t modified[2] = {};
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);

// kIO when a file the store needs cannot be read (missing, not a plain file, a failed read);
// kDamaged or kBadKey only when the bytes read are not a store under these keys.
StoreImage ReadImage(const std::string& path, const StoreKeys& keys);
// Commits the image in format 2: one replace of the data file, the index file marked before a
// new store's data file and after an earlier-format store's.  Sets the image's format.
void WriteImage(const std::string& path, const StoreKeys& keys, StoreImage& image);
// Finishes or undoes what a commit cut short left on disk: temporary files that were not
// renamed are removed; the index file of a format-1 commit that renamed only its data file is
// renamed into place; a format-2 data file whose index file is not marked yet gets the mark.
// Runs under the exclusive lock, before the store is read.
void Recover(const std::string& path, const StoreKeys& keys);

// Holds the store's lock file locked (shared or exclusive) for its lifetime.
class FileLock {
public:
    FileLock(const std::string& path, bool exclusive);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    osutil::FileLock lock_;
};

} // namespace ms
