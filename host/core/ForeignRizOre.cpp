// The "RizOreHFT" of another plug-in, for hosts configured with one already published: it takes
// security handler records (entries 1 and 2) and keeps them, as a sibling plug-in would.
#include "Host.h"

#include <TarvSecurityHandler.h>

#include <algorithm>
#include <vector>

namespace tarv::host {
namespace {

std::vector<TarvSecurityHandlerRec*>& Records() {
    static std::vector<TarvSecurityHandlerRec*> records;
    return records;
}

TarvBool32 Register(TarvExtensionID, TarvSecurityHandlerRec* record) {
    if (!record) return 0;
    Records().push_back(record);
    return 1;
}

void Unregister(TarvSecurityHandlerRec* record) {
    auto& r = Records();
    r.erase(std::remove(r.begin(), r.end(), record), r.end());
}

void Install(Host& h) {
    Records().clear();
    if (!h.Config().foreignRizOreHFT) return;
    h.Define<&Register>("RizOreHFT", TarvRizOre::kRegisterSecurityHandler);
    h.Define<&Unregister>("RizOreHFT", TarvRizOre::kUnregisterSecurityHandler);
}

const HostModule module("ForeignRizOre", &Install);

} // namespace
} // namespace tarv::host
