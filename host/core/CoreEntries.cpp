// The "Core" table.
#include "Host.h"

#include <TarvCoreHFT.h>

namespace tarv::host {
namespace {

void Raise(uint32_t code) {
    Host::Get().Raise(code);
}
void PushExceptionFrame(void* frame, TarvRaiseProc raise) {
    Host::Get().PushFrame(frame, raise);
}
void PopExceptionFrame() {
    Host::Get().PopFrame();
}
uint32_t GetExceptionErrorCode() {
    return Host::Get().PendingCode();
}
TarvAtom AtomFromString(const char* name) {
    if (!name) Host::Get().Raise(0x40000001);
    return Host::Get().Atom(name);
}
const char* AtomGetString(TarvAtom atom) {
    return Host::Get().AtomName(atom);
}
TarvCallback AllocateCallback(TarvExtensionID ext, TarvProc proc) {
    return Host::Get().MakeCallback(ext, proc);
}
void DestroyCallback(TarvCallback cb) {
    Host::Get().DestroyCallback(cb);
}
TarvHFT GetHFT(TarvAtom atom, uint32_t version) {
    return Host::Get().Lookup(atom, version, "Core");
}
const void* GetConfiguration(TarvAtom key) {
    return Host::Get().Configuration(key);
}

void Install(Host& h) {
    using namespace TarvCore;
    h.Define<&Raise>("Core", kRaise);
    h.Define<&PushExceptionFrame>("Core", kPushExceptionFrame);
    h.Define<&PopExceptionFrame>("Core", kPopExceptionFrame);
    h.Define<&GetExceptionErrorCode>("Core", kGetExceptionErrorCode);
    h.Define<&AtomFromString>("Core", kAtomFromString);
    h.Define<&AtomGetString>("Core", kAtomGetString);
    h.Define<&AllocateCallback>("Core", kAllocateCallback);
    h.Define<&DestroyCallback>("Core", kDestroyCallback);
    h.Define<&GetHFT>("Core", kGetHFT);
    h.Define<&GetConfiguration>("Core", kGetConfiguration);
}

const HostModule module("Core", &Install);

} // namespace
} // namespace tarv::host
