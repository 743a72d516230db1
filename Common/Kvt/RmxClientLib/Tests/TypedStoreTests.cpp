// The typed record store: tables, indexed lookups, commits, the two files and their keys;
// stores of the earlier format, commits cut short, and files that cannot be read.
#include "MSKeyItem.h"
#include "MSTypedStore.h"

#include "TestHost.h"
#include "SecretForms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Stands in for the host's key storage, so no test leaves a key behind. The map is public because
// tests look into it: they check that a key was stored, plant the key of a fixture, or clear every
// key to see what opening does without one.
class MemoryKeyItems : public MSKeyItemStore {
public:
    bool put(const std::string& name, const HxUtil::IConstMem& key) override {
        // A refusal leaves the map as it was, which lets a test make store creation fail at the
        // step of saving the key.
        if (refuse) return false;
        // The bytes are copied, so the caller's buffer may go away, and a second put under the
        // same name replaces the first key.
        items[name].assign(key.Data(), key.Data() + key.Size());
        return true;
    }
    bool get(const std::string& name, HxUtil::SecretBytes& key) override {
        auto it = items.find(name);
        // An unknown name leaves the caller's key untouched; the result alone tells that there is
        // none.
        if (it == items.end()) return false;
        key.Assign(it->second.data(), it->second.size());
        return true;
    }
    void remove(const std::string& name) override { items.erase(name); }
    std::map<std::string, std::vector<uint8_t>> items;
    bool refuse = false;
};

// A file that cannot be opened reads as an empty string, not as an error. Comparing the result
// with non-empty bytes therefore also checks that the file is there.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the whole content in place. The stream closes on return, so the bytes are written
// before the store under test opens the file.
void Spit(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << s;
}

// A file of testdata/.
std::string Fixture(const char* name) {
    // The fixtures are found beside this source file, by the path the compiler was given, so that
    // path must still lead there when the tests run.
    std::string here = __FILE__;
    return Slurp(here.substr(0, here.rfind('/')) + "/testdata/" + name);
}

// Turns an outcome into a number that EXPECT_EQ can compare: 0 when f returns, otherwise the code
// of the store's exception. Exceptions of other types pass through and fail the test in gtest.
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
        // The process id keeps test programs that run at the same time apart. Tests within one
        // process share the folder name, so each starts by emptying it.
        dir = fs::temp_directory_path() / ("tarv-typed-store-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "s.dat").string();
        // The library holds a plain pointer to a member of this fixture, so TearDown has to
        // withdraw it before the fixture is destroyed.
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
        // The last two arguments are "indexed" and "unique". With 1, 1 an id can be searched and
        // occurs once; with 1, 0 several records may share a user; with 0, 0 pwd has no index, and
        // an iterator asked to use one is refused.
        schema.addField("id", kMSFieldText, 1, 1);
        schema.addField("user", kMSFieldText, 1, 0);
        schema.addField("pwd", kMSFieldBytes, 0, 0);
        MSSchemaObj::addTable(s.get(), "records", schema);
        return s;
    }
    // Each call is a commit of its own, so two calls give two successive states of the files. An
    // exception from commit reaches the caller, which is how the duplicate tests get their code.
    void Put(MSTypedStoreObj& s, const char* id, const char* user, const std::string& pwd) {
        MSRecordObj* r = s.newRecord("records");
        s.setStringField(r, "id", id);
        s.setStringField(r, "user", user);
        // The length is passed along because a password may contain zero bytes: "secret\0one" is 6
        // + 1 + 3 = 10 bytes and would end after 6 if it were taken as a C string.
        s.setBlobField(r, "pwd", pwd.data(), static_cast<uint32_t>(pwd.size()));
        MSCommitSetObj set;
        set.addWrite(r, 1);
        // The set stays usable after the record is freed. Freeing it before the commit means that
        // a commit that throws does not leak it.
        s.freeRecord(r);
        MSTypedStoreObj::commit(&s, &set);
    }
    // Every record as id -> "user:pwd".
    std::map<std::string, std::string> Entries(MSTypedStoreObj& s) {
        std::map<std::string, std::string> entries;
        // No index and kMSRangeAll walk the whole table. The result is a map sorted by id, so
        // comparisons do not depend on the order of the walk.
        for (MSTypedIteratorObj it(&s, "records", nullptr, kMSRangeAll, nullptr); !it.isDone();
             it.advance()) {
            MSRecordObj* r = it.getRecord();
            uint32_t n = 0;
            auto* pwd = static_cast<const char*>(s.getBlobField(r, "pwd", &n));
            // Both strings are copied out before freeRecord, and the password is built from its
            // length n so that zero bytes survive.
            entries[s.getStringField(r, "id")] =
                std::string(s.getStringField(r, "user")) + ":" + std::string(pwd, n);
            s.freeRecord(r);
        }
        return entries;
    }
    // Reads through a fresh store object, so the result comes from the files and not from anything
    // an earlier object still holds in memory. Opening is also the step that repairs a commit cut
    // short.
    std::map<std::string, std::string> Reopened() {
        std::unique_ptr<MSTypedStoreObj> s(MSTypedStoreObj::openStore(path.c_str()));
        return Entries(*s);
    }
    // The names in the store's folder, but for the lock file.
    std::vector<std::string> Files() const {
        // Temporary files left in the folder show up here, which is how tests see that opening
        // cleaned up. Sorting is needed because a directory is listed in no particular order.
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != "s.dat.lock") names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Keeps the order in which the iterator delivers, so a test that expects A, C checks the order
    // as well as the matches.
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
    // A record that came from an iterator replaces the stored one: its unique id A does not
    // collide with itself. A new record with the id A is refused as a duplicate instead.
    set.addWrite(a, 1);
    other->freeRecord(a);
    MSTypedIteratorObj b(other.get(), "records", "id", kMSRangeEqual, "B");
    MSRecordObj* br = b.getRecord();
    // The deletion joins the update in the same set, so a single commit carries both.
    set.addDelete(br);
    other->freeRecord(br);
    MSTypedStoreObj::commit(other.get(), &set);
    // The first object was opened and queried before this commit, so it must notice that the files
    // changed. The index follows the update too: A has left "alice" and is found under "carol".
    EXPECT_EQ(Ids(*s, "user", kMSRangeEqual, "alice"), (std::vector<std::string>{"C"}));
    EXPECT_EQ(Ids(*s, "user", kMSRangeEqual, "carol"), (std::vector<std::string>{"A"}));
    EXPECT_EQ(Ids(*s, "id", kMSRangeEqual, "B"), (std::vector<std::string>{}));

    // Nothing of a record stands in the clear in either file, and both are private.
    for (const std::string& f : {path, path + "i"}) {
        std::string bytes = Slurp(f);
        // The list mixes password parts with user names, so values that are indexed must be hidden
        // as well as the byte field. An empty result from FormIn means that no form of the text
        // was found.
        for (const char* clear : {"secret", "three", "alice", "carol"})
            EXPECT_EQ(secretforms::FormIn(bytes, clear), "") << f << " holds " << clear;
        struct stat st;
        ASSERT_EQ(stat(f.c_str(), &st), 0);
        // The mask drops the file type and keeps the permission bits; 0600 lets only the owner
        // read and write.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST_F(TypedStore, ANewStoreHasNoTableUntilOneIsAddedAndOthersSeeIt) {
    std::unique_ptr<MSTypedStoreObj> s(
        MSTypedStoreObj::checkKeyItem(path.c_str(), "00112233445566778899AABBCCDDEEFF"));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->tables().empty());
    std::unique_ptr<MSTypedStoreObj> other(MSTypedStoreObj::openStore(path.c_str()));
    EXPECT_TRUE(other->tables().empty());
    MSSchemaObj schema;
    schema.addField("id", kMSFieldText, 1, 1);
    // The tables are added as zeta, then alpha, and expected as alpha, zeta: the list is sorted by
    // name, not by time of creation. The second object was opened while there was no table, so it
    // has to read the files again.
    MSSchemaObj::addTable(s.get(), "zeta", schema);
    MSSchemaObj::addTable(s.get(), "alpha", schema);
    EXPECT_EQ(other->tables(), (std::vector<std::string>{"alpha", "zeta"}));
}

// A store created with its table is whole in its first commit; a second creation finds the
// first store and opens it with the first key, entries and all, instead of replacing it.
TEST_F(TypedStore, ACreatedStoreHoldsItsTableAndASecondCreationOpensIt) {
    MSSchemaObj schema;
    schema.addField("id", kMSFieldText, 1, 1);
    schema.addField("user", kMSFieldText, 1, 0);
    schema.addField("pwd", kMSFieldBytes, 0, 0);
    std::unique_ptr<MSTypedStoreObj> s(MSTypedStoreObj::createStore(
        path.c_str(), "00112233445566778899AABBCCDDEEFF", "records", schema));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->tables(), std::vector<std::string>{"records"});
    // A separate object reads the table back from the files, before any record has been committed.
    EXPECT_EQ(std::unique_ptr<MSTypedStoreObj>(MSTypedStoreObj::openStore(path.c_str()))->tables(),
              std::vector<std::string>{"records"});
    Put(*s, "A", "alice", "x");
    std::unique_ptr<MSTypedStoreObj> second(MSTypedStoreObj::createStore(
        path.c_str(), "FFEEDDCCBBAA99887766554433221100", "records", schema));
    ASSERT_TRUE(second);
    EXPECT_EQ(Entries(*second), (std::map<std::string, std::string>{{"A", "alice:x"}}));
    // Writing through the second object and reading through the first shows that both work on one
    // file with one key, although different keys were passed in.
    Put(*second, "B", "bob", "y");
    EXPECT_EQ(Entries(*s), (std::map<std::string, std::string>{{"A", "alice:x"}, {"B", "bob:y"}}));
}

TEST_F(TypedStore, MisuseAndUniqueValuesAreRefusedWithTheirCodes) {
    auto s = Create();
    Put(*s, "A", "alice", "x");
    EXPECT_EQ(CodeOf([&] { Put(*s, "A", "bob", "y"); }), TypedStoreException::kDuplicate);
    EXPECT_EQ(Ids(*s, nullptr, kMSRangeAll, nullptr).size(), 1u); // the failed commit wrote nothing
    EXPECT_EQ(CodeOf([&] { MSTypedIteratorObj(s.get(), "nope", "id", kMSRangeEqual, ""); }),
              TypedStoreException::kNoSuchTable);
    // The field pwd exists but was added without an index, so the error is about the index and not
    // about the field.
    EXPECT_EQ(CodeOf([&] { MSTypedIteratorObj(s.get(), "records", "pwd", kMSRangeEqual, ""); }),
              TypedStoreException::kNoSuchIndex);
    EXPECT_EQ(CodeOf([&] { s->newRecord("nope"); }), TypedStoreException::kNoSuchTable);
    MSRecordObj* r = s->newRecord("records");
    // A field is matched by name and type together: writing text to the byte field pwd gives the
    // same code as a name that does not exist.
    EXPECT_EQ(CodeOf([&] { s->setStringField(r, "pwd", "text in a byte field"); }),
              TypedStoreException::kNoSuchField);
    // A field that was never set reads as null, not as an empty string, so callers must test for
    // it.
    EXPECT_EQ(s->getStringField(r, "id"), nullptr);
    s->freeRecord(r);
    // When the key cannot be saved, creation returns null instead of throwing and leaves no data
    // file. A store left on disk without its key could not be opened again.
    keys.refuse = true;
    EXPECT_EQ(MSTypedStoreObj::checkKeyItem((dir / "t.dat").c_str(), "K"), nullptr);
    EXPECT_FALSE(MSTypedStoreObj::exists((dir / "t.dat").c_str()));
}

TEST_F(TypedStore, ChangedFilesDoNotOpen) {
    auto s = Create();
    Put(*s, "A", "alice", "x");
    Put(*s, "B", "bob", "y");
    const std::string data = Slurp(path), index = Slurp(path + "i");
    // The object is closed before its files are replaced, so the cases below meet only stores
    // opened afresh.
    s.reset();
    // The index file is eight bytes long: four letters and then the format number 2 in four bytes,
    // highest byte first.
    EXPECT_EQ(index, std::string("MSTI\0\0\0\2", 8)); // the whole store is in the data file
    const std::string other = (dir / "o.dat").string();
    // A whole, valid store under a key of its own; deleting the returned object just closes it.
    delete MSTypedStoreObj::checkKeyItem(other.c_str(), "FFEEDDCCBBAA99887766554433221100");

    // The codes separate two kinds of failure. Content that does not fit the key, be it altered,
    // cut or foreign, gives kBadKey; a file whose start or format does not fit gives kDamaged.
    // Byte 40 lies behind the eight-byte header, and flipping its lowest bit is sure to change it.
    // Byte 7 is the last of the format number, so setting it to 1 claims the earlier format while
    // the index file still carries the mark of format 2.
    struct Case {
        const char* what;
        std::string data;
        int32_t code;
    } cases[] = {
        {"a byte of the data changed", std::string(data).replace(40, 1, 1, char(data[40] ^ 1)),
         TypedStoreException::kBadKey},
        {"the data cut short", data.substr(0, data.size() - 5), TypedStoreException::kBadKey},
        {"another store's data", Slurp(other), TypedStoreException::kBadKey},
        {"the format changed to the earlier one", std::string(data).replace(7, 1, 1, '\1'),
         TypedStoreException::kDamaged},
        {"not a store", "hello", TypedStoreException::kDamaged},
        {"empty", "", TypedStoreException::kDamaged},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Spit(path, c.data);
        // The delete matters only if opening wrongly succeeds: the object is then released, CodeOf
        // returns 0 and the comparison fails.
        EXPECT_EQ(CodeOf([&] { delete MSTypedStoreObj::openStore(path.c_str()); }), c.code);
    }
    Spit(path, data);
    // The index file carries only its mark: a changed one is written again.
    Spit(path + "i", "MSTI\0\0\0\1");
    EXPECT_EQ(Reopened().size(), 2u);
    EXPECT_EQ(Slurp(path + "i"), index);
    // This comes last because nothing opens once the keys are gone. A missing key gives the same
    // code as a wrong one.
    keys.items.clear();
    EXPECT_EQ(CodeOf([&] { delete MSTypedStoreObj::openStore(path.c_str()); }),
              TypedStoreException::kBadKey);
}

TEST_F(TypedStore, MovedAsideTheStoreStillOpensUnderItsNewName) {
    auto s = Create();
    Put(*s, "A", "alice", "x");
    s.reset();
    // The key has to move along with the files. The old key name is empty afterwards, and opening
    // by the new path alone still finds a key that fits.
    MSTypedStoreObj::moveAside(path.c_str(), ".aside");
    EXPECT_FALSE(MSTypedStoreObj::exists(path.c_str()));
    EXPECT_FALSE(keys.items.count(path + "k"));
    const std::string aside = path + ".aside";
    std::unique_ptr<MSTypedStoreObj> moved(MSTypedStoreObj::openStore(aside.c_str()));
    EXPECT_EQ(Ids(*moved, "user", kMSRangeEqual, "alice"), (std::vector<std::string>{"A"}));
}

// Stores written by the earlier format (made by make-v1-store.sh): schemas and generation in the
// index file, records in the data file, renamed one after the other.
class EarlierFormat : public TypedStore {
protected:
    void SetUp() override {
        TypedStore::SetUp();
        // Must be the key that make-v1-store.cpp passes to checkKeyItem, or the fixtures would not
        // open. The item holds the characters of this text as they stand, not bytes decoded from
        // it. The base SetUp runs first because it sets path, which the item's name is made from.
        const std::string key = "00112233445566778899AABBCCDDEEFF";
        keys.items[path + "k"].assign(key.begin(), key.end());
    }
    // This pair is the store after its second commit, and the "earlier" pair is the same store
    // after its first. Being two states of one store under one key, they can be mixed to imitate
    // an interrupted commit.
    const std::string data = Fixture("v1-store.dat"), index = Fixture("v1-store.dati");
    const std::string earlierData = Fixture("v1-store-earlier.dat"),
                      earlierIndex = Fixture("v1-store-earlier.dati");
    // The explicit length keeps the zero byte: "alice:" is 6 bytes and the password 5 + 1 + 6 =
    // 12, together 18.
    const std::map<std::string, std::string> one{{"A", std::string("alice:first\0secret", 18)}};
    const std::map<std::string, std::string> two{{"A", std::string("alice:first\0secret", 18)},
                                                 {"B", "bob:second secret"}};
};

TEST_F(EarlierFormat, OpensAsItIsAndItsFirstCommitWritesTheCurrentFormat) {
    Spit(path, data);
    Spit(path + "i", index);
    std::unique_ptr<MSTypedStoreObj> s(MSTypedStoreObj::openStore(path.c_str()));
    EXPECT_EQ(Entries(*s), two);
    EXPECT_EQ(Slurp(path), data); // opening changes nothing
    EXPECT_EQ(Slurp(path + "i"), index);
    EXPECT_EQ(CodeOf([&] { Put(*s, "C", "carol", "x"); }), 0);
    // The record A was written in the earlier format, so this shows that unique ids are still
    // enforced after the conversion.
    EXPECT_EQ(CodeOf([&] { Put(*s, "A", "dave", "y"); }), TypedStoreException::kDuplicate);
    s.reset();
    EXPECT_EQ(Slurp(path).substr(0, 8), std::string("MSTD\0\0\0\2", 8));
    EXPECT_EQ(Slurp(path + "i"), std::string("MSTI\0\0\0\2", 8));
    auto want = two;
    want["C"] = "carol:x";
    EXPECT_EQ(Reopened(), want);
}

// Each state the earlier writer could leave when it was killed: "<file>.tmp" written for both
// files, then the data file renamed, then the index file.
TEST_F(EarlierFormat, ItsCommitsCutShortAreFinishedOrUndoneAtOpening) {
    // Renaming the data file decides the outcome. Before it, both temporary files are dropped and
    // only A remains, even if they were complete. After it, the waiting index file belongs to the
    // new data, so opening finishes the rename and both A and B are there. In the last case data
    // and index already match, so the stray temporary file is dropped.
    struct Case {
        const char* what;
        std::string data, index, dataTemp, indexTemp; // "-": no such file
        std::map<std::string, std::string> entries;
        std::string indexAfter;
    } cases[] = {
        {"killed while writing the data's temporary file", earlierData, earlierIndex,
         data.substr(0, 50), "-", one, earlierIndex},
        {"killed while writing the index's temporary file", earlierData, earlierIndex, data,
         index.substr(0, 30), one, earlierIndex},
        {"killed before the first rename", earlierData, earlierIndex, data, index, one,
         earlierIndex},
        {"killed between the renames", data, earlierIndex, "-", index, two, index},
        {"an index's temporary file of another commit", data, index, "-", earlierIndex, two, index},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites both files completely, and the check of Files() shows that no
        // temporary file is carried over to the next case.
        Spit(path, c.data);
        Spit(path + "i", c.index);
        if (c.dataTemp != "-") Spit(path + ".tmp", c.dataTemp);
        if (c.indexTemp != "-") Spit(path + "i.tmp", c.indexTemp);
        EXPECT_EQ(Reopened(), c.entries);
        EXPECT_EQ(Files(), (std::vector<std::string>{"s.dat", "s.dati"}));
        EXPECT_EQ(Slurp(path + "i"), c.indexAfter);
    }
}

TEST_F(EarlierFormat, FilesOfTwoCommitsDoNotOpen) {
    // The first case has the same two files as "killed between the renames" above, but without the
    // temporary index that could complete them, so opening must refuse. In the third, the index
    // file holds only a mark, while data of the earlier format needs the schemas that its own
    // index file carried.
    struct Case {
        const char* what;
        std::string data, index;
    } cases[] = {
        {"the index of an earlier commit", data, earlierIndex},
        {"the data of an earlier commit", earlierData, index},
        {"the index file of the current format", data, std::string("MSTI\0\0\0\2", 8)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Spit(path, c.data);
        Spit(path + "i", c.index);
        EXPECT_EQ(CodeOf([&] { delete MSTypedStoreObj::openStore(path.c_str()); }),
                  TypedStoreException::kDamaged);
        EXPECT_EQ(Slurp(path), c.data); // nothing was changed
        EXPECT_EQ(Slurp(path + "i"), c.index);
    }
}

// Each state a commit can leave when it is killed: the data file's temporary file partly or
// wholly written and not renamed; an earlier-format store's data file replaced before its
// index file was marked; a new store's index file marked before its data file was written.
TEST_F(TypedStore, CommitsCutShortAreFinishedOrUndoneAtOpening) {
    auto s = Create();
    Put(*s, "A", "alice", "x");
    // These bytes and the later "after" are two states of one store under one key. Both would
    // open, so the entries found tell which one was used.
    const std::string before = Slurp(path), mark = Slurp(path + "i");
    Put(*s, "B", "bob", "y");
    const std::string after = Slurp(path);
    s.reset();
    const std::map<std::string, std::string> one{{"A", "alice:x"}};
    // A "-" means no such file, while an empty temp is a file of no bytes. Even a temporary file
    // written whole is discarded, because a commit counts only once it has been renamed over the
    // data file; hence every case expects A alone.
    struct Case {
        const char* what;
        std::string data, index, temp, tempName;
        std::map<std::string, std::string> entries;
    } cases[] = {
        {"the data's temporary file written in part", before, mark, after.substr(0, 60),
         ".s.dat.new-Ab12Cd", one},
        {"the data's temporary file written whole", before, mark, after, ".s.dat.new-Ab12Cd", one},
        {"an empty temporary file", before, mark, "", ".s.dat.new-000000", one},
        {"the index's temporary file", before, mark, mark, ".s.dati.new-Zz99Yy", one},
        {"the data renamed, the index of the earlier format", before, Fixture("v1-store.dati"), "-",
         "", one},
        {"the index file lost", before, "-", "-", "", one},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Spit(path, c.data);
        // The previous case's opening wrote the index file again, so it must go first for the "-"
        // case to start without one.
        fs::remove(path + "i");
        if (c.index != "-") Spit(path + "i", c.index);
        if (c.temp != "-") Spit(dir / c.tempName, c.temp);
        EXPECT_EQ(Reopened(), c.entries);
        EXPECT_EQ(Files(), (std::vector<std::string>{"s.dat", "s.dati"}));
        // Whatever index file was there, an old one, none or the right one, opening leaves the
        // current mark.
        EXPECT_EQ(Slurp(path + "i"), mark);
        EXPECT_TRUE(MSTypedStoreObj::exists(path.c_str()));
    }
    // The index file and the key item stay behind, so this shows that the data file alone decides
    // whether a store exists.
    fs::remove(path);
    EXPECT_FALSE(MSTypedStoreObj::exists(path.c_str())); // no store yet: it is made again
    EXPECT_EQ(CodeOf([&] { delete MSTypedStoreObj::openStore(path.c_str()); }),
              TypedStoreException::kIO);
    // Creation succeeds beside the leftover index file and key item, and the new store holds Z
    // alone, nothing of the old entries.
    auto again = Create();
    Put(*again, "Z", "zoe", "z");
    again.reset();
    EXPECT_EQ(Reopened(), (std::map<std::string, std::string>{{"Z", "zoe:z"}}));
}

// A file that cannot be read is an I/O failure, whatever stands in its place: never a damaged
// store, and nothing is changed.
TEST_F(TypedStore, FilesThatCannotBeReadAreAnIOFailure) {
    auto s = Create();
    Put(*s, "A", "alice", "x");
    s.reset();
    const std::string saved = (dir / "saved").string();
    // The data file is set aside in the same folder, which frees its name for the cases; "saved"
    // therefore appears in the expected file lists.
    fs::rename(path, saved);
    struct Case {
        const char* what;
        // Puts something unreadable under the data file's name. A plain open of a pipe for reading
        // waits until a writer comes, so that case also shows that opening a store does not hang.
        std::function<void()> make;
    } cases[] = {
        {"a folder", [&] { fs::create_directory(path); }},
        {"a pipe without a writer", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"a file whose reading fails (EIO)", [&] { fs::create_symlink("/proc/self/mem", path); }},
        {"a link to itself", [&] { fs::create_symlink(path, path); }},
        {"nothing", [] {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        EXPECT_EQ(CodeOf([&] { delete MSTypedStoreObj::openStore(path.c_str()); }),
                  TypedStoreException::kIO);
        // Removes a symbolic link itself and not its target, and does nothing if the name is
        // absent, so one call clears up after every case.
        fs::remove(path);
        EXPECT_EQ(Files(), (std::vector<std::string>{"s.dati", "saved"}));
    }
    fs::rename(saved, path);
    EXPECT_EQ(Reopened(), (std::map<std::string, std::string>{{"A", "alice:x"}}));

    // The index file of an earlier-format store, in the same way.
    const std::string key = "00112233445566778899AABBCCDDEEFF";
    keys.items[path + "k"].assign(key.begin(), key.end());
    Spit(path, Fixture("v1-store.dat"));
    // The mark left by the current format has to go before a folder can take its name. An
    // earlier-format store needs its index file for the schemas, so failing to read it is an error
    // here, whereas the current format just writes a lost one again.
    fs::remove(path + "i");
    fs::create_directory(path + "i");
    EXPECT_EQ(CodeOf([&] { delete MSTypedStoreObj::openStore(path.c_str()); }),
              TypedStoreException::kIO);
}

} // namespace
