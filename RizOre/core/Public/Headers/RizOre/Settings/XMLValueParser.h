// The receiver of an element's own text in the settings file.
#pragma once
#include <string>
#include <string_view>

class IXMLValueParser {
public:
    virtual ~IXMLValueParser() = default;
    virtual void parseValue(const std::string& text) = 0;
    // The text as the parser hands it over; a receiver of secrets takes it from here without
    // a copy of its own.
    virtual void parseText(std::string_view text) { parseValue(std::string(text)); }
};
