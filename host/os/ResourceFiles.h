// Binary resources of a bundle: every folder of "Resources" whose name is a four-character
// resource type ("PNGI", "icns") holds one file per resource, named "<number>.<ext>" or
// "<number>-<name>.<ext>"; the file's bytes are the resource's data.  Files of another form,
// numbers outside 1 to 32767 and repeated numbers are left out and named as problems.
#pragma once
#include "ResourceMap.h"

#include <string>
#include <vector>

namespace tarv::host::os {

// Adds the binary resources below resourcesFolder to the map; problems get "<file>: why".
void AddResourceFiles(ResourceMap& map, const std::string& resourcesFolder,
                      std::vector<std::string>& problems);

} // namespace tarv::host::os
