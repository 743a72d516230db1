// tarvix verify (Verify.cpp).
#pragma once
#include <string>
#include <vector>

namespace tarvix {

int VerifyCommand(int argc, char** argv);
// The DER certificates of the files of --trust, in order: -1 to go on, or the exit status after
// saying why one cannot be read (ReadCertificateFile).
int ReadTrust(const std::vector<std::string>& files, std::vector<std::string>& ders);
// Trusts the DER certificates as anchors for this run only (the store's volatile layer).
void PutRunTrust(const std::vector<std::string>& ders);

} // namespace tarvix
