// tarvix sign (Sign.cpp).
#pragma once

namespace tarvix {

int SignCommand(int argc, char** argv);

} // namespace tarvix
