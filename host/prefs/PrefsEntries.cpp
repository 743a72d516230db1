// The preference entries of "TarvView" and "TarvViewUserInterface".
#include "PrefsStore.h"
#include "core/Host.h"

#include <TarvPrefsHFT.h>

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

void Commit(const char* section) {
    Require(section);
    Store::Get().Commit(section);
}

void Install(Host& h) {
    h.Define<&GetPrefsCab>("TarvView", TarvPrefsView::kGetPrefsCab);
    h.Define<&SetPrefsCab>("TarvViewUserInterface", TarvPrefsUI::kSetPrefsCab);
    h.Define<&Commit>("TarvViewUserInterface", TarvPrefsUI::kCommit);
}

const HostModule module("Preference entries", &Install);

} // namespace
} // namespace tarv::host::prefs
