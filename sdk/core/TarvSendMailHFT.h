// The host's mail service "SendMail" (version 0x10000): entry 5 sends a mail described by a
// cabinet: "to", "subject", "message" (texts or strings), "silent" (bool: send without showing
// the mail first), "attachment" (the path of a file to attach, text or string).  A mail that
// cannot be sent raises; before raising, the service may put its reason under "error" (a text).
#pragma once
#include "TarvBase.h"
#include "TarvCabHFT.h"

namespace TarvSendMail {
enum Entry : unsigned {
    kSendMail = 5, // (mail cabinet) -> 1 sent
};
using SendMailProc = TarvBool32 (*)(TarvCab mail);
} // namespace TarvSendMail

constexpr uint32_t kTarvSendMailVersion = 0x10000;
constexpr uint32_t kTarvSendMailErrFailed = 0x40000001; // the mail was not sent
