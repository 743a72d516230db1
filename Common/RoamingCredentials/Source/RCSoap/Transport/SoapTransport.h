// The transport callbacks of a "main_SOAP" context: requests are collected in a record and
// sent in one piece through the PKI transport of the kind "SOAP"; answers are handed to
// gSOAP's parser from a response record.
#pragma once
#include "RC/SoapTypes.h"

#include <cstddef>

namespace RC::SoapTransport {

// Sets the callbacks on context (whose user record is an RCSoapUserRecord).
void Install(soap* context);

SOAP_SOCKET Open(soap* context, const char* endpoint, const char* host, int port);
int PostHeader(soap* context, const char* name, const char* value);
int Send(soap* context, const char* bytes, size_t length);
size_t Recv(soap* context, char* buffer, size_t length);
int Close(soap* context);

} // namespace RC::SoapTransport
