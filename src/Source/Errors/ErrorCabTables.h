// The tables that turn error codes into messages: each lookup answers the name of the
// string resource that holds the message ("IDS_..."), or null when the code has no row.
#pragma once
#include <cstddef>
#include <cstdint>

// HxUtil::SimpleException codes (the areas 0x10, 0x21, 0x22, 0x30 and 0x40).
const char* SimpleExceptionMessageName(uint32_t code);
size_t SimpleExceptionMessageRows();
// Row i of that table: its name, and its code in *code.
const char* SimpleExceptionMessageRow(size_t i, uint32_t* code);

// The roaming-server exceptions, by their own codes.
const char* SoapMessageName(int32_t code);
const char* CapabilityMismatchMessageName(int32_t code);
const char* RCClientMessageName(int32_t code);
const char* RCServerMessageName(int32_t code); // by fault code
const char* HTMLFormEnrollMessageName(int32_t code);

// The authentication and soft-token exceptions.
const char* AuthMessageName(uint32_t code);
const char* ArcotCryptoMessageName(uint32_t code); // every code from 0x15000001 to 0x1500000F

// A failure of the network service, by failure kind and HTTP status: kinds -1 to -12 by
// their row; kind 0 with a status above 300 by the status (404, 401, else unspecified);
// every other kind, including kinds below -12, unspecified.  Never null.
const char* EfsFailureMessageName(int32_t kind, int32_t status);
