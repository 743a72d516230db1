// The host's Resource Manager: open resource files, the current file, the last error, the
// plug-in's bundle and the dialog manager's resource context.  One exists per host; it is
// made anew when a host is built.
#pragma once
#include "ResourceMap.h"

#include <string>
#include <vector>

namespace tarv::host::os {

class ResourceManager {
public:
    static ResourceManager& Get();
    void Reset();

    // Files.
    int16_t Current() const { return current_; }
    void Use(int16_t file);
    int16_t Error() const { return error_; }
    void SetError(int16_t error) { error_ = error; }
    ResourceMap* Map(int16_t file);
    ResourceMap* MapOf(TarvResMapRef ref); // null for a reference the host did not give
    ResourceMap* MapOfHandle(TarvResHandle handle);
    // Opens the "Resources" folder of a bundle folder (once per folder); -1 for an empty path.
    int16_t OpenBundle(const std::string& bundleFolder);
    // Problems met while reading bundles' string tables ("<file>: line N: why").
    const std::vector<std::string>& Problems() const { return problems_; }

    // The plug-in's bundle folder: given by whoever loads the plug-in (tests call it directly),
    // else the first bundle whose map the plug-in opens.
    void SetPluginBundle(std::string folder);
    const std::string& PluginBundle() const { return pluginBundle_; }
    // The plug-in's resources, opened on first use; null while no bundle is known.
    ResourceMap* PluginResources();

    // The dialog manager's resource context and the file it selects now.
    TarvRtkResContext Context() const { return context_; }
    void SetContext(TarvRtkResContext context);
    int16_t ContextFile() const;

private:
    std::vector<std::unique_ptr<ResourceMap>> maps_; // file N is maps_[N - 1]
    int16_t current_ = kTarvHostResFile;
    int16_t error_ = kTarvResNoErr;
    std::vector<std::string> problems_;
    std::string pluginBundle_;
    TarvRtkResContext context_ = nullptr;
    int16_t hostFile_ = kTarvHostResFile;
};

} // namespace tarv::host::os
