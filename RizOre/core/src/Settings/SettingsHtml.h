// The HTML building blocks of the item descriptions: escaped headings, tables whose first,
// third, fifth ... rows are shaded, label-value rows and lists, collected as UTF-8.
#pragma once
#include "RizOre/Settings/SettingsValue.h"

#include <string>

namespace settings {

class HtmlWriter {
public:
    // "h1" ... "h4" or "b" around the escaped text.
    void heading(const char* tag, const std::string& text);
    void headingOf(const char* tag, const char* stringName) { heading(tag, StringOf(stringName)); }
    void tableOpen();
    void tableClose();
    // A row of the label's text and the value in bold, both escaped.
    void row(const char* label, const std::string& value);
    void numberRow(const char* label, int64_t n) { row(label, std::to_string(n)); }
    void resourceRow(const char* label, const char* valueName) { row(label, StringOf(valueName)); }
    // The setting's display text, only when it is there and its state is not 0.
    void settingRow(const char* label, ISettingsValue* setting);
    // One "<li>" per element's display text, then "<br/>".
    void list(ISettingsValue* array);
    void raw(const std::string& html) { out += html; }

    static std::string StringOf(const char* name);
    static std::string DisplayText(const ISettingsValue& setting);

    std::string out;

private:
    int rows_ = 0;
};

} // namespace settings
