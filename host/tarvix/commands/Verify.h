// tarvix verify (Verify.cpp).
#pragma once
#include <string>
#include <vector>

namespace tarvix {

int VerifyCommand(int argc, char** argv);
// Trusts the DER certificates as anchors for this run only (the store's volatile layer).
void PutRunTrust(const std::vector<std::string>& ders);

} // namespace tarvix
