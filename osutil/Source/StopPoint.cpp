/*
 * Lets environment variables pause or kill the process right after a chosen step: the value
 * "save:2" matches StepDone("save", 2).
 */
#include "osutil/StopPoint.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace osutil {

namespace {

bool Wanted(const char* variable, const char* write, int step) {
    const char* wanted = std::getenv(variable);
    return wanted && *wanted && std::string(wanted) == std::string(write) + ":" + std::to_string(step);
}

} // namespace

void StepDone(const char* write, int step) {
    // After a SIGCONT the run goes on to the kill check below.
    if (Wanted("TARVIX_PAUSE_AFTER", write, step)) ::raise(SIGSTOP);
    if (!Wanted("TARVIX_STOP_AFTER", write, step)) return;
    ::kill(::getpid(), SIGKILL);
    ::_exit(137); // not reached
}

} // namespace osutil
