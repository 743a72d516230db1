// The password time-out of one digital ID: ask every time (0), after a chosen number of
// seconds (1 to 2147483646), once (2147483647) or never again (negative; the dialog writes
// -1).  With a password check the dialog also asks for the ID's password, at most three times,
// and takes the change only once the check accepts it.
#pragma once
#include <QvkHandler/PasswordChecks.h>
#include <RizOreDialogs/UIContext.h>

#include <cstdint>

constexpr int32_t kPasswordTimeoutResource = 20105; // "rtkPasswordTimeout"
constexpr int32_t kTimeoutOnce = 0x7FFFFFFF;
constexpr int32_t kTimeoutNever = -1;

// Answers the time-out to store: the chosen one after OK, timeout itself after Cancel or
// after three refused passwords.  idKind 0 is a digital-ID file, any other a token.
int32_t RunRtkPasswordTimeoutDialog(const CUIContext& context, int32_t idKind, int32_t timeout);
int32_t RunRtkPasswordTimeoutDialog(const CUIContext& context, int32_t idKind, int32_t timeout,
                                    const QvkHandler::PasswordPredicate& check);
