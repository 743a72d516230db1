// The typed record store: tables, indexed lookups, commits, the two files and their keys.
#include "MSKeyItem.h"
#include "MSTypedStore.h"

#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class MemoryKeyItems : public MSKeyItemStore {
public:
    bool put(const std::string& name, const HxUtil::IConstMem& key) override {
        if (refuse) return false;
        items[name].assign(key.Data(), key.Data() + key.Size());
        return true;
    }
    bool get(const std::string& name, HxUtil::SecretBytes& key) override {
        auto it = items.find(name);
        if (it == items.end()) return false;
        key.Assign(it->second.data(), it->second.size());
        return true;
    }
    void remove(const std::string& name) override { items.erase(name); }
    std::map<std::string, std::vector<uint8_t>> items;
    bool refuse = false;
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Spit(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << s;
}

int32_t CodeOf(auto&& f) {
    try {
        f();
    } catch (const TypedStoreException& e) {
        return e.getErrorCode();
    }
    return 0;
}

class TypedStore : public ::testing::Test {
protected:
    void SetUp() override {
        tarv::testing::BootHost();
        dir = fs::temp_directory_path() / ("tarv-h9-store-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "s.dat").string();
        MSSetKeyItemStore(&keys);
    }
    void TearDown() override {
        MSSetKeyItemStore(nullptr);
        fs::remove_all(dir);
    }

    // A new store with the table "records" (id unique and indexed, user indexed, pwd bytes).
    std::unique_ptr<MSTypedStoreObj> Create() {
        std::unique_ptr<MSTypedStoreObj> s(
            MSTypedStoreObj::checkKeyItem(path.c_str(), "00112233445566778899AABBCCDDEEFF"));
        MSSchemaObj schema;
        schema.addField("id", kMSFieldText, 1, 1);
        schema.addField("user", kMSFieldText, 1, 0);
        schema.addField("pwd", kMSFieldBytes, 0, 0);
        MSSchemaObj::addTable(s.get(), "records", schema);
        return s;
    }
    void Put(MSTypedStoreObj& s, const char* id, const char* user, const std::string& pwd) {
        MSRecordObj* r = s.newRecord("records");
        s.setStringField(r, "id", id);
        s.setStringField(r, "user", user);
        s.setBlobField(r, "pwd", pwd.data(), static_cast<uint32_t>(pwd.size()));
        MSCommitSetObj set;
        set.addWrite(r, 1);
        s.freeRecord(r);
        MSTypedStoreObj::commit(&s, &set);
    }
    std::vector<std::string> Ids(MSTypedStoreObj& s, const char* index, int32_t range,
                                 const char* key) {
        std::vector<std::string> ids;
        for (MSTypedIteratorObj it(&s, "records", index, range, key); !it.isDone(); it.advance()) {
            MSRecordObj* r = it.getRecord();
            ids.push_back(s.getStringField(r, "id"));
            s.freeRecord(r);
        }
        return ids;
    }

    MemoryKeyItems keys;
    fs::path dir;
    std::string path;
};

TEST_F(TypedStore, RecordsAreWrittenFoundUpdatedAndDeletedAcrossReopening) {
    EXPECT_FALSE(MSTypedStoreObj::exists(path.c_str()));
    auto s = Create();
    EXPECT_TRUE(MSTypedStoreObj::exists(path.c_str()));
    EXPECT_TRUE(keys.items.count(path + "k"));
    Put(*s, "A", "alice", std::string("secret\0one", 10));
    Put(*s, "B", "bob", "two");
    Put(*s, "C", "alice", "three");
    EXPECT_EQ(Ids(*s, "user", kMSRangeEqual, "alice"), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(Ids(*s, nullptr, kMSRangeAll, nullptr).size(), 3u);

    // Another store object over the same files (another process) sees every record.
    std::unique_ptr<MSTypedStoreObj> other(MSTypedStoreObj::openStore(path.c_str()));
    MSTypedIteratorObj byId(other.get(), "records", "id", kMSRangeEqual, "A");
    ASSERT_FALSE(byId.isDone());
    MSRecordObj* a = byId.getRecord();
    uint32_t n = 0;
    auto* pwd = static_cast<const char*>(other->getBlobField(a, "pwd", &n));
    EXPECT_EQ(std::string(pwd, n), std::string("secret\0one", 10));
    // Update through the other object, delete B; the first object reads the change.
    other->setStringField(a, "user", "carol");
    MSCommitSetObj set;
    set.addWrite(a, 1);
    other->freeRecord(a);
    MSTypedIteratorObj b(other.get(), "records", "id", kMSRangeEqual, "B");
    MSRecordObj* br = b.getRecord();
    set.addDelete(br);
    other->freeRecord(br);
    MSTypedStoreObj::commit(other.get(), &set);
    EXPECT_EQ(Ids(*s, "user", kMSRangeEqual, "alice"), (std::vector<std::string>{"C"}));
    EXPECT_EQ(Ids(*s, "user", kMSRangeEqual, "carol"), (std::vector<std::string>{"A"}));
    EXPECT_EQ(Ids(*s, "id", kMSRangeEqual, "B"), (std::vector<std::string>{}));

    // Nothing of a record stands in the clear in either file, and both are private.
    for (const std::string& f : {path, path + "i"}) {
        std::string bytes = Slurp(f);
        for (const char* clear : {"secret", "three", "alice", "carol"})
            EXPECT_EQ(bytes.find(clear), std::string::npos) << f << " holds " << clear;
        struct stat st;
        ASSERT_EQ(stat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST_F(TypedStore, MisuseAndUniqueValuesAreRefusedWithTheirCodes) {
    auto s = Create();
    Put(*s, "A", "alice", "x");
    EXPECT_EQ(CodeOf([&] { Put(*s, "A", "bob", "y"); }), TypedStoreException::kDuplicate);
    EXPECT_EQ(Ids(*s, nullptr, kMSRangeAll, nullptr).size(), 1u); // the failed commit wrote nothing
    EXPECT_EQ(CodeOf([&] { MSTypedIteratorObj(s.get(), "nope", "id", kMSRangeEqual, ""); }),
              TypedStoreException::kNoSuchTable);
    EXPECT_EQ(CodeOf([&] { MSTypedIteratorObj(s.get(), "records", "pwd", kMSRangeEqual, ""); }),
              TypedStoreException::kNoSuchIndex);
    EXPECT_EQ(CodeOf([&] { s->newRecord("nope"); }), TypedStoreException::kNoSuchTable);
    MSRecordObj* r = s->newRecord("records");
    EXPECT_EQ(CodeOf([&] { s->setStringField(r, "pwd", "text in a byte field"); }),
              TypedStoreException::kNoSuchField);
    EXPECT_EQ(s->getStringField(r, "id"), nullptr);
    s->freeRecord(r);
    keys.refuse = true;
    EXPECT_EQ(MSTypedStoreObj::checkKeyItem((dir / "t.dat").c_str(), "K"), nullptr);
    EXPECT_FALSE(MSTypedStoreObj::exists((dir / "t.dat").c_str()));
}

TEST_F(TypedStore, ChangedOrMismatchedFilesDoNotOpen) {
    auto s = Create();
    Put(*s, "A", "alice", "x");
    const std::string oldIndex = Slurp(path + "i"), oldData = Slurp(path);
    Put(*s, "B", "bob", "y");
    const std::string data = Slurp(path), index = Slurp(path + "i");
    s.reset();

    struct Case {
        const char* what;
        std::string data, index;
        int32_t code;
    } cases[] = {
        {"a byte of the data changed", std::string(data).replace(40, 1, 1, char(data[40] ^ 1)),
         index, TypedStoreException::kBadKey},
        {"the data cut short", data.substr(0, data.size() - 5), index,
         TypedStoreException::kBadKey},
        {"the index of an earlier commit", data, oldIndex, TypedStoreException::kDamaged},
        {"the data of an earlier commit", oldData, index, TypedStoreException::kDamaged},
        {"not a store", "hello", index, TypedStoreException::kDamaged},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Spit(path, c.data);
        Spit(path + "i", c.index);
        EXPECT_EQ(CodeOf([&] { delete MSTypedStoreObj::openStore(path.c_str()); }), c.code);
    }
    Spit(path, data);
    Spit(path + "i", index);
    keys.items.clear();
    EXPECT_EQ(CodeOf([&] { delete MSTypedStoreObj::openStore(path.c_str()); }),
              TypedStoreException::kBadKey);
}

TEST_F(TypedStore, MovedAsideTheStoreStillOpensUnderItsNewName) {
    auto s = Create();
    Put(*s, "A", "alice", "x");
    s.reset();
    MSTypedStoreObj::moveAside(path.c_str(), ".aside");
    EXPECT_FALSE(MSTypedStoreObj::exists(path.c_str()));
    EXPECT_FALSE(keys.items.count(path + "k"));
    const std::string aside = path + ".aside";
    std::unique_ptr<MSTypedStoreObj> moved(MSTypedStoreObj::openStore(aside.c_str()));
    EXPECT_EQ(Ids(*moved, "user", kMSRangeEqual, "alice"), (std::vector<std::string>{"A"}));
}

} // namespace
