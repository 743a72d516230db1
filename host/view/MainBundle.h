// The viewer's main bundle information ("TarvView" entry 550): "PDFViewerVersion" is there
// unless a test takes it away (a viewer embedded in another application has none).
#pragma once
#include <optional>
#include <string>

namespace tarv::host::view {

// Sets (a number) or removes (nullopt) a number of the main bundle's information.
void SetMainBundleNumber(const std::string& key, std::optional<int32_t> number);

} // namespace tarv::host::view
