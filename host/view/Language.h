// The viewer's user-interface language code ("TarvView" entry 8): "ENU" unless the run or a
// test sets another; TARVIX_LANGUAGE in the environment sets it for a process (empty: none).
#pragma once
#include <string>

namespace tarv::host::view {

const std::string& LanguageCode();
// Longer codes are cut to what the entry's 16-byte buffer holds.
void SetLanguageCode(const std::string& code);
// The interface language of "TarvView" entry 519 (kind 3): "en-us" unless a test sets another.
void SetInterfaceLanguage(const std::string& code);

} // namespace tarv::host::view
