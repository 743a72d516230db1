#include "SectionBuild.h"

#include "RizOre/Settings/SettingsRegistry.h"

#include <vector>

namespace settings {

namespace {

std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = path.find('/', from)) != std::string::npos; from = at + 1)
        parts.push_back(path.substr(from, at - from));
    parts.push_back(path.substr(from));
    return parts;
}

} // namespace

CabKey* AddCabValue(CabSetting& node, const std::string& path, CabKey* value) {
    std::vector<std::string> parts = Split(path);
    parts.pop_back(); // the value's own key
    CabKey* top = value;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        CabSetting* level = (*it)[0] == '@'
                                ? new SecurityPrefsSetting(it->substr(1))
                                : new CabSetting(*it);
        if (top) level->addChild(top);
        top = level;
    }
    node.addChild(top);
    return value;
}

void BuildCabMembers(IContainerSetting& self, CabSetting& node, std::initializer_list<CabRow> rows) {
    for (const CabRow& r : rows) {
        const std::string path = r.path;
        const size_t slash = path.rfind('/');
        const std::string key = slash == std::string::npos ? path : path.substr(slash + 1);
        AddCabValue(node, path, createCabSetting(self.members[r.member], key));
    }
}

void BuildXMLMembers(IContainerSetting& self, XMLTag& element, bool marked,
                     std::initializer_list<XMLRow> rows) {
    if (marked) element.addChild(new XMLAddRepDelTag("ImportAction", &self));
    for (const XMLRow& r : rows) {
        std::vector<std::string> parts = Split(r.path);
        XMLTag* top = createXMLSetting(self.members[r.member], parts.back(), r.item);
        parts.pop_back();
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            auto* group = new XMLTag(*it);
            group->addChild(top);
            top = group;
        }
        element.addChild(top);
    }
}

} // namespace settings
