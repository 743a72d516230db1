// One open resource file of the host's Resource Manager: resources found by type and number
// or by type and name.
#pragma once
#include <TarvResourceHFT.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct TarvResMapRec {}; // the public face of a ResourceMap (TarvResMapRef)

namespace tarv::host::os {

class ResourceMap : public TarvResMapRec {
public:
    ResourceMap(int16_t file, std::string folder) : file_(file), folder_(std::move(folder)) {}
    ResourceMap(const ResourceMap&) = delete;
    ResourceMap& operator=(const ResourceMap&) = delete;

    int16_t File() const { return file_; }
    const std::string& Folder() const { return folder_; } // empty for the host's own file

    // Adds a resource; one of the same type and number, or type and name, is replaced.
    TarvResHandle Add(uint32_t type, int16_t number, std::string name, std::string data);
    TarvResHandle Find(uint32_t type, int16_t number) const;
    TarvResHandle FindNamed(uint32_t type, std::string_view name) const;
    // The bytes of a handle of this map, or null.
    const std::string* DataOf(TarvResHandle handle) const;
    size_t Count() const { return resources_.size(); }

private:
    struct Resource {
        uint32_t type;
        int16_t number;
        std::string name;
        std::string data; // followed by its zero terminator
        char* bytes;      // *handle
    };
    Resource* Lookup(uint32_t type, int16_t number) const;
    Resource* LookupNamed(uint32_t type, std::string_view name) const;

    int16_t file_;
    std::string folder_;
    std::vector<std::unique_ptr<Resource>> resources_;
    std::map<std::pair<uint32_t, int16_t>, Resource*> byNumber_;
    std::map<std::pair<uint32_t, std::string>, Resource*, std::less<>> byName_;
    std::unordered_map<TarvResHandle, Resource*> byHandle_;
};

} // namespace tarv::host::os
