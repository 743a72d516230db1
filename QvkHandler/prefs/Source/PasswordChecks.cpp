// The new-password rule, the file's current-password check and the note alert they show.
#include <QvkHandler/PasswordChecks.h>

#include "AlertRecord.h"
#include "StringTable.h"

#include <HxPKI/Providers/CredentialFile.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Text.h>

namespace {

constexpr int32_t kNoteIcon = 2;

} // namespace

namespace {

// A note alert over the context's window, with the context's title when it has one; the
// message is set by the caller.
template <class SetMessage> void ShowNote(const CUIContext& context, SetMessage setMessage) {
    CAlertRecord alert;
    AlertInit(alert);
    AlertSetIcon(alert, kNoteIcon);
    if (!context.title.IsEmpty()) {
        CHxText title(context.title);
        AlertSetTitle(alert, title.Text(), true);
        title.Detach();
    }
    setMessage(alert);
    AlertUseButton(alert, 1);
    try {
        AlertShow(alert, context.parent);
    } catch (...) {
        AlertRelease(alert);
        throw;
    }
    AlertRelease(alert);
}

} // namespace

void ShowNoteAlert(const CUIContext& context, const char* messageKey) {
    ShowNote(context, [&](CAlertRecord& alert) {
        AlertSetMessageFromID(alert, StringTableNumber(messageKey));
    });
}

void ShowNoteAlertText(const CUIContext& context, const std::string& message) {
    ShowNote(context, [&](CAlertRecord& alert) {
        CHxText text(message.c_str(), 0);
        AlertSetMessage(alert, text.Text(), true);
        text.Detach();
    });
}

namespace QvkHandler {

bool PasswordQualifier::operator()(const CUIContext& context, const CHxText& password) const {
    if (!password.IsEmpty() && password.GetUnitCount() >= kMinimumLength) return true;
    ShowNoteAlert(context, "IDS_ErrPasswordInAdequate6");
    return false;
}

bool VerifyCurrentPassword(HxCrypt::ICredentialFile& file, const CHxText& password) {
    const HxUtil::CConstText view(password.Text());
    return file.login(HxCrypt::PKCS12PasswordForm(view));
}

} // namespace QvkHandler
