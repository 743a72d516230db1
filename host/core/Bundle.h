// Loads a plug-in bundle and walks it through the host's start-up sequence.
#pragma once
#include <TarvCF.h>
#include <TarvPluginRecords.h>

#include <functional>
#include <string>
#include <vector>

namespace tarv::host {

struct StepResult {
    std::string step; // "entry", "set-up", "handshake", "export", "import", "init", "unload"
    bool ok = false;
    std::string detail; // what the step answered, or why it failed
};

class BundleSession {
public:
    static constexpr TarvExtensionID kExtensionID = 0x51564B31;

    explicit BundleSession(std::string bundleDir, std::string hostDir = ".");
    ~BundleSession();
    BundleSession(const BundleSession&) = delete;
    BundleSession& operator=(const BundleSession&) = delete;

    // Runs every step in order and stops at the first that fails.
    std::vector<StepResult> Start();
    // What the host does while the plug-in runs: called after init, before unload.
    void WhileRunning(std::function<void()> f) { whileRunning_ = std::move(f); }
    // The path of the bundle's library inside a bundle folder.
    static std::string LibraryPath(const std::string& bundleDir);

    const TarvCFObject& PluginBundleRef() const { return pluginRef_; }
    const TarvCFObject& HostBundleRef() const { return hostRef_; }
    const std::vector<const TarvCFObject*>& RetainOrder() const { return retains_; }
    const TarvHandshakeRecord& Handshake() const { return handshake_; }

private:
    bool CallStep(const char* name, TarvCallback cb, std::vector<StepResult>& out);

    std::string bundleDir_, hostDir_;
    std::function<void()> whileRunning_;
    void* lib_ = nullptr;
    TarvCFObject pluginRef_{}, hostRef_{};
    std::vector<const TarvCFObject*> retains_;
    TarvSetupRecord setup_{};
    TarvHandshakeRecord handshake_{};
};

} // namespace tarv::host
