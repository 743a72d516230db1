/*
 * Keeps a structure in a host cabinet and serves it to builders and parsers through one class. The
 * sequence calls only supply the next index as a key and pass on to the keyed Put and Get methods.
 * PutConstructed moves a finished child's cabinet into its parent, while nested structures are
 * read as views over borrowed cabinets. Each object's holder carries the function that frees its
 * wrapper. A finished tree leaves through TakeCabinet.
 */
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
        // The block has no owner until construction succeeds, so when make() throws nothing else
        // would free it.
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
        // The constructor's body only stores pointers, so when allocation or construction fails no
        // holder has taken the wrapper and it is still this function's to free.
        ReleaseBorrowed(wrapper);
        throw;
    }
}

} // namespace

// Runs at most one function: destroyOther counts only while destroy is null. With a null cab
// neither runs, which is the state PutConstructed leaves a child in.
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
void Constructed::PutBool(const std::string& key, bool value) {
    Cabinet().PutBool(key.c_str(), value);
}
void Constructed::PutInt(const std::string& key, int32_t value) {
    Cabinet().PutInt(key.c_str(), value);
}
void Constructed::PutUInt(const std::string& key, uint32_t value) {
    Cabinet().PutUns(key.c_str(), value);
}
void Constructed::PutText(const std::string& key, const CHxText& value) {
    Cabinet().PutText(key.c_str(), value.Text());
}
void Constructed::PutBinary(const std::string& key, const HxUtil::IConstMem& value) {
    Cabinet().PutBinary(key.c_str(), value);
}
void Constructed::PutCert(const std::string& key, const HxCrypt::CCert& value) {
    Cabinet().PutBinary(key.c_str(), HxCrypt::EncodeToBlob(value));
}
// A null child, or one of another implementation, stores nothing under the key, though through
// AppendConstructed it still uses up an index.
void Constructed::PutConstructed(const std::string& key, StructureBuilder::Constructed* child) {
    if (!child) return;
    TarvCab sub = nullptr;
    if (auto* mine = dynamic_cast<Constructed*>(child)) {
        // The cabinet moves into this one; the child's destruction then leaves it alone.
        CHxCab* wrapper = std::exchange(mine->holder_.cab, nullptr);
        mine->holder_.destroy = nullptr;
        sub = wrapper->Handover();
        ReleaseBorrowed(wrapper);
    }
    // The cabinet is already out of the child here, so deleting the child cannot take it along.
    delete child;
    if (sub) Cabinet().PutCab(key.c_str(), sub);
}

// Builder sequence.
void Constructed::AppendBool(bool value) {
    // The index is used up before the value is stored: the first append writes key "0" and leaves
    // position_ at 1.
    PutBool(NextIndexKey(), value);
}
void Constructed::AppendInt(int32_t value) {
    PutInt(NextIndexKey(), value);
}
void Constructed::AppendUInt(uint32_t value) {
    PutUInt(NextIndexKey(), value);
}
void Constructed::AppendText(const CHxText& value) {
    PutText(NextIndexKey(), value);
}
void Constructed::AppendBinary(const HxUtil::IConstMem& value) {
    PutBinary(NextIndexKey(), value);
}
void Constructed::AppendCert(const HxCrypt::CCert& value) {
    PutCert(NextIndexKey(), value);
}
void Constructed::AppendConstructed(StructureBuilder::Constructed* child) {
    PutConstructed(NextIndexKey(), child);
}

// Parser map.
bool Constructed::Has(const std::string& key) {
    return Cabinet().HasKey(key.c_str());
}
bool Constructed::GetBool(const std::string& key, bool& out) {
    // The value goes to out and to the caller alike, so false can mean a stored false or a missing
    // key; Has tells them apart.
    return out = Cabinet().GetBool(key.c_str(), false);
}
int32_t Constructed::GetInt(const std::string& key, int32_t& out) {
    return out = Cabinet().GetInt(key.c_str(), 0);
}
uint32_t Constructed::GetUInt(const std::string& key, uint32_t& out) {
    return out = Cabinet().GetUns(key.c_str(), 0);
}
void Constructed::GetText(const std::string& key, CHxText& out) {
    out = Cabinet().GetTextRef(key.c_str());
}
void Constructed::GetBinary(const std::string& key, HxUtil::CMemBlob& out) {
    out = Cabinet().GetBinary(key.c_str());
}
void Constructed::GetCert(const std::string& key, HxCrypt::CCert& out) {
    out = HxCrypt::CCert(Cabinet().GetBinary(key.c_str()));
}
void Constructed::GetSequence(const std::string& key, StructureParser::CSequence& out) {
    out = StructureParser::CSequence(NewReader([&] { return Cabinet().GetCab(key.c_str()); }));
}
void Constructed::GetMap(const std::string& key, StructureParser::CMap& out) {
    out = StructureParser::CMap(NewReader([&] { return Cabinet().GetCab(key.c_str()); }));
}
// Walks the keys with the same position_ that the sequence calls advance, so one object cannot
// serve both walks at once. With two keys, positions 0 and 1 give names and position 2 returns
// false, leaving key as it was.
bool Constructed::NextKey(std::string& key) {
    if (static_cast<int32_t>(position_) >= Cabinet().NumKeys()) return false;
    const char* k = Cabinet().GetKeyAt(static_cast<int32_t>(position_));
    key = k ? k : "";
    ++position_;
    return true;
}

// Parser sequence.
bool Constructed::GetBool(bool& out) {
    return GetBool(NextIndexKey(), out);
}
int32_t Constructed::GetInt(int32_t& out) {
    return GetInt(NextIndexKey(), out);
}
uint32_t Constructed::GetUInt(uint32_t& out) {
    return GetUInt(NextIndexKey(), out);
}
void Constructed::GetText(CHxText& out) {
    GetText(NextIndexKey(), out);
}
void Constructed::GetBinary(HxUtil::CMemBlob& out) {
    GetBinary(NextIndexKey(), out);
}
void Constructed::GetCert(HxCrypt::CCert& out) {
    GetCert(NextIndexKey(), out);
}
void Constructed::GetSequence(StructureParser::CSequence& out) {
    GetSequence(NextIndexKey(), out);
}
void Constructed::GetMap(StructureParser::CMap& out) {
    GetMap(NextIndexKey(), out);
}
// Looks only for the key at the current position and does not advance. With keys "0" and "2" it is
// true at 0 and false at 1, so a gap left by an empty text ends the walk.
bool Constructed::HasMore() {
    return Cabinet().HasKey(std::to_string(position_).c_str());
}

StructureBuilder::Sequence* Builder::NewSequence() {
    return new Constructed();
}
StructureBuilder::Map* Builder::NewMap() {
    return new Constructed();
}

void Parser::ParseMap(StructureParser::CMap& out) {
    out = StructureParser::CMap(NewReader([&] { return CHxCab::Borrow(cab_->Cab()); }));
}

void Parser::ParseSequence(StructureParser::CSequence& out) {
    out = StructureParser::CSequence(NewReader([&] { return CHxCab::Borrow(cab_->Cab()); }));
}

TarvCab TakeCabinet(StructureBuilder::Constructed* root) {
    TarvCab cab = nullptr;
    // The cabinet must be taken before root is deleted, since a built root's destructor destroys
    // what it still holds. A null root yields null.
    if (auto* mine = dynamic_cast<Constructed*>(root)) cab = mine->TakeHostCabinet();
    delete root;
    return cab;
}

} // namespace HxCabStructure
