// The "CoreTool" table.
#include "Host.h"

#include <TarvCoreToolHFT.h>

#include <string_view>

namespace tarv::host {
namespace {

TarvHFT GetHFT(TarvAtom atom, uint32_t version) {
    return Host::Get().Lookup(atom, version, "CoreTool");
}

TarvBool32 FipsMode() {
    Host& h = Host::Get();
    const char* mode = h.Configuration(h.Atom("FIPSMode"));
    return mode && std::string_view(mode) == "1" ? 1 : 0;
}

void Install(Host& h) {
    h.Define<&GetHFT>("CoreTool", TarvCoreTool::kGetHFT);
    h.Define<&FipsMode>("CoreTool", TarvCoreTool::kFipsMode);
}

const HostModule module("CoreTool", &Install);

} // namespace
} // namespace tarv::host
