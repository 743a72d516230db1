// The scripting layer as tests and tarvix drive it: its start, announced to plug-ins with
// the named notification kTarvScriptingStarted ("Quillet:JS"), the class extenders plug-ins
// register ("KsHFT" entry 86), and the document methods plug-ins call (entry 90).
#pragma once
#include <TarvKsHFT.h>
#include <TarvPDModelHFT.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarv::host::script {

// Starts the layer once and sends "Quillet:JS"; answers how many procedures ran (0 when it
// had started already).  The engine's context is made on the layer's first use (a script, a
// document's object, an option value), not here: a command that runs no script never pays
// for it.
size_t StartScripting();
// The context has been made and not ended.
bool ContextRunning();
// Ends the layer's context while the plug-ins still run: termination callbacks, then every
// object's finalizer.  A host reset or the program's end drops the context without calling
// plug-ins.
void StopScripting();

// What running a script came to.  An uncaught error thrown by a member carries its script
// error code; other errors (a syntax error, a script's own throw) have code 0.
struct ScriptOutcome {
    bool ok = true;
    uint32_t code = 0;
    std::string text;
};
// Runs source as a program with the document's object as this (the global object when doc is
// null), in the event type:name ("Console", "Exec" as the viewer's console does).
ScriptOutcome RunScript(const std::string& source, const std::string& fileName, TarvPDDoc doc,
                        const std::string& eventType, const std::string& eventName);
// Where console.println writes (standard output unless set).
void SetConsoleSink(std::function<void(const std::string&)> sink);
// The value a cell holds, as the global variable name of the scripts run after.
void PutGlobal(const std::string& name, TarvKsVal cell);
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
