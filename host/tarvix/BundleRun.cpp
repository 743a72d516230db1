// The bundle's run that the document commands share, and what every command that gives the
// scripted user a script checks at its end.
#include "BundleRun.h"

#include "Report.h"
#include "core/Bundle.h"
#include "script/Scripting.h"
#include "sig/Sig.h"
#include "ui/ScriptedUser.h"
#include "view/View.h"

#include <TarvViewNotifyHFT.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tarvix {

bool UsableFolder(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 && (errno != ENOENT || mkdir(dir.c_str(), 0755) != 0)) {
        Complain("cannot use the snapshot folder " + dir + ": " + std::strerror(errno));
        return false;
    }
    if (stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        Complain("cannot use the snapshot folder " + dir + ": " + std::strerror(ENOTDIR));
        return false;
    }
    return true;
}

int PrepareUser(const std::string& script) {
    if (!script.empty()) {
        std::string why = tarv::host::ui::UseScriptFile(script);
        if (!why.empty()) {
            Complain(why);
            return kExitUsage;
        }
    }
    tarv::host::ui::FailureHandler() = [](const std::string& what) {
        Complain("scripted user: " + what);
    };
    return -1;
}

int ReportLeftovers(int rc) {
    for (const tarv::host::ui::Leftover& l : tarv::host::ui::Leftovers()) {
        const std::string where = l.line ? " (script line " + std::to_string(l.line) + ")" : "";
        Complain(l.step ? "the script's step " + l.what + " never ran" + where
                        : "the script's answer for " + l.what + " was never used" + where);
        if (rc == 0) rc = kExitFailed;
    }
    return rc;
}

void StartLayers() {
    tarv::host::script::StartScripting();
    if (tarv::host::Host::Get().Find("Forms"))
        tarv::host::view::SendNamed(kTarvFormsServerNotification);
    tarv::host::sig::LookForHandlers();
}

int RunWithBundle(const Common& c, const std::function<int()>& body) {
    if (!ProfileUsable()) return kExitUsage;
    tarv::host::Host::Reset();
    if (int rc = PrepareUser(c.script); rc >= 0) return rc;
    int rc = kExitFailed;
    int frame = WithHostFrame(
        [&] {
            tarv::host::BundleSession session(c.bundle);
            session.WhileRunning([&] {
                StartLayers();
                rc = WithHostFrame(body, &Describe);
            });
            auto steps = session.Start();
            for (auto& s : steps)
                if (!s.ok) {
                    Complain("step " + s.step + " failed: " + s.detail);
                    return kExitFailed;
                }
            return 0;
        },
        &Describe);
    if (frame != 0)
        rc = frame;
    else if (!tarv::host::ui::Failures().empty())
        rc = kExitFailed;
    return ReportLeftovers(rc);
}

} // namespace tarvix
