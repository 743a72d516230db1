#include "MainBundle.h"

#include "core/Host.h"

#include <TarvViewAfterAlertHFT.h>

#include <map>

namespace tarv::host::view {
namespace {

constexpr int32_t kViewerVersion = 11;

std::map<std::string, int32_t>& Numbers() {
    static std::map<std::string, int32_t> numbers;
    return numbers;
}

int32_t MainBundleNumber(const char* key, int32_t* number) {
    if (!key || !number) Host::Get().Raise(0x40000001u);
    auto it = Numbers().find(key);
    if (it == Numbers().end()) return 0;
    *number = it->second;
    return 1;
}

void Install(Host& h) {
    Numbers() = {{"PDFViewerVersion", kViewerVersion}};
    h.Define<&MainBundleNumber>("TarvView", TarvViewAfterAlert::kMainBundleNumber);
}

const HostModule module("Main bundle", &Install);

} // namespace

void SetMainBundleNumber(const std::string& key, std::optional<int32_t> number) {
    if (number)
        Numbers()[key] = *number;
    else
        Numbers().erase(key);
}

} // namespace tarv::host::view
