// tarvix sign (Sign.cpp).
#pragma once
#include <osutil/SecretBytes.h>

#include <string>

namespace tarvix {

int SignCommand(int argc, char** argv);

// The checks of a digital ID file named with --id before the bundle starts: the file's kind
// (CheckDigitalID), and a password source unless a script answers the password dialog.  -1 to
// go on, or the exit status after saying why (usage printed for a missing password).
int RefuseNamedID(const std::string& id, bool hasPassword, bool scripted, const char* usage);

// Opens the digital ID file through the default handler's login, as the signing ID: the
// login's "oEndUserSignCert" without criteria chooses among the file's own IDs one that may
// sign now, and that one signs; a file none of whose IDs may sign is refused with the reason.
// Runs while the bundle runs; 0, or the exit status after saying why.
int OpenDigitalID(const std::string& path, const osutil::SecretBytes& password, bool interactive);

} // namespace tarvix
