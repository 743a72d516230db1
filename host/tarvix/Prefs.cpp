#include "Prefs.h"

#include "Report.h"
#include "cab/Cabinets.h"
#include "core/Host.h"
#include "prefs/PrefsStore.h"

#include <cstdio>
#include <string>

namespace {

using namespace tarv::host;

const char kUsage[] = "usage: tarvix prefs get SECTION CABINET KEY\n"
                      "       tarvix prefs set SECTION CABINET KEY VALUE\n"
                      "\n"
                      "Reads or writes a string value of the preference store in the profile\n"
                      "($TARVIX_HOME, else $XDG_CONFIG_HOME/tarvix, else $HOME/.config/tarvix).\n";

std::string Quoted(const char* s) {
    return std::string("\"") + s + "\"";
}

int Get(const char* section, const char* name, const char* key) {
    prefs::Store& store = prefs::Store::Get();
    TarvCab handle = store.Read(section, name);
    if (!handle) {
        if (!store.LastFailure().empty()) {
            tarvix::Complain(store.LastFailure());
            return tarvix::kExitHost;
        }
        tarvix::Complain("no cabinet " + Quoted(name) + " in section " + Quoted(section) + " (" +
                         store.FileOf(section) + ")");
        return tarvix::kExitFailed;
    }
    cab::Cab& c = cab::Resolve(handle);
    const cab::Entry* e = cab::Find(c, key);
    int rc = tarvix::kExitFailed;
    if (!e) {
        tarvix::Complain("no key " + Quoted(key) + " in cabinet " + Quoted(name) + " of section " +
                         Quoted(section));
    } else if (e->value.type != kTarvCabString || !e->value.block) {
        tarvix::Complain("the key " + Quoted(key) + " in cabinet " + Quoted(name) + " of section " +
                         Quoted(section) + " holds no text");
    } else {
        std::printf("%s\n", e->value.block);
        rc = 0;
    }
    cab::DestroyCab(&c);
    return rc;
}

int Set(const char* section, const char* name, const char* key, const char* value) {
    TarvCab handle = prefs::Store::Get().Read(section, name);
    cab::Cab* c = handle ? &cab::Resolve(handle) : cab::NewCab();
    cab::Value v;
    v.type = kTarvCabString;
    v.block = cab::HostString(value);
    cab::Put(*c, key, v);
    prefs::Store::Get().Write(section, name, cab::Handle(c));
    prefs::Store::Get().Commit(section);
    return 0;
}

// A raise of the store is told with its reason: the file and the cause.
std::string Describe(uint32_t code) {
    const std::string& why = prefs::Store::Get().LastFailure();
    if (why.empty()) return {};
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", code);
    return why + " (error " + hex + ")";
}

} // namespace

int PrefsCommand(int argc, char** argv) {
    std::string verb = argc > 2 ? argv[2] : "";
    if (verb == "--help" || verb == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    bool get = verb == "get" && argc == 6, set = verb == "set" && argc == 7;
    if (!get && !set) {
        std::fputs(kUsage, stderr);
        return tarvix::kExitUsage;
    }
    if (!tarvix::ProfileNamed()) return tarvix::kExitUsage;
    Host::Reset();
    return tarvix::WithHostFrame(
        [&] {
            return get ? Get(argv[3], argv[4], argv[5]) : Set(argv[3], argv[4], argv[5], argv[6]);
        },
        &Describe);
}
