// The signature plug-in's registration side as tests and tarvix see it: the handler records
// plug-ins hand over ("TelvorHFT" entries 1 and 41), the broadcast that asks for them, and the
// crypt-handler and trust-handler registries ("PDModel" 115, "CoreTool" 231).
#pragma once
#include <TarvCryptHandler.h>
#include <TarvPDModelHFT.h>
#include <TarvQelHFT.h>
#include <TarvTelvorHFT.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tarv::host::sig {

// Sends kTarvLookingForHandlers ("Telvor:Looking for Handlers"); answers how many procedures
// ran.
size_t LookForHandlers();

// Records registered now, in the order they came.
const std::vector<TarvTelvorHandlerRec*>& Handlers();
// The record whose handler name or alias is the atom; null when none is.
TarvTelvorHandlerRec* HandlerNamed(TarvAtom name);
// The record of the handler that made the field's signature (its /Filter); the first record
// when the field is not signed or no record carries that name, null when none is registered.
// Raises kTarvSigErrParameter for a field that is not a dictionary.
TarvTelvorHandlerRec* HandlerOfField(TarvPDDoc pd, TarvQelObj field);
// How many validations "TelvorHFT" entry 49 (validate again) carried out to the end; a call
// that raised (or was made to fail) is not one of them.
uint64_t ValidationsAgainDone();
// Every registration and withdrawal so far: "register <name>" and "withdraw <name>", with the
// name of the record's handler atom.
const std::vector<std::string>& HandlerLog();

struct CryptHandler {
    std::string name;
    std::string uiName;
    TarvCryptHandlerRec* handler;
};
const std::vector<CryptHandler>& CryptHandlers();

struct TrustHandler {
    std::string name;
    TarvTrustHandlerRec* handler;
};
const std::vector<TrustHandler>& TrustHandlers();

// One line per registered item, for tarvix: "signature handler <name> (<ui name>) ...".
std::vector<std::string> Summary();

} // namespace tarv::host::sig
