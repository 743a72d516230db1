// The viewer's own strings of its message keys (what a null resource map gives by name).
#pragma once

namespace tarv::host::os {

// The viewer's text of the key, or null when it has none.
const char* ViewerString(const char* key);

} // namespace tarv::host::os
