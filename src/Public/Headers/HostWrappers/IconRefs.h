// Icon references of the certificate views: the plug-in's "icns" icon families, registered
// with the system by name on first use and kept for the life of the process.
#pragma once
#include <TarvIconFamilyHFT.h>
#include <TarvResourceHFT.h>

#include <cstdint>

// The private icon types under which families are registered: the first registration takes
// kFirstIconRefType, each further one the next number.
constexpr uint32_t kFirstIconRefType = 0x5C3E9000;
// The creator code the families are registered under.
constexpr uint32_t kIconRefCreator = TarvResType("TRVX");
// The kind answered with every reference.
constexpr int32_t kIconRefKind = 2;

// The resource of a type named by a length-prefixed string (a length byte, then the name's
// bytes): looked up in the plug-in's own resource file, then in the host's, each time with
// that file made current; null when neither holds it.
TarvResHandle LoadNamedResource(uint32_t type, const unsigned char* name);

// The icon reference of the "icns" family of that name, or null.  *kind receives the kind
// stored under the name (kIconRefKind once a look-up was tried).  A reference once made is
// answered again without a host call; a null answer is not kept, so the next call with the
// name tries again.  Names are at most 255 bytes; a longer one answers null.
TarvIconRef GetIconRef(const char* name, int32_t* kind);

// Forgets the references and restarts the icon types, as for a plug-in inside a new host.
void ForgetIconRefs();
