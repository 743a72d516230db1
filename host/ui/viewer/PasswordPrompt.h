// The host's own password prompts (a keychain's unlock, a protected document): a modal host
// dialog from a layout text with one password field, answered by the scripted user.  The
// typed text goes into a wiped buffer and is wiped from the field.
#pragma once
#include <osutil/SecretBytes.h>

#include <cstdint>
#include <functional>
#include <string>

namespace tarv::host::ui {

// Runs the layout as host dialog dialogId; true with the text typed into the field item when
// the user pressed OK, false when cancelled (or the run has no answer for the dialog).
// The layout of a password prompt: the dialog's name, the message above the field 'pswd'.
std::string PasswordLayout(const std::string& name, const std::string& message);

bool AskHostPassword(int32_t dialogId, const std::string& layout, int32_t item,
                     osutil::SecretBytes& password);

struct Dialog;

// A host dialog of several items: init fills them once the dialog is built, take reads them
// when the user pressed OK; password fields are wiped afterwards either way.  True after OK.
bool RunHostForm(int32_t dialogId, const std::string& layout,
                 const std::function<void(Dialog&)>& init,
                 const std::function<void(Dialog&)>& take);

} // namespace tarv::host::ui
