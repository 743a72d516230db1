// The host's cabinets: ordered maps from 8-bit keys to typed values, shared by the cabinet
// entries and by the preference store.  Values own what they hold (host-memory blocks, texts,
// sub-cabinets, typed pointers with their destroy procedures); see sdk/core/TarvCabHFT.h.
#pragma once
#include "core/PluginObjects.h"

#include <TarvCabHFT.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarv::host::cab {

struct Cab;

// Every cabinet entry holds one: its fields are packed, and a pointer's type name is kept
// once for all values of that type (see TypeName).
struct Value {
    int32_t type = kTarvCabNull;
    int32_t i = 0;    // bool (0 or 1), int
    uint32_t u = 0;   // uns
    int32_t size = 0; // binary byte count
    TarvAtom atom = kTarvNullAtom;
    double d = 0;
    char* block = nullptr; // string, binary: host memory
    TarvText text = nullptr;
    Cab* cab = nullptr;
    std::string_view typeName; // pointer; from TypeName
    void* pointer = nullptr;
    TarvCabDestroyProc destroy = nullptr;
};

// The one lasting copy of a pointer type's name.
std::string_view TypeName(std::string_view name);

struct Entry {
    std::string key;
    Value value;
};

// Who holds a cabinet: its creator (the caller of the entry that made it), a parent cabinet,
// or the preference store.
enum class Holder { Caller, Parent, Store };

using Entries = std::list<Entry>;

struct Cab {
    // In the order the keys were first written; a list, so that taking one out of many costs
    // the same as taking it out of few.
    Entries entries;
    Holder holder = Holder::Caller;
    Cab* parent = nullptr;
    // Find's index of the entries' keys, kept while the cabinet holds many: whatever adds or
    // removes an entry keeps it (Put, Take, Remove, MakeEmpty, HandOutCab, Rename).
    std::unordered_map<std::string_view, Entries::iterator> index;
    Maker maker; // of the cabinet its caller holds
};

inline TarvCab Handle(Cab* c) {
    return reinterpret_cast<TarvCab>(c);
}

// A live cabinet of the current host; raises kTarvCabErrParameter for anything else.
Cab& Resolve(TarvCab handle);
bool IsLive(TarvCab handle);
size_t LiveCabs();

Cab* NewCab();
// A cabinet the host keeps for itself (a command's), though made in an entry a caller ran.
Cab* HostHeld(Cab* c);
// Destroys a cabinet and everything it holds.  Only a cabinet held by its caller may be
// destroyed through the entries; the store destroys its own with `force`.
void DestroyCab(Cab* c, bool force = false);
// Forgets every cabinet without releasing what they hold (a new host starts without cabinets;
// the old host has taken its memory back).
void ResetCabs();
// Forgets one cabinet tree in the same way; the handles of its cabinets stay unknown for
// the life of the process.
void Forget(Cab* c);
// Takes a cabinet tree held by its caller out of reach of the entries: its handles and those
// of its sub-cabinets become unknown, and it is held by the store.  The store releases it with
// DestroyCab(c, true) or drops it with Forget.
void Withdraw(Cab* c);

Entry* Find(Cab& c, std::string_view key);
// Stores v under key, releasing the earlier value; a new key goes last.
void Put(Cab& c, const char* key, Value v);
void Remove(Cab& c, std::string_view key);
// Takes the entry under key out of c, its value not released; null when c has none.
std::unique_ptr<Entry> Take(Cab& c, std::string_view key);
// Gives the entry under oldKey the name newKey, in its place in the key order; the caller has
// made sure that oldKey is there and newKey is not.
void Rename(Cab& c, std::string_view oldKey, const char* newKey);
void MakeEmpty(Cab& c);
// Hands a sub-cabinet out of c: removed from c and held by the caller; null when key holds none.
Cab* HandOutCab(Cab& c, std::string_view key);

// Values held by a cabinet are released through here (blocks freed, texts and sub-cabinets
// destroyed, destroy procedures called).
void Release(Value& v);

// A deep copy (typed pointers left out); raises kTarvCabErrNoMemory when host memory runs out,
// after releasing the part already copied.
Cab* Copy(const Cab& c);
bool Equal(const Cab& a, const Cab& b);
// One value: a copy owning fresh copies of what the source holds, and equality.
Value CopyValue(const Value& v);
bool EqualValue(const Value& a, const Value& b);
// Whether sub may be put into parent: held by its caller, and not parent itself or one of
// parent's ancestors.
bool PutCabAllowed(const Cab& parent, const Cab& sub);

// Host strings: 8-bit up to the zero byte, or FE FF and UTF-16BE up to the zero unit.
std::string_view StringBytes(const char* s);
// A copy of bytes in host memory with the host string's terminator behind.
char* HostString(std::string_view bytes);
char* HostBlock(std::string_view bytes);

// A new cabinet of binary entries under "0", "1", ... in order (lists of DER certificates).
Cab* NumberedBinaries(const std::vector<std::string>& items);

} // namespace tarv::host::cab
