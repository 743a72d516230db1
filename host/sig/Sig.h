// The signature plug-in's registration side as tests and tarvix see it: the handler records
// plug-ins hand over ("TelvorHFT" entries 1 and 41), the broadcast that asks for them, and the
// crypt-handler and trust-handler registries ("PDModel" 115, "CoreTool" 231).
#pragma once
#include <TarvCryptHandler.h>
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
