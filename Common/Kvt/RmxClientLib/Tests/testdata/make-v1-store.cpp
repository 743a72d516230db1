// Writes the format-1 store files of this folder with the store as it was when a commit
// renamed the data file and then the index file (make-v1-store.sh builds it there).
#include "MSKeyItem.h"
#include "MSTypedStore.h"

#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The key lives only as long as this run and is not written beside the fixtures. A test that opens
// them has to supply the same key itself.
class Keys : public MSKeyItemStore {
public:
    bool put(const std::string& name, const HxUtil::IConstMem& key) override {
        items[name].assign(key.Data(), key.Data() + key.Size());
        return true;
    }
    bool get(const std::string& name, HxUtil::CMemBlob& key) override {
        auto it = items.find(name);
        if (it == items.end()) return false;
        key.Assign(it->second.data(), static_cast<uint32_t>(it->second.size()));
        return true;
    }
    void remove(const std::string& name) override { items.erase(name); }
    std::map<std::string, std::vector<uint8_t>> items;
};

// One commit for each call, so the two calls below produce the two generations of the fixtures.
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

TEST(MakeV1Store, Write) {
    const char* out = std::getenv("V1_STORE_OUT");
    // Stops the test here, before any file is written, when the output folder is not given.
    ASSERT_NE(out, nullptr);
    tarv::testing::BootHost();
    Keys keys;
    MSSetKeyItemStore(&keys);
    const fs::path dir(out);
    const std::string path = (dir / "v1-store.dat").string();
    std::unique_ptr<MSTypedStoreObj> s(
        MSTypedStoreObj::checkKeyItem(path.c_str(), "00112233445566778899AABBCCDDEEFF"));
    MSSchemaObj schema;
    schema.addField("id", kMSFieldText, 1, 1);
    schema.addField("user", kMSFieldText, 1, 0);
    schema.addField("pwd", kMSFieldBytes, 0, 0);
    MSSchemaObj::addTable(s.get(), "records", schema);
    Put(*s, "A", "alice", std::string("first\0secret", 12));
    // Both files are copied between the two commits, so the earlier pair belongs together and
    // holds only A. Overwriting lets the fixtures be made again in the same folder.
    fs::copy_file(path, dir / "v1-store-earlier.dat", fs::copy_options::overwrite_existing);
    fs::copy_file(path + "i", dir / "v1-store-earlier.dati", fs::copy_options::overwrite_existing);
    Put(*s, "B", "bob", "second secret");
    // The store is closed before its lock file is removed, and before the key items it was given
    // are withdrawn. The lock file is no part of the fixture.
    s.reset();
    fs::remove(path + ".lock");
    MSSetKeyItemStore(nullptr);
}

} // namespace
