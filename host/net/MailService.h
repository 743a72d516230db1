// The stand-in host's mail service beside the "SendMail" table: where mails are kept, the error
// a run makes every mail fail with, and the mails sent.  Reset when a host is built.
#pragma once
#include <string>
#include <vector>

namespace tarv::host::net {

struct MailSent {
    std::string to, subject, message;
    bool silent = false;
    std::string attachment; // the path the cabinet named
    std::string kept;       // its copy in the mail folder, empty without one
};

// Each mail is written to the folder (none: kept in memory only).
void SetMailFolder(std::string folder);
// Every mail fails, with the text under "error" in its cabinet (empty: mails are sent).
void SetMailError(std::string error);
const std::vector<MailSent>& MailsSent();

} // namespace tarv::host::net
