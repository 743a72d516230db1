// tarvix sign-data and tarvix verify-data (SignData.cpp).
#pragma once

namespace tarvix {

int SignDataCommand(int argc, char** argv);
int VerifyDataCommand(int argc, char** argv);

} // namespace tarvix
