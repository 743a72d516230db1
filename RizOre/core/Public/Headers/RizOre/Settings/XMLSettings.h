// The settings-file back end: every value of an XML tree is also an element (XMLTag) that the
// parser fills and that writes itself.  List items carry an "ImportAction" element, which
// becomes their state word (1 add, 2 replace, 4 delete).
#pragma once
#include "RizOre/Settings/SettingsEnums.h"
#include "RizOre/Settings/SettingsSections.h"
#include "RizOre/Settings/XMLParser.h"
#include "RizOre/Settings/XMLValueParser.h"

#include <string>
#include <vector>

class XMLTag : public IXMLParseTag {
public:
    explicit XMLTag(std::string name) : name(std::move(name)) {}
    ~XMLTag() override;
    XMLTag(const XMLTag&) = delete;
    XMLTag& operator=(const XMLTag&) = delete;

    void onText(std::string_view text) override {
        if (parser_) parser_->parseText(text);
    }
    void onChildStart(const std::string&) override {}
    void onChildEnd(const std::string&) override {}
    IXMLParseTag* findChild(const std::string& name) override;
    // Adds a child; an element of the same name takes the new element's children instead.
    virtual void addChild(XMLTag* child);
    virtual IXMLValueParser* valueParser() const { return parser_; }
    virtual void setValueParser(IXMLValueParser* parser) { parser_ = parser; }
    virtual void writeContent(IXMLWriter& writer);

    std::string name;
    std::vector<XMLTag*> children;
    std::vector<XMLTag*> owned;

private:
    IXMLValueParser* parser_ = nullptr;
};

// Writes one element with its content; a settings value that is not set writes nothing.
void WriteXMLElement(XMLTag& element, IXMLWriter& writer);
// The whole document with its declaration; empty when a value was refused.
void WriteXMLDocument(XMLTag& root, std::string& out);

// A scalar of the value base V; it writes its text when set and reads it with parseValue.
template <class V> class XMLScalarSetting : public V, public XMLTag, public IXMLValueParser {
public:
    explicit XMLScalarSetting(const std::string& name) : XMLTag(name) { setValueParser(this); }
    void writeContent(IXMLWriter& writer) override {
        if (this->state != settings::kUnset) writer.addCharacters(valueText());
    }

protected:
    virtual std::string valueText() const = 0;
};

#define TARV_XML_SCALAR(Name, Base)                                                            \
    class Name : public XMLScalarSetting<Base> {                                               \
    public:                                                                                    \
        using XMLScalarSetting::XMLScalarSetting;                                              \
        void parseValue(const std::string& text) override;                                     \
                                                                                               \
    protected:                                                                                 \
        std::string valueText() const override;                                                \
    };
// "1" and "0" exactly.
TARV_XML_SCALAR(XMLBoolSetting, BoolSetting)
// The leading decimal integer, saturated at the 32-bit limits; 0 without digits.
TARV_XML_SCALAR(XMLIntSetting, IntSetting)
// The bytes; a host string that is not UTF-8 is written as the UTF-8 of its text.
TARV_XML_SCALAR(XMLStringSetting, StringSetting)
TARV_XML_SCALAR(XMLTextSetting, TextSetting)
TARV_XML_SCALAR(XMLHxAtomSetting, HxAtomSetting)
#undef TARV_XML_SCALAR
// Base64; text that does not decode, or decodes to nothing, is no value.  Decoded from the
// parser's text itself, with no copy of the text in between.
class XMLBinarySetting : public XMLScalarSetting<BinarySetting> {
public:
    using XMLScalarSetting::XMLScalarSetting;
    void parseValue(const std::string& text) override { parseText(text); }
    void parseText(std::string_view text) override;

protected:
    std::string valueText() const override;
};

// A secret string in the file: read straight from the parser's wiped buffer; written as its
// bytes only where a tree writes it (the sections that hold one never do).
class XMLSecretSetting : public SecretStringSetting, public XMLTag, public IXMLValueParser {
public:
    explicit XMLSecretSetting(const std::string& name) : XMLTag(name) { setValueParser(this); }
    void parseValue(const std::string& text) override { setSecret(text); }
    void parseText(std::string_view text) override { setSecret(text); }
    void writeContent(IXMLWriter&) override {}
};

// The "ImportAction" element of a list item: "1", "2" and "3" for the owner's states 1, 2
// and 4; any other text reads as 0, any other state writes an empty text.
class XMLAddRepDelTag : public XMLTag, public IXMLValueParser {
public:
    XMLAddRepDelTag(const std::string& name, ISettingsValue* owner)
        : XMLTag(name), owner(owner) {
        setValueParser(this);
    }
    void parseValue(const std::string& text) override;
    void writeContent(IXMLWriter& writer) override;

    ISettingsValue* owner;
};

template <class X> class XMLEnumSetting : public X, public XMLTag {
public:
    explicit XMLEnumSetting(const std::string& name) : XMLTag(name) {
        setValueParser(static_cast<IXMLValueParser*>(this));
    }
    void writeContent(IXMLWriter& writer) override {
        if (this->state != settings::kUnset) writer.addCharacters(this->token());
    }
};

// A list in the file: one child element per item, named itemElementName (any name when that
// is empty); children of another name are skipped with their content.
template <class XMLT, class T> class XMLTypedArraySetting : public TypedArraySetting<T>,
                                                           public XMLTag {
public:
    XMLTypedArraySetting(const std::string& name, std::string itemElementName)
        : XMLTag(name), itemElementName(std::move(itemElementName)) {}
    ISettingsValue* appendNew() override { return this->append(new XMLT(itemElementName)); }
    void onText(std::string_view) override {}
    void onChildStart(const std::string& child) override {
        current = nullptr;
        if (!itemElementName.empty() && itemElementName != child) return;
        current = this->append(new XMLT(child));
    }
    void onChildEnd(const std::string&) override { current = nullptr; }
    IXMLParseTag* findChild(const std::string& child) override {
        return current && current->name == child ? current : nullptr;
    }
    void addChild(XMLTag*) override {}
    void writeContent(IXMLWriter& writer) override {
        for (ISettingsValue* e : this->elements)
            if (auto* tag = dynamic_cast<XMLTag*>(e)) WriteXMLElement(*tag, writer);
    }

    XMLT* current = nullptr;
    std::string itemElementName;
};

// The root of a settings file, "SecuritySettings": the sections of the mask's groups.
class XMLSecuritySettings : public ISecuritySettings, public XMLTag {
public:
    explicit XMLSecuritySettings(uint32_t mask = 255, const std::string& name = "SecuritySettings");
    uint32_t mask;
};

class XMLOrvaneAutoUpdateSettings : public IOrvaneAutoUpdateSettings, public XMLTag {
public:
    explicit XMLOrvaneAutoUpdateSettings(const std::string& name);
};

class XMLCustomAutoUpdateSettings : public ICustomAutoUpdateSettings, public XMLTag {
public:
    explicit XMLCustomAutoUpdateSettings(const std::string& name);
};

namespace settings {
// The member's element made by the XML factory, added as a child of parent.
void AddXMLMember(IContainerSetting& container, const char* member, const char* element,
                  XMLTag& parent, const char* itemElement = "");
// Parses what the stream reads (length: its size, a hint) with root standing for the document;
// the parser's answer; why, when given, receives the parser's reason for a 0.
int32_t ParseXMLStream(TarvStream stream, size_t length, IXMLParseTag& root,
                       std::string* why = nullptr);
// The same of the text (through a read stream over the bytes).
int32_t ParseXMLText(const std::string& xml, IXMLParseTag& root, std::string* why = nullptr);
// Parses the text into an XML root under a document element; true when parsing answered 1.
bool ParseSettingsXML(const std::string& xml, XMLSecuritySettings& root,
                      std::string* why = nullptr);
// The same of what the stream reads.
bool ParseSettingsStream(TarvStream stream, size_t length, XMLSecuritySettings& root,
                         std::string* why = nullptr);
} // namespace settings
