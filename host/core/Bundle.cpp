#include "Bundle.h"

#include "Host.h"
#include "PluginObjects.h"
#include "os/ResourceManager.h"
#include "prefs/Notifications.h"

#include <TarvUiViewer.h>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace tarv::host {
namespace {

BundleSession* gRetainSession = nullptr;

std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%05X", v);
    return buf;
}

// Runs a call into the plug-in inside a host frame, so a raise that the plug-in lets out
// arrives here as the host's own exception instead of ending the process.
template <class F> bool Guarded(F&& f, std::string& detail) {
    Host& h = Host::Get();
    size_t depth = h.FrameDepth();
    h.PushFrame(nullptr, nullptr);
    try {
        bool ok = f();
        while (h.FrameDepth() > depth)
            h.PopFrame();
        return ok;
    } catch (const HostRaise& r) {
        while (h.FrameDepth() > depth)
            h.PopFrame();
        detail = "host error " + Hex(r.code) + " escaped the plug-in";
    } catch (...) {
        while (h.FrameDepth() > depth)
            h.PopFrame();
        detail = "an exception escaped the plug-in";
    }
    return false;
}

} // namespace

BundleSession::BundleSession(std::string bundleDir, std::string hostDir)
    : bundleDir_(std::move(bundleDir)), hostDir_(std::move(hostDir)) {
    auto onRetain = [](TarvCFObject* o) {
        if (gRetainSession) gRetainSession->retains_.push_back(o);
    };
    pluginRef_ = TarvCFObject{kTarvCFMagic, 1, bundleDir_.c_str(), onRetain};
    hostRef_ = TarvCFObject{kTarvCFMagic, 1, hostDir_.c_str(), onRetain};
}

BundleSession::~BundleSession() {
    if (gRetainSession == this) gRetainSession = nullptr;
    // The plug-in's globals live for the life of the process: the library stays loaded.
}

std::string BundleSession::LibraryPath(const std::string& bundleDir) {
    return bundleDir + "/qvkline.so";
}

bool BundleSession::CallStep(const char* name, TarvCallback cb, std::vector<StepResult>& out) {
    StepResult r{name, false, ""};
    if (!cb) {
        r.detail = "the plug-in gave no callback";
    } else {
        r.ok = Guarded([&] { return TarvCallbackProc<TarvStepProc>(cb)() != 0; }, r.detail);
        if (r.ok)
            r.detail = "true";
        else if (r.detail.empty())
            r.detail = "false";
    }
    out.push_back(r);
    return r.ok;
}

std::vector<StepResult> BundleSession::Start() {
    std::vector<StepResult> out;
    Host& h = Host::Get();
    gRetainSession = this;

    StepResult entry{"entry", false, ""};
    std::string lib = LibraryPath(bundleDir_);
    // Functions are bound on their first call: a start-up calls few of the plug-in's four hundred
    // imports, and binding them all up front is a tenth of the start's instructions.  The plug-in
    // is linked with every symbol defined, and versions are still checked here.
    lib_ = dlopen(lib.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!lib_) {
        entry.detail = std::string("cannot load ") + lib + ": " + dlerror();
        out.push_back(entry);
        return out;
    }
    os::ResourceManager::Get().SetPluginBundle(bundleDir_);
    auto main = reinterpret_cast<TarvPluginMainProc>(dlsym(lib_, TARV_PLUGIN_MAIN_NAME));
    if (!main) {
        entry.detail = "the bundle has no " TARV_PLUGIN_MAIN_NAME;
        out.push_back(entry);
        return out;
    }
    uint32_t answered = 0;
    TarvSetupProc setup = nullptr;
    TarvEntryRecord rec{sizeof(TarvEntryRecord), &pluginRef_, &hostRef_};
    uint32_t result = 0;
    entry.ok = Guarded(
        [&] { return (result = main(kTarvHandshakeVersion, &answered, &setup, &rec)) == 1; },
        entry.detail);
    entry.ok = entry.ok && setup && answered == kTarvHandshakeVersion;
    entry.detail =
        entry.ok ? "answered version " + Hex(answered)
                 : (entry.detail.empty() ? "answered version " + Hex(answered) : entry.detail);
    out.push_back(entry);
    if (!entry.ok) return out;

    StepResult su{"set-up", false, ""};
    setup_ = TarvSetupRecord{kTarvHandshakeVersion, kExtensionID,
                             h.Find("Core") ? h.Find("Core")->Hft() : nullptr, nullptr};
    su.ok = Guarded([&] { return setup(kTarvHandshakeVersion, &setup_) != 0; }, su.detail);
    if (su.ok && !setup_.handshakeCallback) {
        su.ok = false;
        su.detail = "no handshake procedure";
    }
    if (su.detail.empty()) su.detail = su.ok ? "true" : "false";
    out.push_back(su);
    if (!su.ok) return out;

    StepResult hs{"handshake", false, ""};
    std::memcpy(handshake_.hostFields, "TARVHS", 6);
    hs.ok = Guarded(
        [&] {
            return TarvCallbackProc<TarvHandshakeProc>(setup_.handshakeCallback)(
                       kTarvHandshakeVersion, &handshake_) != 0;
        },
        hs.detail);
    if (hs.ok) {
        const char* ext = h.AtomName(handshake_.extensionName);
        hs.detail = std::string("extension \"") + (ext ? ext : "?") + "\"";
    } else if (hs.detail.empty()) {
        hs.detail = "false";
    }
    out.push_back(hs);
    if (!hs.ok) return out;

    if (!CallStep("export", handshake_.exportHFTs, out)) return out;
    if (!CallStep("import", handshake_.importReplaceAndRegister, out)) return out;
    if (!CallStep("init", handshake_.init, out)) return out;
    if (whileRunning_) {
        StepResult run{"running", false, ""};
        run.ok = Guarded(
            [&] {
                whileRunning_();
                return true;
            },
            run.detail);
        if (!run.ok) {
            out.push_back(run);
            return out;
        }
    }
    // The user interface shuts down before the plug-in is unloaded: suites are released.
    notify::Send(kTarvNotifyReleaseSuites);
    CallStep("unload", handshake_.unload, out);
    plugin_objects::ReportAtUnload(bundleDir_);
    gRetainSession = nullptr;
    return out;
}

} // namespace tarv::host
