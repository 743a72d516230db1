// Changing the password of a digital-ID file or the PIN of a token: the current password, the
// new one and its confirmation.  The dialog knows nothing of the ID: one predicate verifies the
// current password, the other judges the new one, and each tells the user why it refuses.
#pragma once
#include <QvkHandler/PasswordChecks.h>
#include <RizOreDialogs/UIContext.h>
#include <osutil/SecretBytes.h>

#include <cstdint>
#include <string>

constexpr int32_t kChangePasswordResource = 20115; // "rtkChangePassword"

// True with the new password (UTF-8) in newPassword once the current one was verified and the
// new one accepted; false after Cancel or three wrong current passwords, newPassword then left
// alone.  An empty title keeps the resource's.
bool RunRtkChangePasswordDialog(const CUIContext& context, const std::string& title,
                                const QvkHandler::PasswordPredicate& currentCheck,
                                const QvkHandler::PasswordPredicate& newCheck,
                                osutil::SecretBytes& newPassword);
