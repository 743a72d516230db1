// The password dialog's tests: a host with the plug-in's bundle (string table, dialog
// resources) and a scripted user, and what the user saw read from the pictures it kept.
#pragma once
#include "CResContext.h"
#include "HostTestUser.h"
#include "PluginMain.h"
#include "ScopedEnv.h"
#include "SigTestSupport.h"
#include "ToolkitSuites.h"

#include <RizOre/State/CRizOreGlobal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <vector>

namespace prompttest {

namespace ui = tarv::host::ui;

class PromptTest : public sigtest::SigTest {
protected:
    // Each test has a profile of its own (the lockbox, the ID lists), removed after it.
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "prompt-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        profile_ = pattern;
        home_.emplace("TARVIX_HOME", profile_);
        SigTest::SetUp();
        ResetToolkitSuites();
        ui::FailureHandler() = [](const std::string&) {};
    }
    void TearDown() override {
        ui::FailureHandler() = nullptr;
        ResetToolkitSuites();
        CRizOreGlobal::Destroy(); // made on first use in this host's memory
        SigTest::TearDown();
        home_.reset();
        std::error_code ec;
        std::filesystem::remove_all(profile_, ec);
    }
    const std::string& Profile() const { return profile_; }
    // A new host (and all the fixture holds) for the next case of a table.
    void Fresh() {
        TearDown();
        SetUp();
    }
    std::string profile_;
    std::optional<tarv::testing::ScopedEnv> home_;

    static std::string Failures() {
        std::string all;
        for (const std::string& f : ui::Failures())
            all += f + "\n";
        return all;
    }
    // A self-signed digital ID in a legacy PKCS#12 file made by openssl (Path(stem + ".p12"),
    // its key and certificate beside it); the run's output when openssl fails, else "".
    std::string MakeP12(const std::string& stem, const std::string& subject,
                        const std::string& name, const std::string& password) {
        const std::string key = Path(stem + ".key"), cert = Path(stem + ".pem");
        tarv::testing::RunResult made = tarv::testing::Shell(
            "openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + key + "' -subj '" + subject +
            "' -days 30 -out '" + cert + "' 2>&1 && openssl pkcs12 -export -legacy -inkey '" +
            key + "' -in '" + cert + "' -name '" + name + "' -passout pass:" + password +
            " -out '" + Path(stem + ".p12") + "' 2>&1");
        return made.status == 0 ? "" : made.out;
    }
    // How many times a dialog of that label opened.
    static size_t Opened(const std::string& label) {
        const std::string line = "dialog \"" + label + "\" opens";
        return static_cast<size_t>(std::count(ui::Events().begin(), ui::Events().end(), line));
    }
};

// How a picture names an item: a four-character ID quoted, a number as it is ("1" for OK).
inline std::string IdKey(const std::string& code) {
    return code.size() == 4 ? "data-id=\"&apos;" + code + "&apos;\"" : "data-id=\"" + code + "\"";
}

// XML text with its five entities replaced.
inline std::string Unescaped(const std::string& xml) {
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < xml.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : kEntities)
            if (xml.compare(i, std::strlen(entity), entity) == 0) {
                out += c;
                i += std::strlen(entity);
                replaced = true;
                break;
            }
        if (!replaced) out += xml[i++];
    }
    return out;
}

// The texts an item of a picture shows, its lines joined with blanks; "(absent)" when the
// picture does not show the item.
inline std::string ShownText(const std::string& svg, const std::string& code) {
    const std::string key = IdKey(code);
    size_t at = svg.find(key);
    if (at == std::string::npos) return "(absent)";
    const size_t end = svg.find("</g>", at);
    std::string text;
    for (size_t open = svg.find("<text", at); open < end; open = svg.find("<text", open + 1)) {
        const size_t from = svg.find('>', open) + 1;
        const size_t to = svg.find("</text>", from);
        if (!text.empty()) text += ' ';
        text += Unescaped(svg.substr(from, to - from));
    }
    return text;
}

// The opening tag of an item's group in a picture ("" when the picture does not show it).
inline std::string ItemTag(const std::string& svg, const std::string& code) {
    const std::string key = IdKey(code);
    const size_t at = svg.find(key);
    return at == std::string::npos ? "" : svg.substr(at, svg.find('>', at) - at);
}
inline bool Shown(const std::string& svg, const std::string& code) {
    return !ItemTag(svg, code).empty();
}
// Shown and disabled.
inline bool Disabled(const std::string& svg, const std::string& code) {
    return ItemTag(svg, code).find("data-disabled=\"1\"") != std::string::npos;
}
// A check box or radio button shown with its mark.
inline bool Ticked(const std::string& svg, const std::string& code) {
    const std::string key = IdKey(code);
    const size_t at = svg.find(key);
    if (at == std::string::npos) return false;
    const size_t end = svg.find("</g>", at);
    const size_t mark = svg.find("class=\"mark\"", at);
    return mark < end;
}

// The picture's height (its first height attribute: the window's).
inline int PictureHeight(const std::string& svg) {
    const size_t at = svg.find("height=\"");
    return at == std::string::npos ? -1 : std::stoi(svg.substr(at + 8));
}

// A text of the bundle's string table, read from its source file.
inline std::string BundleString(const std::string& name) {
    std::istringstream lines(tarv::testing::ReadFile(std::filesystem::path(__FILE__).parent_path() /
                                                     "../../../bundle/Resources/strings.txt"));
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const size_t tab2 = line.find('\t', tab + 1);
        if (line.compare(tab + 1, tab2 - tab - 1, name) == 0) return line.substr(tab2 + 1);
    }
    return "(no string " + name + ")";
}

} // namespace prompttest
