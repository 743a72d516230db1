// The broker's containers: objects that other components hand over, each with the signature
// of its kind and the instance that carries its methods (the container interface's
// GetSignature and GetInstance).
#include "Frameworks.h"

#include <cstring>

namespace tarv::host::frameworks {
namespace {

struct Container {
    std::string signature; // empty: none
    void* instance;        // null: the container holds no instance
};

std::map<void*, Container>& Containers() {
    static std::map<void*, Container> c;
    return c;
}

template <class F> F Broker(const char* interfaceName, const char* procName) {
    return reinterpret_cast<F>(GetProcAddress(interfaceName, procName, procName));
}

FybError Invalid() {
    return Broker<FybNewErrorProc>("FybErrorInterface", "FybNewErrorProc")("invalid container",
                                                                           "Fyb", 3, 0, 0);
}

// A container the broker does not know has no signature either.
FybError GetSignature(void* container, FybStringAtom* signature) {
    if (!signature) return Invalid();
    *signature = nullptr;
    auto it = Containers().find(container);
    if (it == Containers().end() || it->second.signature.empty()) return nullptr;
    return Broker<FybNewStringAtomProc>("FybStringInterface", "FybNewStringAtomProc")(
        it->second.signature.c_str(), signature);
}

FybError GetInstance(void* container, FybStringAtom signature, void** instance) {
    if (instance) *instance = nullptr;
    auto it = Containers().find(container);
    if (!instance || !signature || it == Containers().end() || !it->second.instance)
        return Invalid();
    const char* asked =
        Broker<FybGetCStringProc>("FybStringInterface", "FybGetCStringProc")(signature);
    if (it->second.signature != asked) return Invalid();
    *instance = it->second.instance;
    return nullptr;
}

} // namespace

void RegisterContainer(void* container, std::string signature, void* instance) {
    Containers()[container] = {std::move(signature), instance};
}

void detail::InstallContainers() {
    Containers().clear();
    RegisterProc("FybContainerInterface", "FybGetSignatureProc",
                 reinterpret_cast<void*>(&GetSignature));
    RegisterProc("FybContainerInterface", "FybGetInstanceProc",
                 reinterpret_cast<void*>(&GetInstance));
}

} // namespace tarv::host::frameworks
