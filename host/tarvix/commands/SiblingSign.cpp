#include "SiblingSign.h"

#include "tarvix/Inputs.h"
#include "tarvix/Report.h"
#include "cab/Cabinets.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <cstdio>

namespace tarvix {

namespace cab = tarv::host::cab;
namespace text = tarv::host::text;
using tarv::host::sig::SiblingHandler;

namespace {

// The handler's password callback with {"password": password}; the text is wiped after.
bool LogIn(SiblingHandler& handler, const osutil::SecretBytes& password) {
    TarvSecurityHandlerRec& rec = handler.Record();
    cab::Cab* params = cab::NewCab();
    cab::Value v;
    v.type = kTarvCabText;
    v.text = text::NewText(text::FromUTF8(password.View()));
    const TarvText secret = v.text;
    cab::Put(*params, "password", v);
    const int32_t answer = TarvCallbackProc<TarvHandlerLoginWithPasswordProc>(
        rec.loginWithPassword)(rec.engine, nullptr, cab::Handle(params), 0);
    if (text::IsText(secret)) text::WipeText(secret);
    cab::DestroyCab(params);
    return answer == 1;
}

} // namespace

int PrepareSiblingSigner(SiblingHandler& handler, const std::string& id,
                         const osutil::SecretBytes& password) {
    std::string bytes, why;
    if (!ReadRegularFile(id, bytes, why)) {
        Complain("cannot read the digital ID file " + id + ": " + why);
        return kExitHost;
    }
    if (!handler.UseID(bytes, why)) {
        Complain("the digital ID file " + id + " cannot serve " + SiblingHandler::kName + ": " +
                 why);
        return kExitFailed;
    }
    if (!handler.Register() || !handler.SignatureRecord()) {
        Complain(std::string("the plug-in refused the signature handler ") + SiblingHandler::kName);
        return kExitFailed;
    }
    if (!password.empty() && !LogIn(handler, password)) {
        Complain("the digital ID " + id + " could not be opened: the password is not correct");
        return kExitFailed;
    }
    return 0;
}

void ReportSiblingLogins(const SiblingHandler& handler) {
    int n = 0;
    for (const SiblingHandler::PasswordLogin& call : handler.Logins()) {
        std::string what = "no cabinet";
        if (call.cabinet)
            what = call.keys == 1 && call.text
                       ? std::string("cabinet {\"password\"}")
                       : "cabinet of " + std::to_string(call.keys) + " key(s)" +
                             (call.text ? " with \"password\"" : " without \"password\"");
        std::printf("%s password login %d: %s, flags %u: %s\n", SiblingHandler::kName, ++n,
                    what.c_str(), static_cast<unsigned>(call.flags),
                    call.accepted ? "accepted" : "refused");
    }
    std::fflush(stdout);
}

} // namespace tarvix
