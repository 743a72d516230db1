// The preference entries of "TarvView" and "TarvViewUserInterface".
#include "PrefsStore.h"
#include "core/Host.h"

#include <TarvPrefsHFT.h>

#include <cstdio>
#include <string>

namespace tarv::host::prefs {
namespace {

void Require(const char* name) {
    if (!name) Host::Get().Raise(kTarvPrefsErrParameter);
}

TarvCab GetPrefsCab(const char* section, const char* name) {
    Require(section);
    Require(name);
    return Store::Get().Read(section, name);
}

void SetPrefsCab(const char* section, const char* name, TarvCab cabinet) {
    Require(section);
    Require(name);
    Store::Get().Write(section, name, cabinet);
}

// A plug-in's commit that cannot write tells the user which file and why, as the host's other
// services do, before it raises.
void Commit(const char* section) {
    Require(section);
    try {
        Store::Get().Commit(section);
    } catch (...) {
        // Said once, however often the plug-in tries again.
        static std::string said;
        const std::string& why = Store::Get().LastFailure();
        if (!why.empty() && why != said)
            std::fprintf(stderr, "tarvix host: the preferences were not saved: %s\n", why.c_str());
        said = why;
        throw;
    }
}

void Reread(const char* section) {
    Require(section);
    Store::Get().Reread(section);
}

void Install(Host& h) {
    h.Define<&GetPrefsCab>("TarvView", TarvPrefsView::kGetPrefsCab);
    h.Define<&SetPrefsCab>("TarvViewUserInterface", TarvPrefsUI::kSetPrefsCab);
    h.Define<&Commit>("TarvViewUserInterface", TarvPrefsUI::kCommit);
    h.Define<&Reread>("TarvViewUserInterface", TarvPrefsUI::kReread);
}

const HostModule module("Preference entries", &Install);

} // namespace
} // namespace tarv::host::prefs
