// Small helpers several subsystems share: a seed of system randomness, the document-restriction
// test, file-name cleaning, the network test, the certificate label, the destruction of
// object-layer objects with a marker and an empty callback.
#pragma once
#include "DocumentEditable.h"
#include "NetworkState.h"
#include "CHxText.h"
#include "CQelObj.h"

#include <HxUtil/MemBlob.h>

#include <TarvPDModelHFT.h>

namespace HxCrypt {
class CCert;
}

// Up to 50 bytes read one by one from the device; empty when it cannot be opened.
HxUtil::CMemBlob CollectSystemRandomSeed(const char* device = "/dev/random");
// Removes blanks and turns ".", "/", "\\" and ":" into "_", in place.
void MakeFileNameSafe(CHxText& name);
// The issuer's common name, " - " and the serial number in grouped upper-case hex.
void CertificateIdLabel(CHxText& out, const HxCrypt::CCert& cert);
// Destroys an object of the object layer.  A dictionary, and a stream's dictionary, first get
// /DestroyFlag true; a stream's indirect /Length goes with the stream.
void DestroyWithMarker(CQelObj object);
extern "C" void DoNothing(void* data);
