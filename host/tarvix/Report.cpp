#include "Report.h"

#include "core/Host.h"
#include "ui/Script.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tarvix {

void Complain(std::string_view message) {
    std::string line = "tarvix: " + tarv::host::ui::VisibleText(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

int WithHostFrame(const std::function<int()>& body,
                  const std::function<std::string(uint32_t code)>& describe) {
    auto& host = tarv::host::Host::Get();
    size_t depth = host.FrameDepth();
    host.PushFrame(nullptr, nullptr);
    auto pop = [&] {
        while (host.FrameDepth() > depth)
            host.PopFrame();
    };
    try {
        int rc = body();
        pop();
        return rc;
    } catch (const tarv::host::HostRaise& r) {
        pop();
        std::string why = describe ? describe(r.code) : std::string();
        if (why.empty()) {
            char code[32];
            std::snprintf(code, sizeof code, "0x%08X", r.code);
            why = std::string("the host failed with error ") + code;
        }
        Complain(why);
        return kExitHost;
    }
}

bool ProfileNamed() {
    for (const char* name : {"TARVIX_HOME", "XDG_CONFIG_HOME", "HOME"})
        if (const char* v = std::getenv(name); v && *v) return true;
    Complain("no profile folder: TARVIX_HOME, XDG_CONFIG_HOME and HOME are all unset; set "
             "TARVIX_HOME to the folder tarvix keeps its profile in");
    return false;
}

} // namespace tarvix
