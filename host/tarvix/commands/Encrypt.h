// tarvix encrypt and tarvix decrypt (Encrypt.cpp).
#pragma once

namespace tarvix {

int EncryptCommand(int argc, char** argv);
int DecryptCommand(int argc, char** argv);

} // namespace tarvix
