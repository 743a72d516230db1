// The system's prompt for a keychain's password: a modal host dialog "Unlock Keychain" with a
// password field 'kcpw', answered by the scripted user.  The typed text goes into a wiped
// buffer and is wiped from the field.
#include "KeychainPrompt.h"

#include "ui/viewer/PasswordPrompt.h"

namespace tarv::host::keychain {
namespace {

constexpr int32_t kUnlockDialog = 1;
constexpr int32_t kPasswordItem = 0x6B637077; // 'kcpw'

// Names are checked when a keychain is added: no quotes that would end the text early.
std::string Layout(const std::string& keychain) {
    return "gNote='Enter the password of the keychain \"" + keychain +
           "\".';\n"
           "dialog(name: 'Unlock Keychain', target_id: 'kcpw')\n"
           "{\n"
           "    static_text(name: gNote, alignment: align_fill);\n"
           "    view(align_children: align_row)\n"
           "    {\n"
           "        static_text(name: 'Password:');\n"
           "        edit_text(item_id: 'kcpw', password: true, width: 150);\n"
           "    }\n"
           "    ok_cancel(ok_name: 'Unlock');\n"
           "}\n";
}

} // namespace

bool AskPassword(const std::string& keychain, osutil::SecretBytes& password) {
    return ui::AskHostPassword(kUnlockDialog, Layout(keychain), kPasswordItem, password);
}

} // namespace tarv::host::keychain
