// The registration of security handlers with the signature layer ("RizOreHFT" entries 1 and
// 2): the list of registered handler records, the record built for the host's signature
// plug-in, and the certificate-security crypt handler and document-author trust handler
// registered with the host once.
#pragma once
#include <TarvCryptHandler.h>
#include <TarvSecurityHandler.h>
#include <TarvTelvorHFT.h>

#include <cstdint>

extern "C" TarvBool32 RegisterSecurityHandler(TarvExtensionID ext, TarvSecurityHandlerRec* record);
// Withdraws the record's signature-plug-in record, destroys it and takes the handler record off
// the list.
extern "C" void UnregisterSecurityHandler(TarvSecurityHandlerRec* record);

// The address book's own callbacks: filler puts them into its record in place of the
// placeholders, teardown runs when the record is torn down (null: the placeholders).
using AddressBookRecordFiller = void (*)(TarvSecurityHandlerRec& record);
using AddressBookTeardown = void (*)();
void SetAddressBookRecordFiller(AddressBookRecordFiller filler, AddressBookTeardown teardown);

// The head of the list of registered handlers (newest first, linked through `next`).
TarvSecurityHandlerRec* RegisteredSecurityHandlers();

// Process-wide registration flags.
struct SecurityHandlerFlags {
    uint16_t firstTelvorRecordMade = 0;
    uint16_t cryptHandlerRegistered = 0;
    uint16_t defaultRecordBuilt = 0;
    uint16_t defaultRegistered = 0;
    uint16_t addressBookRegistered = 0;
    uint16_t trustHandlerRegistered = 0;
};
SecurityHandlerFlags& HandlerFlags();

// Set by the host's notification 1: records are no longer withdrawn from the signature plug-in.
void SetTelvorWithdrawalSuppressed(bool suppressed);
// Whether the record has been handed to the signature plug-in and not withdrawn since.
bool TelvorRecordHandedOver(const TarvTelvorHandlerRec* record);

// Answers "Telvor:Looking for Handlers" (client data: the record to hand over).
extern "C" void AnswerLookingForHandlers(void* args, void* client);

// The crypt handler's procedures, supplied by the layer that implements them; a null slot (or
// no table) answers 0.
struct RizOreCryptProcs {
    TarvProc main[26];  // by slot of the main block; slots 0 to 3, 18 and 20 unused
    TarvProc batch[8];  // batch block, procedures 1 to 8
    TarvProc filter[2]; // crypt-filter block, callbacks 1 and 2
};
void SetRizOreCryptProcs(const RizOreCryptProcs* procs);

// Builds the certificate-security crypt handler's three blocks in host memory.
TarvCryptHandlerRec* BuildRizOreCryptHandler();
// The trust handler's eleven callbacks, supplied by the layer that implements them (null slots
// stay null); without them each answers 0.
void SetDocAuthorTrustProcs(const TarvProc* procs);
// Registers the document-author trust handler once per process; true.
bool RegisterDocAuthorTrustHandler();
// Withdraws that handler from the host (registered again with the next security handler).
void DocAuthorTrust_Unregister();

// The entries of the plug-in's "RizOreHFT" (27; element 0 is entry 1), and their installation
// in the table's export before the table is first built.
const TarvProc* RizOreHFTEntries();
// The signature layer's procedure for entry n (3 to 27) of "RizOreHFT", and for entry n (1 to
// 13) of "PrivRizOreHFT"; set before the host first asks for the table.
void SetRizOreHFTEntry(unsigned n, TarvProc proc);
void SetPrivRizOreHFTEntry(unsigned n, TarvProc proc);

// Forgets the list and the flags, as for a plug-in that starts in a new host (records made for
// the old host are not destroyed).
void ResetSecurityHandlerState();
