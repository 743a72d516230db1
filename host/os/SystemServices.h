// The stand-in system's answers that tests set: the system version of "sysv".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tarv::host::os {

// The version "sysv" answers (0x1040 in a new host).
void SetSystemVersion(int32_t version);
// The user's desktop folder: "<profile root>/Desktop".
std::string DesktopFolder();
// A template shortcut's text with the value of the first "URL" key of its "[InternetShortcut]"
// section replaced; false when the section has no such key.
bool ReplaceShortcutURL(std::string& text, std::string_view address);

} // namespace tarv::host::os
