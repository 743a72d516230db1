#include "ViewerPrefs.h"

namespace tarv::host::os {

ViewerPrefs& ViewerPrefs::Get() {
    static ViewerPrefs prefs;
    return prefs;
}

void ViewerPrefs::Set(const std::string& section, const std::string& key, int32_t value) {
    values_[{section, key}] = value;
}

void ViewerPrefs::Remove(const std::string& section, const std::string& key) {
    values_.erase({section, key});
}

std::optional<int32_t> ViewerPrefs::Find(const std::string& section, const std::string& key) const {
    auto it = values_.find({section, key});
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

} // namespace tarv::host::os
