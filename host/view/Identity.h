// The user's identity items ("TarvView" 343 reads one into a text, 344 writes one): numbered
// texts kept in the profile, in the file "identity" under the profile root.
#pragma once
#include <cstdint>
#include <string>

namespace tarv::host::view {

// The item's UTF-8 value; empty when it has none.
std::string IdentityItem(int32_t item);
// Sets the item (empty removes it) and writes the file.  When the file cannot be written,
// the cause goes to stderr, the host's file error is raised and the item keeps its value.
void SetIdentityItem(int32_t item, const std::string& utf8);
// The file of the identity items.
std::string IdentityFile();

} // namespace tarv::host::view
