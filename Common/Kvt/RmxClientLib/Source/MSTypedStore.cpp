#include "MSTypedStore.h"

#include "MSKeyItem.h"
#include "MSStoreFile.h"

#include <HxUtil/SecretBlob.h>
#include <osutil/AtomicFile.h>
#include <osutil/StopPoint.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <unistd.h>

struct MSTypedStoreObj::Impl {
    std::string path;
    ms::StoreKeys keys;
    ms::StoreImage image;
    ms::FileStamp stamp;
    bool closed = false;

    void Check() const {
        if (closed) throw TypedStoreException(TypedStoreException::kBadArgument);
    }
    // Reads the files again when another process has committed since they were read.
    void Refresh() {
        Check();
        ms::FileLock lock(path, false);
        ms::FileStamp now = ms::StampOf(path);
        if (now == stamp) return;
        image = ms::ReadImage(path, keys);
        stamp = now;
    }
    // Runs change over a copy of the current image under the exclusive lock and writes it.
    template <class Change> void Commit(Change&& change) {
        Check();
        ms::FileLock lock(path, true);
        ms::StoreImage next = ms::StampOf(path) == stamp ? image : ms::ReadImage(path, keys);
        change(next);
        ++next.generation;
        ms::WriteImage(path, keys, next);
        image = std::move(next);
        stamp = ms::StampOf(path);
    }
    ms::TableImage& Table(ms::StoreImage& img, const std::string& name) {
        auto it = img.tables.find(name);
        if (it == img.tables.end()) throw TypedStoreException(TypedStoreException::kNoSuchTable);
        return it->second;
    }
    const MSSchemaObj::Field& Field(const std::string& table, const char* name, int32_t type) {
        if (!name) throw TypedStoreException(TypedStoreException::kBadArgument);
        for (auto& f : Table(image, table).fields)
            if (f.name == name) {
                if (type && f.type != type) break;
                return f;
            }
        throw TypedStoreException(TypedStoreException::kNoSuchField);
    }
};

namespace {

MSKeyItemStore& KeyItems() {
    MSKeyItemStore* k = MSGetKeyItemStore();
    if (!k) throw TypedStoreException(TypedStoreException::kBadKey);
    return *k;
}

// Opens for reading without waiting (a pipe in the file's place has no writer).
bool Readable(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

struct SecretLess {
    bool operator()(const HxUtil::SecretBytes& a, const HxUtil::SecretBytes& b) const {
        return a.View() < b.View();
    }
};

void CheckRecord(const MSRecordObj* record) {
    if (!record) throw TypedStoreException(TypedStoreException::kBadArgument);
}

// No two records of a table share the value of a unique field.
void CheckUnique(const ms::StoreImage& image) {
    for (auto& [name, table] : image.tables)
        for (auto& f : table.fields) {
            if (!f.unique) continue;
            std::set<HxUtil::SecretBytes, SecretLess> seen;
            for (auto& [id, fields] : table.records) {
                auto it = fields.find(f.name);
                if (it == fields.end()) continue;
                if (!seen.insert(ms::Plain(it->second)).second)
                    throw TypedStoreException(TypedStoreException::kDuplicate);
            }
        }
}

} // namespace

MSTypedStoreObj::MSTypedStoreObj(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MSTypedStoreObj::~MSTypedStoreObj() = default;

void MSTypedStoreObj::close() {
    impl_->image = ms::StoreImage{};
    impl_->keys = ms::StoreKeys{};
    impl_->closed = true;
}

bool MSTypedStoreObj::exists(const char* path) {
    return path && *path && Readable(path) && Readable(ms::IndexPath(path));
}

MSTypedStoreObj* MSTypedStoreObj::openStore(const char* path) {
    if (!path || !*path) throw TypedStoreException(TypedStoreException::kBadArgument);
    HxUtil::SecretBytes key;
    if (!KeyItems().get(ms::KeyItemName(path), key))
        throw TypedStoreException(TypedStoreException::kBadKey);
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->keys = ms::DeriveKeys(HxUtil::MemOf(key));
    {
        ms::FileLock lock(path, true);
        ms::Recover(path, impl->keys);
        impl->stamp = ms::StampOf(path);
        impl->image = ms::ReadImage(path, impl->keys);
    }
    return new MSTypedStoreObj(std::move(impl));
}

MSTypedStoreObj* MSTypedStoreObj::writeNew(const char* path, const char* key, const char* table,
                                           const MSSchemaObj* schema) {
    MSKeyItemStore* items = MSGetKeyItemStore();
    HxUtil::CConstMem keyBytes(key, static_cast<uint32_t>(std::strlen(key)));
    if (!items || !items->put(ms::KeyItemName(path), keyBytes)) return nullptr;
    if (table) osutil::StepDone(osutil::kStoreCreateWrite, 1);
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->keys = ms::DeriveKeys(keyBytes);
    impl->image.generation = 1;
    if (table) impl->image.tables[table].fields = schema->fields();
    ms::WriteImage(path, impl->keys, impl->image);
    impl->stamp = ms::StampOf(path);
    return new MSTypedStoreObj(std::move(impl));
}

MSTypedStoreObj* MSTypedStoreObj::checkKeyItem(const char* path, const char* key) {
    if (!path || !*path || !key || !*key) return nullptr;
    ms::FileLock lock(path, true);
    return writeNew(path, key, nullptr, nullptr);
}

MSTypedStoreObj* MSTypedStoreObj::createStore(const char* path, const char* key, const char* table,
                                              const MSSchemaObj& schema) {
    if (!path || !*path || !key || !*key || !table || !*table) return nullptr;
    ms::FileLock lock(path, true); // held again, at once, by the open below
    if (exists(path)) return openStore(path);
    return writeNew(path, key, table, &schema);
}

void MSTypedStoreObj::moveAside(const char* path, const char* suffix) {
    if (!path || !*path || !suffix || !*suffix)
        throw TypedStoreException(TypedStoreException::kBadArgument);
    const std::string from = path, to = from + suffix;
    ms::FileLock lock(from, true);
    // The key goes first: files moved without it would not open again.
    MSKeyItemStore& items = KeyItems();
    HxUtil::SecretBytes key;
    bool keyed = items.get(ms::KeyItemName(from), key);
    if (keyed && !items.put(ms::KeyItemName(to), HxUtil::MemOf(key)))
        throw TypedStoreException(TypedStoreException::kBadKey);
    for (auto [a, b] : {std::pair{from, to}, std::pair{ms::IndexPath(from), ms::IndexPath(to)}})
        if (Readable(a) && std::rename(a.c_str(), b.c_str()) != 0)
            throw TypedStoreException(TypedStoreException::kIO);
    if (osutil::SyncFolder(osutil::FolderOf(from)) != 0)
        throw TypedStoreException(TypedStoreException::kIO);
    if (keyed) items.remove(ms::KeyItemName(from));
}

void MSTypedStoreObj::commit(MSTypedStoreObj* store, MSCommitSetObj* set) {
    if (!store || !set) throw TypedStoreException(TypedStoreException::kBadArgument);
    Impl& s = *store->impl_;
    s.Commit([&](ms::StoreImage& img) {
        for (auto& op : set->ops_) {
            ms::TableImage& table = s.Table(img, op.record.table_);
            if (op.remove) {
                table.records.erase(op.record.id_);
                continue;
            }
            uint64_t id = op.record.id_ ? op.record.id_ : img.nextId++;
            table.records[id] = op.record.fields_;
        }
        CheckUnique(img);
    });
}

std::vector<std::string> MSTypedStoreObj::tables() {
    impl_->Refresh();
    std::vector<std::string> names;
    for (auto& [name, table] : impl_->image.tables)
        names.push_back(name);
    return names;
}

MSRecordObj* MSTypedStoreObj::newRecord(const char* table) {
    if (!table) throw TypedStoreException(TypedStoreException::kBadArgument);
    impl_->Refresh();
    impl_->Table(impl_->image, table);
    auto* r = new MSRecordObj;
    r->table_ = table;
    return r;
}

void MSTypedStoreObj::setStringField(MSRecordObj* record, const char* field, const char* value) {
    CheckRecord(record);
    if (!value) throw TypedStoreException(TypedStoreException::kBadArgument);
    impl_->Field(record->table_, field, kMSFieldText);
    record->fields_[field] = HxCrypt::CSecData(value, static_cast<uint32_t>(std::strlen(value)));
}

void MSTypedStoreObj::setBlobField(MSRecordObj* record, const char* field, const void* bytes,
                                   uint32_t length) {
    CheckRecord(record);
    if (!bytes && length) throw TypedStoreException(TypedStoreException::kBadArgument);
    impl_->Field(record->table_, field, kMSFieldBytes);
    record->fields_[field] = HxCrypt::CSecData(bytes, length);
}

const char* MSTypedStoreObj::getStringField(MSRecordObj* record, const char* field) {
    CheckRecord(record);
    impl_->Field(record->table_, field, kMSFieldText);
    auto it = record->fields_.find(field);
    if (it == record->fields_.end()) return nullptr;
    HxUtil::SecretBytes& view = record->views_[field];
    view = HxUtil::TakeSecret(it->second.getData(), 1);
    view.push_back(0);
    return reinterpret_cast<const char*>(view.data());
}

const void* MSTypedStoreObj::getBlobField(MSRecordObj* record, const char* field,
                                          uint32_t* length) {
    CheckRecord(record);
    impl_->Field(record->table_, field, kMSFieldBytes);
    if (length) *length = 0;
    auto it = record->fields_.find(field);
    if (it == record->fields_.end()) return nullptr;
    HxUtil::SecretBytes& view = record->views_[field];
    view = ms::Plain(it->second);
    if (length) *length = static_cast<uint32_t>(view.size());
    return view.data();
}

void MSTypedStoreObj::freeRecord(MSRecordObj* record) {
    delete record;
}

void MSSchemaObj::addField(const char* name, int32_t type, int32_t indexed, int32_t unique) {
    if (!name || !*name || (type != kMSFieldText && type != kMSFieldBytes))
        throw TypedStoreException(TypedStoreException::kBadArgument);
    for (auto& f : fields_)
        if (f.name == name) throw TypedStoreException(TypedStoreException::kDuplicate);
    fields_.push_back({name, type, indexed != 0, unique != 0});
}

void MSSchemaObj::addTable(MSTypedStoreObj* store, const char* table, const MSSchemaObj& schema) {
    if (!store || !table || !*table) throw TypedStoreException(TypedStoreException::kBadArgument);
    store->impl_->Commit([&](ms::StoreImage& img) {
        if (img.tables.count(table)) throw TypedStoreException(TypedStoreException::kDuplicate);
        img.tables[table].fields = schema.fields();
    });
}

MSCommitSetObj::~MSCommitSetObj() = default;

void MSCommitSetObj::addWrite(MSRecordObj* record, int32_t) {
    CheckRecord(record);
    Op op{false, {}};
    op.record.table_ = record->table_;
    op.record.id_ = record->id_;
    op.record.fields_ = record->fields_;
    ops_.push_back(std::move(op));
}

void MSCommitSetObj::addDelete(MSRecordObj* record) {
    CheckRecord(record);
    Op op{true, {}};
    op.record.table_ = record->table_;
    op.record.id_ = record->id_;
    ops_.push_back(std::move(op));
}

MSTypedIteratorObj::MSTypedIteratorObj(MSTypedStoreObj* store, const char* table, const char* index,
                                       int32_t range, const char* key) {
    if (!store || !table) throw TypedStoreException(TypedStoreException::kBadArgument);
    MSTypedStoreObj::Impl& s = *store->impl_;
    s.Refresh();
    const ms::TableImage& t = s.Table(s.image, table);
    const MSSchemaObj::Field* field = nullptr;
    if (range == kMSRangeEqual) {
        for (auto& f : t.fields)
            if (index && f.name == index && f.indexed) field = &f;
        if (!field) throw TypedStoreException(TypedStoreException::kNoSuchIndex);
    } else if (range != kMSRangeAll) {
        throw TypedStoreException(TypedStoreException::kNoSuchIndex);
    }
    const std::string_view wanted = key ? key : "";
    for (auto& [id, fields] : t.records) {
        if (field) {
            auto it = fields.find(field->name);
            if (it == fields.end()) continue;
            if (ms::Plain(it->second).View() != wanted) continue;
        }
        MSRecordObj r;
        r.table_ = table;
        r.id_ = id;
        r.fields_ = fields;
        records_.push_back(std::move(r));
    }
}

void MSTypedIteratorObj::advance() {
    if (!isDone()) ++pos_;
}

MSRecordObj* MSTypedIteratorObj::getRecord() const {
    if (isDone()) throw TypedStoreException(TypedStoreException::kBadArgument);
    auto* r = new MSRecordObj;
    r->table_ = records_[pos_].table_;
    r->id_ = records_[pos_].id_;
    r->fields_ = records_[pos_].fields_;
    return r;
}
