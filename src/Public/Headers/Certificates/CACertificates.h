// Whether a certificate is a certification authority, as the CA predicates judge it
// (CACertPredicates.h): certainly (basic constraints with cA set, or keyCertSign or cRLSign),
// or probably (also a self-issued certificate without any key usage).
#pragma once
#include <HxCrypt/Certificates/Cert.h>

bool IsDefinitelyCACert(const HxCrypt::CCert& cert);
bool IsProbablyCACert(const HxCrypt::CCert& cert);
