// tarvix open: documents opened in the stand-in viewer, then the script's viewer steps.
#pragma once

namespace tarvix {

int OpenCommand(int argc, char** argv);

} // namespace tarvix
