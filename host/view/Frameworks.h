// The maker's frameworks as the stand-in host runs them: an in-process interface broker and
// the XML framework, whose expat interface resolves to the system's libexpat.  The plug-in
// reaches both through the "TarvFrameworks" table (sdk/core/TarvFrameworks.h).
#pragma once
#include <TarvFrameworks.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarv::host::frameworks {

// The broker's get-procedure-address function.
void* GetProcAddress(const char* interfaceName, const char* shortName, const char* procName);

// Registers one procedure of an interface (what a framework does when it starts).
void RegisterProc(const std::string& interfaceName, const std::string& procName, void* proc);
// Takes an interface away and changes the unregister counter.
void UnregisterInterface(const std::string& interfaceName);
bool InterfaceRegistered(const std::string& interfaceName);
int32_t UnregisterCount();

// The methods of a data object that another component hands over as a broker instance,
// keyed by procedure name (the container interface's GetMethod finds them).
void RegisterInstance(void* instance, std::map<std::string, void*> methods);
// A container handed over as a broker object: the signature of its kind (empty: it has none)
// and its instance for that signature (null: it holds none, and looking it up fails).
// Registering a container again replaces what it held.
void RegisterContainer(void* container, std::string signature, void* instance);

// Error handles made and not yet released, and purge procedures registered.
size_t LiveErrors();
size_t PurgeClients();
// Calls every registered purge procedure (what the broker does when it runs short of memory).
void PurgeAll();

// The XML framework's entries.
int32_t DwxExpatInit(FybGetProcAddressProc gpa, uint32_t version, int32_t* out);
int32_t DwxExpatTerminate();

namespace detail {
// Registers the broker's own entry points and its standing interfaces.
void InstallBroker();
// Registers the container interface's signature and instance lookups.
void InstallContainers();
// The procedure names of the expat interface, in table order, with the procedure each
// resolves to.
const std::vector<std::pair<std::string, void*>>& ExpatProcs();
} // namespace detail

} // namespace tarv::host::frameworks
