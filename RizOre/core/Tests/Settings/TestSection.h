// A settings section made for the tests of the settings file: one member of every scalar kind,
// every enumeration, the three scalar lists and a lockbox credential, with its plain and its
// settings-file form ("Test", list items "Item").
#pragma once
#include "RizOre/Settings/LockboxSetting.h"
#include "RizOre/Settings/SettingsSections.h"
#include "RizOre/Settings/XMLSettings.h"

#include <string>
#include <vector>

class ITestSection : public ISettingsSection {
public:
    static constexpr uint32_t kTypeId = 200;
    uint32_t typeId() const override { return kTypeId; }
    ITestSection() {
        for (auto& [name, id] : Rows())
            registerMember(name, settings::KindOfType(id), id);
    }
    static const std::vector<std::pair<std::string, uint32_t>>& Rows() {
        static const std::vector<std::pair<std::string, uint32_t>> rows = [] {
            std::vector<std::pair<std::string, uint32_t>> r = {
                {"Bool", 1},    {"Int", 2},     {"IntMax", 2},  {"String", 3},  {"Text", 4},
                {"Atom", 5},    {"Binary", 6},  {"Strings", 25}, {"Texts", 26},
                {"Binaries", 27}, {"Credential", 41}};
            for (uint32_t id = 7; id <= 24; ++id)
                if (id != 21) r.emplace_back("Enum" + std::to_string(id), id);
            return r;
        }();
        return rows;
    }
};

class XMLTestSection : public ITestSection, public XMLTag {
public:
    XMLTestSection() : XMLTag("Test") {
        for (auto& [name, id] : Rows())
            settings::AddXMLMember(*this, name.c_str(), name.c_str(), *this, "Item");
    }
};

// The file's document element holding one test section; parse answers the parser's result.
struct TestSectionFile {
    XMLTag document{""};
    XMLTestSection section;
    TestSectionFile() { document.addChild(&section); }
    ~TestSectionFile() { document.children.clear(); }
};
