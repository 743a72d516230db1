// What every script member of the plug-in does before its body: the dead-object check, the
// check of the current script event against a table of allowed events, and the reading of
// named parameters through the layer's argument parser.
#pragma once
#include "KsErrors.h"

#include <TarvBase.h>
#include <TarvKsHFT.h>

#include <initializer_list>
#include <utility>
#include <vector>

// (event type, event name) pairs as host atoms, made on first use and kept for the process.
class KsEventTable {
public:
    KsEventTable(std::initializer_list<std::pair<const char*, const char*>> pairs)
        : names_(pairs) {}
    const TarvAtom* Atoms();

private:
    std::vector<std::pair<const char*, const char*>> names_;
    std::vector<TarvAtom> atoms_; // pairs, then two null atoms
    TarvHFT host_ = nullptr;       // the Core table the atoms were made under
};

// ("Batch", "Exec"), ("Console", "Exec"), ("App", "Init").
KsEventTable& KsBatchConsoleInitEvents();
// ("Batch", "Exec"), ("Console", "Exec"), ("Field", "Mouse Up").
KsEventTable& KsSettingsImportEvents();

// Whether the current event of the object's context is in the table (the flag is passed on).
bool KsEventAllowed(TarvKsObject object, KsEventTable& table, int32_t flag);
// The object carries private data "Dead".
bool KsIsDead(TarvKsObject object);

// Checks a member runs first; each answers a status to return when the member must stop.
struct KsChecks {
    TarvKsObject object;
    const char* member;
    TarvKsObject args;

    // Error 13 for a dead object.
    bool Dead(TarvKsBool16& status) const;
    // Error 11 outside the table's events.
    bool Refused(KsEventTable& table, int32_t flag, TarvKsBool16& status) const;
    // Parses args by descriptor; a failure raises the parser's code and text.
    bool BadArgs(TarvKsArgDesc* descriptor, TarvKsBool16& status) const;
};

// A descriptor row; the list ends with KsArgEnd().
inline TarvKsArgDesc KsArg(const char* name, uint32_t type, uint32_t flags, void* destination) {
    return TarvKsArgDesc{name, type, flags, destination, 0};
}
inline TarvKsArgDesc KsArgEnd() { return TarvKsArgDesc{nullptr, kTarvKsArgEnd, 1, nullptr, 0}; }
