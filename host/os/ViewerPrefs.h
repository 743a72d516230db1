// The viewer's integer preferences by section and key ("TarvView" entry 363).  Tests and the
// viewer set them; a new host starts without any.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tarv::host::os {

class ViewerPrefs {
public:
    static ViewerPrefs& Get();
    void Reset() { values_.clear(); }
    void Set(const std::string& section, const std::string& key, int32_t value);
    void Remove(const std::string& section, const std::string& key);
    std::optional<int32_t> Find(const std::string& section, const std::string& key) const;

private:
    std::map<std::pair<std::string, std::string>, int32_t> values_;
};

} // namespace tarv::host::os
