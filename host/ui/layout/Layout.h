// Layout texts ("Express View Dialog Resource"): the parsed form.  The language is written
// down in GRAMMAR.md beside this file.
#pragma once
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarv::host::ui {

struct LayoutValue {
    enum class Type { Number, String, Keyword, Bool };
    Type type = Type::Number;
    int64_t number = 0;
    std::string text; // String and Keyword
};

struct LayoutAttr {
    std::string name;
    LayoutValue value;
    int line = 0;
};

struct LayoutElement {
    std::string name;
    std::vector<LayoutAttr> attrs;
    std::vector<LayoutElement> children;
    int line = 0;

    const LayoutAttr* Find(std::string_view attr) const;
};

struct LayoutText {
    std::map<std::string, LayoutValue> variables; // the assignments, after the predefined ones
    LayoutElement root;
};

class LayoutError : public std::runtime_error {
public:
    LayoutError(int line, const std::string& what);
    int Line() const { return line_; }

private:
    int line_;
};

// Variables every text may use without assigning them.
const std::map<std::string, LayoutValue>& PredefinedVariables();

// Parses a whole text: assignments, then exactly one element.  Raises LayoutError.
LayoutText ParseLayout(std::string_view text);

} // namespace tarv::host::ui
