#include "Prefs.h"

#include "cab/Cabinets.h"
#include "core/Host.h"
#include "prefs/PrefsStore.h"

#include <cstdio>
#include <string>

namespace {

using namespace tarv::host;

int Get(const char* section, const char* name, const char* key) {
    TarvCab handle = prefs::Store::Get().Read(section, name);
    if (!handle) return 1;
    cab::Cab& c = cab::Resolve(handle);
    const cab::Entry* e = cab::Find(c, key);
    int rc = 1;
    if (e && e->value.type == kTarvCabString && e->value.block) {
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

} // namespace

int PrefsCommand(int argc, char** argv) {
    Host::Reset();
    try {
        std::string verb = argc > 2 ? argv[2] : "";
        if (verb == "get" && argc == 6) return Get(argv[3], argv[4], argv[5]);
        if (verb == "set" && argc == 7) return Set(argv[3], argv[4], argv[5], argv[6]);
    } catch (const HostRaise& r) {
        std::fprintf(stderr, "tarvix: the preference store failed with error 0x%08X\n", r.code);
        return 1;
    }
    std::fprintf(stderr, "usage: tarvix prefs get SECTION CABINET KEY\n"
                         "       tarvix prefs set SECTION CABINET KEY VALUE\n");
    return 2;
}
