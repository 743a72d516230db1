// How tarvix tells its user what went wrong: one line on standard error, "tarvix: " and the
// message, every byte of it shown; and the host calls of every command run inside a host
// frame, so a failing entry ends the command with a message instead of an abort.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace tarvix {

// Exit codes.
constexpr int kExitFailed = 1; // a step, the scripted user or a lookup failed
constexpr int kExitUsage = 2;  // wrong command line, unusable script or profile
constexpr int kExitHost = 3;   // a host call failed
// With TARVIX_OBJECT_CHECK set: the plug-in left host objects it made (a status no other
// failure has, so that no test that expects a failure takes a leak for it).
constexpr int kExitObjectsLeft = 24;

// Writes "tarvix: <message>" on standard error, control bytes as \xNN.
void Complain(std::string_view message);

// Runs body inside a host exception frame.  A raise that reaches the frame is told with
// describe's text (or the error code) and answers kExitHost; otherwise body's answer.
int WithHostFrame(const std::function<int()>& body,
                  const std::function<std::string(uint32_t code)>& describe);

// The profile root is named by TARVIX_HOME, XDG_CONFIG_HOME or HOME and can be used: a folder
// (or nothing yet) whose preference files can be read.  Answers false, after saying why, when
// none is set or the profile cannot be read.
bool ProfileUsable();

} // namespace tarvix
