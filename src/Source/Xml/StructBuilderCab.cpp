#include "StructBuilderCab.h"

#include "HxCrypt/Algorithms/DERValue.h"

#include <new>
#include <utility>

namespace HxCabStructure {
namespace {

// CHxCab wrappers live in zero-filled host blocks; make() gives the wrapper to place there.
template <class F> CHxCab* NewWrapper(F make) {
    void* block = HxUtil::HostCalloc(1, sizeof(CHxCab));
    try {
        return ::new (block) CHxCab(make());
    } catch (...) {
        HxUtil::HostFree(block);
        throw;
    }
}

// An owned wrapper: its cabinet goes with it.
void DestroyOwned(CHxCab* cab) {
    cab->~CHxCab();
    HxUtil::HostFree(cab);
}

// A wrapper of a borrowed cabinet: only the wrapper goes.
void ReleaseBorrowed(CHxCab* cab) {
    cab->~CHxCab();
    HxUtil::HostFree(cab);
}

// A reading object over a borrowed cabinet (make() gives the borrowed wrapper).
template <class F> Constructed* NewReader(F make) {
    CHxCab* wrapper = NewWrapper(make);
    try {
        return new Constructed(wrapper);
    } catch (...) {
        ReleaseBorrowed(wrapper);
        throw;
    }
}

} // namespace

Constructed::CabHolder::~CabHolder() {
    if (destroy && cab)
        destroy(cab);
    else if (destroyOther && cab)
        destroyOther(cab);
}

Constructed::Constructed() {
    holder_.cab = NewWrapper([] { return CHxCab(); });
    holder_.destroy = &DestroyOwned;
}

Constructed::Constructed(CHxCab* borrowed) {
    holder_.cab = borrowed;
    holder_.destroy = &ReleaseBorrowed;
}

Constructed::~Constructed() = default;

TarvCab Constructed::TakeHostCabinet() {
    return holder_.cab->Handover();
}

// Builder map.
void Constructed::add(const std::string& key, bool value) {
    Cabinet().PutBool(key.c_str(), value);
}
void Constructed::add(const std::string& key, int32_t value) {
    Cabinet().PutInt(key.c_str(), value);
}
void Constructed::add(const std::string& key, uint32_t value) {
    Cabinet().PutUns(key.c_str(), value);
}
void Constructed::add(const std::string& key, const CHxText& value) {
    Cabinet().PutText(key.c_str(), value.Text());
}
void Constructed::add(const std::string& key, const HxUtil::IConstMem& value) {
    Cabinet().PutBinary(key.c_str(), value);
}
void Constructed::add(const std::string& key, const HxCrypt::CCert& value) {
    Cabinet().PutBinary(key.c_str(), HxCrypt::EncodeToBlob(value));
}
void Constructed::add(const std::string& key, StructureBuilder::Constructed* child) {
    if (!child) return;
    TarvCab sub = nullptr;
    if (auto* mine = dynamic_cast<Constructed*>(child)) {
        // The cabinet moves into this one; the child's destruction then leaves it alone.
        CHxCab* wrapper = std::exchange(mine->holder_.cab, nullptr);
        mine->holder_.destroy = nullptr;
        sub = wrapper->Handover();
        ReleaseBorrowed(wrapper);
    }
    delete child;
    if (sub) Cabinet().PutCab(key.c_str(), sub);
}

// Builder sequence.
void Constructed::add(bool value) {
    add(NextIndexKey(), value);
}
void Constructed::add(int32_t value) {
    add(NextIndexKey(), value);
}
void Constructed::add(uint32_t value) {
    add(NextIndexKey(), value);
}
void Constructed::add(const CHxText& value) {
    add(NextIndexKey(), value);
}
void Constructed::add(const HxUtil::IConstMem& value) {
    add(NextIndexKey(), value);
}
void Constructed::add(const HxCrypt::CCert& value) {
    add(NextIndexKey(), value);
}
void Constructed::add(StructureBuilder::Constructed* child) {
    add(NextIndexKey(), child);
}

// Parser map.
bool Constructed::hasKey(const std::string& key) {
    return Cabinet().HasKey(key.c_str());
}
bool Constructed::getBool(const std::string& key, bool& out) {
    return out = Cabinet().GetBool(key.c_str(), false);
}
int32_t Constructed::getInt(const std::string& key, int32_t& out) {
    return out = Cabinet().GetInt(key.c_str(), 0);
}
uint32_t Constructed::getUnsigned(const std::string& key, uint32_t& out) {
    return out = Cabinet().GetUns(key.c_str(), 0);
}
void Constructed::getText(const std::string& key, CHxText& out) {
    out = Cabinet().GetTextRef(key.c_str());
}
void Constructed::getBinary(const std::string& key, HxUtil::CMemBlob& out) {
    out = Cabinet().GetBinary(key.c_str());
}
void Constructed::getCert(const std::string& key, HxCrypt::CCert& out) {
    out = HxCrypt::CCert(Cabinet().GetBinary(key.c_str()));
}
void Constructed::getSequence(const std::string& key, StructureParser::CSequence& out) {
    out = StructureParser::CSequence(NewReader([&] { return Cabinet().GetCab(key.c_str()); }));
}
void Constructed::getMap(const std::string& key, StructureParser::CMap& out) {
    out = StructureParser::CMap(NewReader([&] { return Cabinet().GetCab(key.c_str()); }));
}
bool Constructed::nextKey(std::string& key) {
    if (static_cast<int32_t>(position_) >= Cabinet().NumKeys()) return false;
    const char* k = Cabinet().GetKeyAt(static_cast<int32_t>(position_));
    key = k ? k : "";
    ++position_;
    return true;
}

// Parser sequence.
bool Constructed::nextBool(bool& out) {
    return getBool(NextIndexKey(), out);
}
int32_t Constructed::nextInt(int32_t& out) {
    return getInt(NextIndexKey(), out);
}
uint32_t Constructed::nextUnsigned(uint32_t& out) {
    return getUnsigned(NextIndexKey(), out);
}
void Constructed::nextText(CHxText& out) {
    getText(NextIndexKey(), out);
}
void Constructed::nextBinary(HxUtil::CMemBlob& out) {
    getBinary(NextIndexKey(), out);
}
void Constructed::nextCert(HxCrypt::CCert& out) {
    getCert(NextIndexKey(), out);
}
void Constructed::nextSequence(StructureParser::CSequence& out) {
    getSequence(NextIndexKey(), out);
}
void Constructed::nextMap(StructureParser::CMap& out) {
    getMap(NextIndexKey(), out);
}
bool Constructed::hasMore() {
    return Cabinet().HasKey(std::to_string(position_).c_str());
}

StructureBuilder::Sequence* Builder::createSequence() {
    return new Constructed();
}
StructureBuilder::Map* Builder::createMap() {
    return new Constructed();
}

void Parser::getMap(StructureParser::CMap& out) {
    out = StructureParser::CMap(NewReader([&] { return CHxCab::Borrow(cab_->Cab()); }));
}

void Parser::getSequence(StructureParser::CSequence& out) {
    out = StructureParser::CSequence(NewReader([&] { return CHxCab::Borrow(cab_->Cab()); }));
}

TarvCab TakeCabinet(StructureBuilder::Constructed* root) {
    TarvCab cab = nullptr;
    if (auto* mine = dynamic_cast<Constructed*>(root)) cab = mine->TakeHostCabinet();
    delete root;
    return cab;
}

} // namespace HxCabStructure
