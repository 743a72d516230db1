// One open resource file of the host's Resource Manager: resources found by type and number
// or by type and name.
#pragma once
#include "StringTableFile.h"

#include <TarvResourceHFT.h>

#include <deque>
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
    // Adds a resource whose bytes are read from the file when it is first looked up (a file
    // that cannot be read then gives an empty resource).
    void AddFile(uint32_t type, int16_t number, std::string name, std::string path);
    TarvResHandle Find(uint32_t type, int16_t number) const;
    TarvResHandle FindNamed(uint32_t type, std::string_view name) const;
    // The bytes of a handle of this map, or null.
    const std::string* DataOf(TarvResHandle handle) const;
    size_t Count() const { return resources_.size() + (strings_ ? strings_->left : 0); }
    // Adds a string table's entries as string resources; each becomes a resource (its text
    // unescaped) when it is first looked up or replaced.
    void AddStringTable(StringIndex index);

private:
    struct Resource {
        uint32_t type;
        int16_t number;
        std::string name;
        std::string data; // followed by its zero terminator
        char* bytes;      // *handle
        std::string path; // the file its bytes are still to be read from, or ""
    };
    Resource* Lookup(uint32_t type, int16_t number) const;
    Resource* LookupNamed(uint32_t type, std::string_view name) const;
    // The string table's entry i as a resource of its own.
    Resource* TakeString(int32_t i) const;
    TarvResHandle AddEntry(const StringIndexEntry& e);
    static TarvResHandle Loaded(Resource* r);

    int16_t file_;
    std::string folder_;
    std::deque<Resource> resources_; // never moved: handles and name views point into it
    static uint64_t Key(uint32_t type, int16_t number) {
        return uint64_t(type) << 16 | uint16_t(number);
    }
    std::unordered_map<uint64_t, Resource*> byNumber_;
    // by type, then by name (views of the resources' own names)
    std::unordered_map<uint32_t, std::unordered_map<std::string_view, Resource*>> byName_;
    std::unordered_map<TarvResHandle, Resource*> byHandle_;

    // String table entries not looked up yet.
    struct PendingStrings {
        StringIndex index; // its lookups find only the entries not taken yet
        size_t left = 0;
    };
    mutable std::unique_ptr<PendingStrings> strings_;
};

} // namespace tarv::host::os
