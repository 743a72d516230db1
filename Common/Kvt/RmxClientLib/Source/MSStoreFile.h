// The store engine's files: the image of a whole store, written to and read from the data file
// (encrypted records) and the index file (the tables' schemas), both under keyed digests.
#pragma once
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
    uint64_t generation = 0; // counts commits; both files carry it
    uint64_t nextId = 1;
    std::map<std::string, TableImage> tables;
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

StoreImage ReadImage(const std::string& path, const StoreKeys& keys);
void WriteImage(const std::string& path, const StoreKeys& keys, const StoreImage& image);

// Holds the store's lock file locked (shared or exclusive) for its lifetime.
class FileLock {
public:
    FileLock(const std::string& path, bool exclusive);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

} // namespace ms
