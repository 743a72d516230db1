// The receiver of an element's own text in the settings file.
#pragma once
#include <string>

class IXMLValueParser {
public:
    virtual ~IXMLValueParser() = default;
    virtual void parseValue(const std::string& text) = 0;
};
