// tarvix verify (Verify.cpp).
#pragma once

namespace tarvix {

int VerifyCommand(int argc, char** argv);

} // namespace tarvix
