#include "ResourceFiles.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace tarv::host::os {
namespace {

// "<number>" or "<number>-<name>" of a file's stem; false for another form.
bool SplitStem(const std::string& stem, int16_t& number, std::string& name) {
    size_t dash = stem.find('-');
    std::string digits = stem.substr(0, dash);
    int value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
        value < 1 || value > 32767)
        return false;
    number = static_cast<int16_t>(value);
    name = dash == std::string::npos ? std::string() : stem.substr(dash + 1);
    return dash == std::string::npos || !name.empty();
}

} // namespace

void AddResourceFiles(ResourceMap& map, const std::string& resourcesFolder,
                      std::vector<std::string>& problems) {
    std::error_code ec;
    std::vector<fs::path> folders;
    for (const auto& e : fs::directory_iterator(resourcesFolder, ec))
        if (e.is_directory() && e.path().filename().string().size() == 4)
            folders.push_back(e.path());
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
        std::string t = folder.filename().string();
        char typeName[5] = {t[0], t[1], t[2], t[3], 0};
        uint32_t type = TarvResType(typeName);
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.is_regular_file()) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        std::set<int16_t> seen;
        for (const auto& f : files) {
            int16_t number = 0;
            std::string name;
            if (!SplitStem(f.stem().string(), number, name)) {
                problems.push_back(f.string() + ": not named <number>[-<name>].<ext>");
            } else if (!seen.insert(number).second) {
                problems.push_back(f.string() + ": repeats resource number " +
                                   std::to_string(number));
            } else {
                map.AddFile(type, number, std::move(name), f.string());
            }
        }
    }
}

} // namespace tarv::host::os
