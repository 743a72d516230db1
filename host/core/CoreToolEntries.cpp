// The "CoreTool" table.
#include "Host.h"

#include <TarvCoreToolHFT.h>

namespace tarv::host {
namespace {

TarvHFT GetHFT(TarvAtom atom, uint32_t version) {
    return Host::Get().Lookup(atom, version, "CoreTool");
}

void Install(Host& h) {
    h.Define<&GetHFT>("CoreTool", TarvCoreTool::kGetHFT);
}

const HostModule module("CoreTool", &Install);

} // namespace
} // namespace tarv::host
