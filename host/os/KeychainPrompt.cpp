// The system's prompt for a keychain's password: a modal host dialog "Unlock Keychain" with a
// password field 'kcpw', answered by the scripted user.  The typed text goes into a wiped
// buffer and is wiped from the field.
#include "KeychainPrompt.h"

#include "ui/Runner.h"
#include "ui/TextMetrics.h"
#include "ui/Ui.h"

#include <TarvDialogResources.h>

namespace tarv::host::keychain {
namespace {

constexpr int32_t kUnlockDialog = 1;
constexpr int32_t kPasswordItem = 0x6B637077; // 'kcpw'
// The host's own dialogs are registered under a reference that no plug-in has.
char hostDialogs;

struct Answer {
    osutil::SecretBytes* password;
    bool typed = false;
};

void TakePassword(TarvRtkDialog handle) {
    ui::Dialog& d = ui::DialogOf(handle);
    auto* answer = static_cast<Answer*>(d.userData);
    ui::Item* field = ui::FindItem(d, kPasswordItem);
    if (!field) return;
    if (d.result == 1) {
        const std::string utf8 = ui::ToUtf8(field->text);
        answer->password->Assign(utf8.data(), utf8.size());
        osutil::Cleanse(const_cast<char*>(utf8.data()), utf8.size());
        answer->typed = true;
    }
    osutil::Cleanse(field->text.data(), field->text.size() * sizeof(char16_t));
    field->text.clear();
}

int32_t Prepare(TarvRtkDialog handle) {
    ui::DialogOf(handle).destroyProc = &TakePassword;
    return 0;
}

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
    ui::Ui::Get().registered[{kTarvExpressViewResource, &hostDialogs, kUnlockDialog}] =
        Layout(keychain);
    Answer answer{&password};
    const int32_t result = ui::RunModal(&hostDialogs, kTarvExpressViewResource, kUnlockDialog, 0,
                                        &Prepare, &answer, true);
    return result == 1 && answer.typed;
}

} // namespace tarv::host::keychain
