// The Resource Manager entries of the "Macintosh" table, string resources by name
// ("TarvViewUserInterface" 540), the viewer's integer preferences ("TarvView" 363) and the
// dialog manager's resource context ("TarvViewQuenbry" 2 to 4).
#include "ResourceManager.h"
#include "core/Host.h"
#include "ViewerPrefs.h"
#include "ViewerStrings.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvResourceHFT.h>

namespace tarv::host::os {
namespace {

ResourceManager& RM() {
    return ResourceManager::Get();
}

int16_t CurResFile() {
    return RM().Current();
}
// A number that names no open file leaves the current file as it was; only the error changes, and
// ResError reports it.
void UseResFile(int16_t file) {
    RM().Use(file);
}
int16_t ResError() {
    return RM().Error();
}

// A null bundle, a wrong magic or a missing path is answered with an error and no file, not with a
// raise. Opening a map does not make it the current file; that takes a UseResFile call.
int16_t BundleOpenResourceMap(CFTypeRef bundle) {
    auto* o = static_cast<const TarvCFObject*>(bundle);
    if (!o || o->magic != kTarvCFMagic || !o->path) {
        RM().SetError(kTarvResFNotFound);
        return kTarvResNoFile;
    }
    int16_t file = RM().OpenBundle(o->path);
    RM().SetError(file == kTarvResNoFile ? kTarvResFNotFound : kTarvResNoErr);
    return file;
}

// Both searches of the current file end here, so a found resource also clears the error an earlier
// call left behind.
TarvResHandle Answer(TarvResHandle h) {
    RM().SetError(h ? kTarvResNoErr : kTarvResNotFound);
    return h;
}

// Searches the current file alone; the other open files are not tried when it has no match.
TarvResHandle Get1Resource(uint32_t type, int16_t number) {
    ResourceMap* m = RM().Map(RM().Current());
    return Answer(m ? m->Find(type, number) : nullptr);
}

TarvResHandle Get1NamedResource(uint32_t type, const char* name) {
    if (!name) Host::Get().Raise(kTarvResErrParameter);
    ResourceMap* m = RM().Map(RM().Current());
    return Answer(m ? m->FindNamed(type, name) : nullptr);
}

// The size is that of the stored data, without the zero terminator after it. MapOfHandle picks the
// map by asking DataOf, so the second DataOf below finds the same handle again.
int32_t GetHandleSize(TarvResHandle handle) {
    ResourceMap* m = handle ? RM().MapOfHandle(handle) : nullptr;
    if (!m) Host::Get().Raise(kTarvResErrHandle);
    return static_cast<int32_t>(m->DataOf(handle)->size());
}

// A null map reference selects the viewer's own strings, any other must be a map the host has
// open. A name that is not found leaves out untouched, and the Resource Manager's error is not set
// either way.
void LoadStringByName(TarvResMapRef resources, const char* name, TarvText out) {
    if (!name || !out) Host::Get().Raise(kTarvResErrParameter);
    if (!resources) {
        if (const char* own = ViewerString(name)) text::SetUnits(out, text::FromUTF8(own));
        return;
    }
    ResourceMap* m = RM().MapOf(resources);
    if (!m) Host::Get().Raise(kTarvResErrHandle);
    if (TarvResHandle h = m->FindNamed(kTarvResTypeString, name))
        text::SetUnits(out, text::FromUTF8(*m->DataOf(h)));
}

// The fallback is used only when Find has no value for the key, so a stored 0 is returned as 0.
int32_t GetIntPref(const char* section, const char* key, int32_t fallback) {
    if (!section || !key) Host::Get().Raise(kTarvResErrParameter);
    return ViewerPrefs::Get().Find(section, key).value_or(fallback);
}

// Only its address counts; the value is neither set nor read here.
char gPluginToken; // the one plug-in's reference

TarvPluginRef GetPluginRef() {
    return &gPluginToken;
}
void GetResContext(TarvPluginRef, TarvRtkResContext* out) {
    if (!out) Host::Get().Raise(kTarvResErrParameter);
    *out = RM().Context();
}
// A null context is accepted and selects the host's own file.
void SetResContext(TarvPluginRef, TarvRtkResContext context) {
    RM().SetContext(context);
}

// The resets come first so that a new host starts with one empty file and no maps, errors or
// problems of the host before it. Handles and map references given out earlier end with those
// maps.
void Install(Host& h) {
    RM().Reset();
    ViewerPrefs::Get().Reset();
    using namespace TarvMacRes;
    h.Define<&CurResFile>("Macintosh", kCurResFile);
    h.Define<&UseResFile>("Macintosh", kUseResFile);
    h.Define<&ResError>("Macintosh", kResError);
    h.Define<&BundleOpenResourceMap>("Macintosh", kBundleOpenResourceMap);
    h.Define<&Get1Resource>("Macintosh", kGet1Resource);
    h.Define<&Get1NamedResource>("Macintosh", kGet1NamedResource);
    h.Define<&GetHandleSize>("Macintosh", kGetHandleSize);
    h.Define<&LoadStringByName>("TarvViewUserInterface", TarvViewUIRes::kLoadStringByName);
    h.Define<&GetIntPref>("TarvView", TarvViewPrefs::kGetIntPref);
    // The dialog manager may already keep these itself.
    h.DefineFallback<&GetPluginRef>("TarvViewQuenbry", TarvViewRes::kGetPluginRef);
    h.DefineFallback<&GetResContext>("TarvViewQuenbry", TarvViewRes::kGetResContext);
    h.DefineFallback<&SetResContext>("TarvViewQuenbry", TarvViewRes::kSetResContext);
}

const HostModule module("Resources", &Install);

} // namespace
} // namespace tarv::host::os
