// The viewer's web link ("WebLink" entry 1): no browser starts; every address the plug-in asks
// to open is recorded with its target, for tests and tarvix to read back.
#pragma once
#include <string>
#include <vector>

namespace tarv::host::view {

struct WebLinkOpened {
    std::string url, target;
};
const std::vector<WebLinkOpened>& WebLinksOpened();
// Whether the next opens succeed (true from the start).
void SetWebLinkAnswer(bool opens);

} // namespace tarv::host::view
