#include "PasswordPrompt.h"

#include "Runner.h"
#include "TextMetrics.h"
#include "Ui.h"

#include <TarvDialogResources.h>

namespace tarv::host::ui {
namespace {

// The host's own dialogs are registered under a reference that no plug-in has.
char hostDialogs;

struct Answer {
    osutil::SecretBytes* password;
    int32_t item;
    bool typed = false;
};

void TakePassword(TarvRtkDialog handle) {
    Dialog& d = DialogOf(handle);
    auto* answer = static_cast<Answer*>(d.userData);
    Item* field = FindItem(d, answer->item);
    if (!field) return;
    if (d.result == 1) {
        const std::string utf8 = ToUtf8(field->text);
        answer->password->Assign(utf8.data(), utf8.size());
        osutil::Cleanse(const_cast<char*>(utf8.data()), utf8.size());
        answer->typed = true;
    }
    osutil::Cleanse(field->text.data(), field->text.size() * sizeof(char16_t));
    field->text.clear();
}

int32_t Prepare(TarvRtkDialog handle) {
    DialogOf(handle).destroyProc = &TakePassword;
    return 0;
}

} // namespace

std::string PasswordLayout(const std::string& name, const std::string& message) {
    return "dialog(name: '" + name + "', target_id: 'pswd')\n"
           "{\n"
           "    static_text(name: '" + message + "', alignment: align_fill);\n"
           "    view(align_children: align_row)\n"
           "    {\n"
           "        static_text(name: 'Password:');\n"
           "        edit_text(item_id: 'pswd', password: true, width: 150);\n"
           "    }\n"
           "    ok_cancel();\n"
           "}\n";
}

bool AskHostPassword(int32_t dialogId, const std::string& layout, int32_t item,
                     osutil::SecretBytes& password) {
    Ui::Get().registered[{kTarvExpressViewResource, &hostDialogs, dialogId}] = layout;
    Answer answer{&password, item};
    const int32_t result =
        RunModal(&hostDialogs, kTarvExpressViewResource, dialogId, 0, &Prepare, &answer, true);
    return result == 1 && answer.typed;
}

} // namespace tarv::host::ui
