// tarvix sign --handler sibling: the host's sibling signature handler holding the digital ID
// file, registered with the plug-in and, with a password given, logged in through its password
// callback; and what its password callback was handed, told after the signing.
#pragma once
#include "sig/SiblingHandler.h"

#include <osutil/SecretBytes.h>

#include <string>

namespace tarvix {

// Answers 0, or the exit status after saying why.
int PrepareSiblingSigner(tarv::host::sig::SiblingHandler& handler, const std::string& id,
                         const osutil::SecretBytes& password);
// One line per call of the password callback: "Tarvix.Sibling password login N: cabinet
// {"password"}, flags F: accepted" (or "no cabinet", or the cabinet's key count, and "refused").
void ReportSiblingLogins(const tarv::host::sig::SiblingHandler& handler);

} // namespace tarvix
