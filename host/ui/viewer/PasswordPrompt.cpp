/*
 * Runs the host's own modal dialogs, either a single password prompt or a form of several items,
 * from layout text registered just before the run. A small struct on the caller's stack travels
 * through RunModal as the dialog's user data. The prepare procedure hooks in a destroy procedure,
 * which reads the fields while the dialog still exists, wipes the password text and sets a flag in
 * the struct. The caller reports success only when the modal result is 1 and that flag was set.
 */
#include "PasswordPrompt.h"

#include "ui/script/Runner.h"
#include "ui/layout/TextMetrics.h"
#include "ui/Ui.h"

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
        // The conversion made a second plain copy of the password in this local string, which
        // would otherwise stay behind in freed memory.
        osutil::Cleanse(const_cast<char*>(utf8.data()), utf8.size());
        answer->typed = true;
    }
    // Wiping comes before clear(), which only resets the length and leaves the characters in the
    // buffer. The size counts char16_t units, so 8 units are 16 bytes.
    osutil::Cleanse(field->text.data(), field->text.size() * sizeof(char16_t));
    field->text.clear();
}

int32_t Prepare(TarvRtkDialog handle) {
    DialogOf(handle).destroyProc = &TakePassword;
    return 0;
}

struct Form {
    const std::function<void(Dialog&)>* init;
    const std::function<void(Dialog&)>* take;
    bool taken = false;
};

void TakeForm(TarvRtkDialog handle) {
    Dialog& d = DialogOf(handle);
    auto* form = static_cast<Form*>(d.userData);
    // An empty std::function throws when called, hence the test. Without a take procedure the flag
    // stays false, and so does the answer of RunHostForm.
    if (d.result == 1 && *form->take) {
        (*form->take)(d);
        form->taken = true;
    }
    if (d.root)
        PreOrder(*d.root, [](Item& item) {
            if (!item.password) return;
            osutil::Cleanse(item.text.data(), item.text.size() * sizeof(char16_t));
            item.text.clear();
        });
}

int32_t PrepareForm(TarvRtkDialog handle) {
    Dialog& d = DialogOf(handle);
    d.destroyProc = &TakeForm;
    auto* form = static_cast<Form*>(d.userData);
    if (*form->init) (*form->init)(d);
    return 0;
}

} // namespace

bool RunHostForm(int32_t dialogId, const std::string& layout,
                 const std::function<void(Dialog&)>& init,
                 const std::function<void(Dialog&)>& take) {
    Ui::Get().registered[{kTarvExpressViewResource, &hostDialogs, dialogId}] = layout;
    Form form{&init, &take};
    const int32_t result = RunModal(&hostDialogs, kTarvExpressViewResource, dialogId, 0,
                                    &PrepareForm, &form, true);
    return result == 1 && form.taken;
}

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
