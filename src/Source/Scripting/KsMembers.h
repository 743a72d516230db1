// Shared pieces of the script objects' members: the member body with its object and result
// cell, texts of the crypto layer as host texts, and script arrays from lists.
#pragma once
#include "CaughtFailure.h"
#include "KsCall.h"
#include "KsConventions.h"
#include "KsValues.h"

#include "HxUtil/Text.h"

#include <string>
#include <vector>

inline CHxText KsHostText(const HxUtil::CText& text) { return CHxText(text.GetText()); }

// A script array of the values (copies).
CKs::Val KsArrayOf(const CKs::Context& ctx, const std::vector<CKs::Val>& values);

// Writes a member's result cell.
template <class T> void KsSet(TarvKsVal cell, const T& value) {
    CKs::ValRef out(cell);
    out = value;
}

// A getter body: raises 13 for a dead object first when checkDead.
template <class Body>
TarvKsBool16 KsGetter(TarvKsObject object, const char* name, bool checkDead,
                      Body&& body) noexcept {
    if (checkDead) {
        bool dead = false;
        try {
            dead = KsIsDead(object);
        } catch (...) {
            LogCaughtFailure("Ks", __LINE__, "asking whether the object is dead");
        }
        if (dead) return RaiseKsError(object, name, nullptr, kTarvKsScriptDead);
    }
    return KsMember(object, name, nullptr, [&] { return body(); });
}
