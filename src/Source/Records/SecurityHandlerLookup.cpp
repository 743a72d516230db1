#include "SecurityHandlerLookup.h"

#include "SecurityHandler.h"

#include <cstring>

const char* SecurityHandlerAliasKey(const char* key) {
    if (!key) return nullptr;
    if (std::strcmp(key, "TelvorHandlerName") == 0) return "TelvorHandlerAlias";
    if (std::strcmp(key, "RizOreHandlerName") == 0) return "RizOreHandlerAlias";
    return nullptr;
}

TarvAtom SecurityHandlerName(const TarvSecurityHandlerRec* record, const char* key) {
    if (!record || !record->getAtomProperty || !key) return kTarvNullAtom;
    return TarvCallbackProc<TarvHandlerAtomPropertyProc>(record->getAtomProperty)(nullptr, key);
}

bool SecurityHandlerSupports(const TarvSecurityHandlerRec* record, const char* operation) {
    if (!record || !record->getBoolProperty || !operation) return false;
    return TarvCallbackProc<TarvHandlerBoolPropertyProc>(record->getBoolProperty)(
               nullptr, operation, 0) != 0;
}

TarvSecurityHandlerRec* FindSecurityHandler(TarvAtom atom, const char* key) {
    // No name is no handler: a record without an alias would otherwise answer 0xFFFF.
    if (atom == kTarvNullAtom) return nullptr;
    const char* alias = SecurityHandlerAliasKey(key);
    for (TarvSecurityHandlerRec* r = RegisteredSecurityHandlers(); r; r = r->next) {
        if (!r->getAtomProperty) continue;
        if (SecurityHandlerName(r, key) == atom) return r;
        if (alias && SecurityHandlerName(r, alias) == atom) return r;
    }
    return nullptr;
}

TarvSecurityHandlerRec* NextSecurityHandler(const TarvSecurityHandlerRec* record) {
    return record ? record->next : RegisteredSecurityHandlers();
}

void ListDirectoryHandlers(std::vector<TarvSecurityHandlerRec*>& out) {
    for (TarvSecurityHandlerRec* r = RegisteredSecurityHandlers(); r; r = r->next)
        if (r->directory[0]) out.push_back(r);
}
