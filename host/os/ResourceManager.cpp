/*
 * Keeps the open resource maps in a list where file number N sits at index N - 1, beside the state
 * the calls share: current file, last error, problems, plug-in folder and context. Opening a
 * bundle fills a new map with its string table, then with its binary files. Reset must run before
 * other calls, as it makes file 1, the host's own map, and points the context at a number that can
 * be read.
 */
#include "ResourceManager.h"

#include "ResourceFiles.h"
#include "StringTableFile.h"

namespace tarv::host::os {
namespace {

// Makes spellings of one folder compare equal: "/A/B//" becomes "/A/B", while "/" alone is kept.
std::string Normalized(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

ResourceManager& ResourceManager::Get() {
    static ResourceManager manager;
    return manager;
}

void ResourceManager::Reset() {
    maps_.clear();
    maps_.push_back(std::make_unique<ResourceMap>(kTarvHostResFile, std::string()));
    current_ = kTarvHostResFile;
    error_ = kTarvResNoErr;
    problems_.clear();
    pluginBundle_.clear();
    context_ = &hostFile_;
}

ResourceMap* ResourceManager::Map(int16_t file) {
    if (file < 1 || static_cast<size_t>(file) > maps_.size()) return nullptr;
    return maps_[static_cast<size_t>(file) - 1].get();
}

// Only addresses are compared, so an unknown reference is never followed.
ResourceMap* ResourceManager::MapOf(TarvResMapRef ref) {
    for (auto& m : maps_)
        if (static_cast<TarvResMapRec*>(m.get()) == ref) return m.get();
    return nullptr;
}

ResourceMap* ResourceManager::MapOfHandle(TarvResHandle handle) {
    for (auto& m : maps_)
        if (m->DataOf(handle)) return m.get();
    return nullptr;
}

void ResourceManager::Use(int16_t file) {
    if (!Map(file)) {
        error_ = kTarvResFNotFound;
        return;
    }
    current_ = file;
    error_ = kTarvResNoErr;
}

int16_t ResourceManager::OpenBundle(const std::string& folder) {
    if (folder.empty()) return kTarvResNoFile;
    std::string bundleFolder = Normalized(folder);
    // The host's own map has an empty folder and bundleFolder is not empty, so file 1 never
    // matches here.
    for (auto& m : maps_)
        if (m->Folder() == bundleFolder) return m->File();
    // The next number must fit int16_t: after 32767 maps it would be 32768.
    if (maps_.size() >= 32767) return kTarvResNoFile;
    auto file = static_cast<int16_t>(maps_.size() + 1);
    auto map = std::make_unique<ResourceMap>(file, bundleFolder);
    // A bundle without a string table is a bundle without strings; the build writes the
    // table's index beside it.
    std::string path = bundleFolder + "/Resources/strings.txt";
    if (std::optional<StringIndex> index =
            OpenStringTable(path, bundleFolder + "/Resources/strings.idx")) {
        for (auto& p : index->problems)
            problems_.push_back(path + ": " + p);
        map->AddStringTable(std::move(*index));
    }
    AddResourceFiles(*map, bundleFolder + "/Resources", problems_);
    maps_.push_back(std::move(map));
    if (pluginBundle_.empty()) pluginBundle_ = bundleFolder;
    return file;
}

void ResourceManager::SetPluginBundle(std::string folder) {
    pluginBundle_ = Normalized(std::move(folder));
}

ResourceMap* ResourceManager::PluginResources() {
    if (pluginBundle_.empty()) return nullptr;
    return Map(OpenBundle(pluginBundle_));
}

// The pointer is kept, not the number, so ContextFile reads what the caller's variable holds at
// that moment. The variable must outlive its use as context.
void ResourceManager::SetContext(TarvRtkResContext context) {
    context_ = context ? context : &hostFile_;
}

int16_t ResourceManager::ContextFile() const {
    return *context_;
}

} // namespace tarv::host::os
