// The scripting layer as tests and tarvix drive it: its start, announced to plug-ins with
// the named notification kTarvScriptingStarted ("Quillet:JS"), the class extenders plug-ins
// register ("KsHFT" entry 86), and the document methods plug-ins call (entry 90).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace tarv::host::script {

// Starts the layer once and sends "Quillet:JS"; answers how many procedures ran (0 when it
// had started already).
size_t StartScripting();
bool Started();
// Classes that extenders were registered for, in the order of their first registration.
const std::vector<std::string>& ExtendedClasses();

// A document method called through entry 90, with its arguments as the values received.
struct MethodCall {
    void* document;
    std::string method;
    std::vector<std::string> arguments;
};
const std::vector<MethodCall>& MethodCalls();

} // namespace tarv::host::script
