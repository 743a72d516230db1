// The typed record store of the rights-management client: tables of records with typed fields
// (text and bytes), lookups over indexed fields, and changes applied in commits.
//
// A store lives in two files, the data file at the store's path and its index file (the path
// followed by "i"); the key that protects it is a key item of the engine (MSKeyItem.h) named
// after the path followed by "k".  Records are encrypted (AES-256-CBC) under a keyed digest
// (HMAC-SHA-256), with keys derived from the key item, so a file that was changed or cut
// short does not open.  Files are created 0600; a commit replaces the data file, which holds
// the whole store, with one rename (MSStoreFile.h), so a crash at any moment leaves the store
// of the commit before or of the commit itself, and opening finishes or undoes what a commit
// cut short left.  A store reads its files again when another process has committed since; a
// lock file beside them (the path followed by ".lock") keeps commits of several processes
// apart.
//
// Every failure throws TypedStoreException: kIO when a file cannot be read or written, kDamaged
// or kBadKey only when what was read is not the store.  Records handed out belong to the
// caller, who gives them back with freeRecord; field values live masked in memory, and their
// plain copies in buffers that are wiped when they go.
#pragma once
#include "TypedStoreException.h"

#include <HxCrypt/Algorithms/SecData.h>
#include <HxUtil/SecretBytes.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

constexpr int32_t kMSFieldText = 7;
constexpr int32_t kMSFieldBytes = 8;
constexpr int32_t kMSRangeAll = 0;   // every record of the table
constexpr int32_t kMSRangeEqual = 2; // the records whose indexed field equals the key

class MSTypedStoreObj;

class MSRecordObj {
public:
    const std::string& table() const { return table_; }

private:
    friend class MSTypedStoreObj;
    friend class MSTypedIteratorObj;
    friend class MSCommitSetObj;
    std::string table_;
    uint64_t id_ = 0; // 0 until the record is first written
    std::map<std::string, HxCrypt::CSecData> fields_;
    std::map<std::string, HxUtil::SecretBytes> views_; // plain copies handed out
};

class MSSchemaObj {
public:
    struct Field {
        std::string name;
        int32_t type;
        bool indexed;
        bool unique;
    };
    MSSchemaObj() = default;
    // indexed: lookups by the field; unique: no two records share a value.
    void addField(const char* name, int32_t type, int32_t indexed, int32_t unique);
    // Creates the table in the store (a commit of its own).
    static void addTable(MSTypedStoreObj* store, const char* table, const MSSchemaObj& schema);
    const std::vector<Field>& fields() const { return fields_; }

private:
    std::vector<Field> fields_;
};

class MSCommitSetObj {
public:
    MSCommitSetObj() = default;
    ~MSCommitSetObj();
    MSCommitSetObj(const MSCommitSetObj&) = delete;
    MSCommitSetObj& operator=(const MSCommitSetObj&) = delete;
    // Writes a copy of the record as it is now (mode 1: insert or replace).
    void addWrite(MSRecordObj* record, int32_t mode);
    void addDelete(MSRecordObj* record);

private:
    friend class MSTypedStoreObj;
    struct Op {
        bool remove;
        MSRecordObj record;
    };
    std::vector<Op> ops_;
};

class MSTypedStoreObj {
public:
    // Both store files exist at the path (each opens for reading); nothing is created.
    static bool exists(const char* path);
    // Opens the existing store, after finishing or undoing a commit that was cut short; the
    // caller owns it.
    static MSTypedStoreObj* openStore(const char* path);
    // Gives the key to the key item of the path and creates an empty store there; null when
    // the key store refuses the item.
    static MSTypedStoreObj* checkKeyItem(const char* path, const char* key);
    // Creates the store with its first table in one commit, under the exclusive lock: no
    // reader ever finds it without the table.  A store that another process made meanwhile
    // is opened instead, with the key its item holds.  Null when the key store refuses the item.
    static MSTypedStoreObj* createStore(const char* path, const char* key, const char* table,
                                        const MSSchemaObj& schema);
    // Renames both store files to the path followed by suffix, and moves the key item along
    // (copied before the files move, removed after), so that the store can be opened there
    // later; missing files are skipped.
    static void moveAside(const char* path, const char* suffix);
    // Applies the set's writes and deletions in one step.
    static void commit(MSTypedStoreObj* store, MSCommitSetObj* set);

    ~MSTypedStoreObj();
    MSTypedStoreObj(const MSTypedStoreObj&) = delete;
    MSTypedStoreObj& operator=(const MSTypedStoreObj&) = delete;
    void close();

    // The names of the store's tables, in order; none in a store just created.
    std::vector<std::string> tables();
    MSRecordObj* newRecord(const char* table);
    void setStringField(MSRecordObj* record, const char* field, const char* value);
    void setBlobField(MSRecordObj* record, const char* field, const void* bytes, uint32_t length);
    // Owned by the record; null when the field is not set.
    const char* getStringField(MSRecordObj* record, const char* field);
    const void* getBlobField(MSRecordObj* record, const char* field, uint32_t* length);
    void freeRecord(MSRecordObj* record);

    struct Impl;

private:
    friend class MSSchemaObj;
    friend class MSTypedIteratorObj;
    explicit MSTypedStoreObj(std::unique_ptr<Impl> impl);
    // The key to the path's key item, and a new store there holding the table (when given)
    // as its first commit; null when the key store refuses the item.  Under the caller's lock.
    static MSTypedStoreObj* writeNew(const char* path, const char* key, const char* table,
                                     const MSSchemaObj* schema);
    std::unique_ptr<Impl> impl_;
};

class MSTypedIteratorObj {
public:
    // Over the records of the table: all of them (kMSRangeAll) or those whose indexed field
    // equals the zero-terminated key (kMSRangeEqual).  The records are the table's at
    // construction.
    MSTypedIteratorObj(MSTypedStoreObj* store, const char* table, const char* index, int32_t range,
                       const char* key);
    bool isDone() const { return pos_ >= records_.size(); }
    void advance();
    // A copy of the current record, owned by the caller (freeRecord).
    MSRecordObj* getRecord() const;

private:
    std::vector<MSRecordObj> records_;
    size_t pos_ = 0;
};
