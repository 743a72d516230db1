// tarvix cert show (CertShow.cpp).
#pragma once

namespace tarvix {

int CertShowCommand(int argc, char** argv);

} // namespace tarvix
