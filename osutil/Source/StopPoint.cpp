#include "osutil/StopPoint.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace osutil {

void StepDone(const char* write, int step) {
    const char* wanted = std::getenv("TARVIX_STOP_AFTER");
    if (!wanted || !*wanted) return;
    if (std::string(wanted) != std::string(write) + ":" + std::to_string(step)) return;
    ::kill(::getpid(), SIGKILL);
    ::_exit(137); // not reached
}

} // namespace osutil
