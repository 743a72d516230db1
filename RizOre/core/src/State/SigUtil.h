// Small services the signature objects share: names as atoms, the object layer's types and
// walks, and the host calls of the signature plug-in.
#pragma once
#include "CHxText.h"
#include "CQelDoc.h"
#include "CQelObj.h"

#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvQelHFT.h>
#include <TarvTelvorHFT.h>

#include <functional>
#include <string>

namespace sig {

// Object-layer types.
enum Type : int32_t {
    kNull = 0,
    kInt = 1,
    kFixed = 2,
    kBool = 3,
    kName = 4,
    kString = 5,
    kDict = 6,
    kArray = 7,
    kStream = 8
};

inline TarvAtom A(const char* name) {
    return QelAtom(name);
}
// The text of an atom ("" for the null atom or an unknown one).
std::string AtomString(TarvAtom atom);
// The entry of a dictionary (the null object when obj is no dictionary).
CQelObj Get(const CQelObj& obj, const char* key);
bool IsType(const CQelObj& obj, int32_t type);
bool IsName(const CQelObj& obj, const char* name);
// Destroys a host callback; failures are swallowed.
void DestroyCallback(TarvCallback cb);
// Calls fn(key atom, value) for each entry of a dictionary; fn answers false to stop.  An
// exception of fn ends the enumeration and passes on to the caller.
void EnumDict(const CQelObj& dict, const std::function<bool(TarvAtom, const CQelObj&)>& fn);

template <class P> P Telvor(unsigned n) {
    return HostEntry<P>(gTelvorHFT, n);
}
template <class P> P TelvorPriv(unsigned n) {
    return HostEntry<P>(gTelvorPrivHFT, n);
}

} // namespace sig
