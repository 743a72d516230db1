#include "Keychain.h"

#include "Inputs.h"
#include "Report.h"
#include "core/Host.h"
#include "os/Keychain.h"

#include <cstdio>
#include <string>

namespace {

namespace kc = tarv::host::keychain;

const char kUsage[] = "usage: tarvix keychain add FILE\n"
                      "       tarvix keychain remove NAME\n"
                      "       tarvix keychain list\n"
                      "\n"
                      "Adds a password-protected PKCS#12 file to the profile's keychains (a\n"
                      "private copy named as the file, at the end of the search list), removes\n"
                      "a keychain, or lists the search list.\n";

std::string Why(OSStatus status, const std::string& subject) {
    switch (status) {
    case kTarvKcErrDuplicate:
        return "a keychain named " + subject + " is already on the search list";
    case kTarvKcErrNoSuchKeychain:
        return "no keychain named " + subject + " on the search list";
    case kTarvKcErrParam:
        return "cannot name a keychain after " + subject;
    default:
        return kc::LastFailure().empty() ? "keychain status " + std::to_string(status)
                                         : kc::LastFailure();
    }
}

} // namespace

int KeychainCommand(int argc, char** argv) {
    const std::string verb = argc > 2 ? argv[2] : "";
    if (verb == "--help" || verb == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const bool list = verb == "list" && argc == 3;
    if (!list && !((verb == "add" || verb == "remove") && argc == 4)) {
        std::fputs(kUsage, stderr);
        return tarvix::kExitUsage;
    }
    if (!tarvix::ProfileUsable()) return tarvix::kExitUsage;
    tarv::host::Host::Reset();
    if (list) {
        for (const std::string& name : kc::SearchList())
            std::printf("%s\n", name.c_str());
        return 0;
    }
    const std::string subject = argv[3];
    if (verb == "add") {
        if (tarvix::Refusal r = tarvix::CheckReadable(subject, subject, "a PKCS#12 file")) {
            tarvix::Complain(r.why);
            return r.status;
        }
        if (tarvix::Refusal r = tarvix::CheckObjectSize(subject, "a PKCS#12 file")) {
            tarvix::Complain("keychain: " + subject + ": " + r.why);
            return r.status;
        }
    }
    const OSStatus status = verb == "add" ? kc::AddKeychain(subject) : kc::RemoveKeychain(subject);
    if (status == 0) return 0;
    const std::string name = subject.substr(subject.find_last_of('/') + 1);
    tarvix::Complain(Why(status, "\"" + name + "\""));
    return status == kTarvKcErrIO ? tarvix::kExitHost : tarvix::kExitFailed;
}
