// The "TarvFrameworks" table: the broker's get-procedure-address function and the entries of
// the frameworks in the application's private frameworks folder.
#include "Frameworks.h"

#include "core/Host.h"

#include <cstring>

namespace tarv::host::frameworks {
namespace {

void* BrokerGetProcAddress(const char* interfaceName, const char* shortName, const char* procName) {
    return GetProcAddress(interfaceName, shortName, procName);
}

FybGetProcAddressProc GetGetProcAddress() {
    return &BrokerGetProcAddress;
}

TarvProc FrameworkEntry(const char* framework, const char* entry) {
    if (!framework || !entry) return nullptr;
    if (std::strcmp(framework, kTarvDwxFramework) != 0) return nullptr;
    if (std::strcmp(entry, "Dwx8_ExpatInit") == 0) return reinterpret_cast<TarvProc>(&DwxExpatInit);
    if (std::strcmp(entry, "Dwx8_ExpatTerminate") == 0)
        return reinterpret_cast<TarvProc>(&DwxExpatTerminate);
    return nullptr;
}

void Install(Host& h) {
    detail::InstallBroker();
    if (!h.Find("TarvFrameworks")) h.Publish("TarvFrameworks", 1);
    h.Define<&GetGetProcAddress>("TarvFrameworks", TarvFrameworks::kGetGetProcAddress);
    h.Define<&FrameworkEntry>("TarvFrameworks", TarvFrameworks::kFrameworkEntry);
}

const HostModule module("TarvFrameworks", &Install);

} // namespace
} // namespace tarv::host::frameworks
