#include "QvkHandler/ChangePasswordDlg.h"

#include "CResContext.h"
#include "ErrorReport.h"
#include "RtkDialog.h"
#include "RtkUtils.h"

#include "DialogTexts.h"
#include "EngineDialog.h"

using namespace qvkui;

namespace {

constexpr const char* kSource = "ChangePasswordDlg";
constexpr int32_t kCurrent = TarvFourCC("pold"), kNew = TarvFourCC("pnew"),
                  kConfirm = TarvFourCC("pcon");

class CRtkChangePassword : public EngineDialog {
public:
    CRtkChangePassword(const CUIContext& context, const std::string& title,
                       const QvkHandler::PasswordPredicate& currentCheck,
                       const QvkHandler::PasswordPredicate& newCheck)
        : EngineDialog("Dialog:changePassword", kSource, context.parent), context_(context),
          title_(title), currentCheck_(currentCheck), newCheck_(newCheck) {}

    void Run() {
        RunResource("rtkChangePassword", kChangePasswordResource);
    }

    void CreateItems() override {
        try {
            ShowTitle(title_);
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }

    osutil::SecretBytes newPassword;

private:
    // The confirmation first, then the new password, then the current one: a wrong current
    // password leaves the new one and its confirmation in their fields.
    bool Accepts() override {
        osutil::SecretBytes current, typedNew, confirmation;
        ReadSecret(ItemByID(kCurrent), current);
        ReadSecret(ItemByID(kNew), typedNew);
        ReadSecret(ItemByID(kConfirm), confirmation);
        WipedText newText(typedNew), confirmText(confirmation);
        if ((*newText).Compare(*confirmText) != 0) {
            ShowNoteAlert(context_, "IDS_ErrPasswordNoMatch");
            EmptyNewFields();
            return false;
        }
        if (!newCheck_(context_, *newText)) {
            EmptyNewFields();
            return false;
        }
        bool right;
        {
            WipedText currentText(current);
            right = currentCheck_(context_, *currentText);
        }
        if (!right) {
            EmptyField(ItemByID(kCurrent));
            return --attemptsLeft_ <= 0;
        }
        newPassword = std::move(typedNew);
        return true;
    }

    void EmptyNewFields() {
        EmptyField(ItemByID(kNew));
        EmptyField(ItemByID(kConfirm));
    }

    const CUIContext& context_;
    std::string title_;
    const QvkHandler::PasswordPredicate& currentCheck_;
    const QvkHandler::PasswordPredicate& newCheck_;
    int32_t attemptsLeft_ = 3;
};

} // namespace

bool RunRtkChangePasswordDialog(const CUIContext& context, const std::string& title,
                                const QvkHandler::PasswordPredicate& currentCheck,
                                const QvkHandler::PasswordPredicate& newCheck,
                                osutil::SecretBytes& newPassword) {
    StRtkResourceContext resources;
    CRtkChangePassword dialog(context, title, currentCheck, newCheck);
    dialog.Run();
    if (dialog.newPassword.empty()) return false;
    newPassword = std::move(dialog.newPassword);
    return true;
}
