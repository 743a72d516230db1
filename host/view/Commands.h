// The viewer's command facility (sdk/core/TarvCommands.h): the host's own command types, which
// other areas of the host add, and the commands of every type.
#pragma once
#include "cab/Cabinets.h"

#include <TarvCommands.h>

#include <functional>
#include <string>
#include <vector>

struct TarvCommandRec {
    TarvAtom type = 0;
    TarvCommandHandlerRec* handler = nullptr; // a plug-in's type; null for the host's own
    TarvCab params = nullptr, config = nullptr, inputs = nullptr, data = nullptr;
};

namespace tarv::host::view {

// One of the host's own command types.
struct HostCommandType {
    std::function<int32_t(TarvCommandRec&)> runUI; // 0, or non-zero when cancelled
    std::function<int32_t(TarvCommandRec&)> run;   // a status
    std::function<void(TarvCommandRec&)> finish;
};
// Adds a command type of the host (at static initialisation; types stay for the process).
void AddHostCommandType(const std::string& name, HostCommandType type);

// Commands live now, for tests.
size_t LiveCommands();
// Tells every plug-in command type that the viewer looks the type up (their type-asked
// callbacks), as the viewer does before it uses a type's global command.
void AskCommandTypes(TarvAtom type);
// The names of the command types plug-ins registered, in order of their atoms.
std::vector<std::string> RegisteredCommandTypes();

// A URL command as the viewer runs it when a web page asks for it: the global command of the
// type named, told the parameters (string values) and run.  Refused (-1) when no global command
// of the type exists, its properties do not answer "IsURLCommand" true, or a modal window is
// open and "FireWhenModal" is not true; otherwise the run's status.
int32_t FireURLCommand(const std::string& name, const std::vector<std::pair<std::string, std::string>>& params);

} // namespace tarv::host::view
