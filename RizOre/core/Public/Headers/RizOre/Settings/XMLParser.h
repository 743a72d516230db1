// The settings file's XML reader and writer.  CXMLParser feeds a host read stream to expat (the
// XML framework's table) and turns its element events into calls on a tree of parse targets;
// it builds no document of its own.  CXMLWriter collects a document as pieces, drops every
// element that ends up without content, and hands the text back as one string.
//
// A settings file may carry passwords: the element texts are collected in a wiped buffer and
// handed on as views, and every block expat lets go of is wiped first.
//
// Outside input is held to: no document type declaration (so no entity of any kind), at most
// 64 nested elements, 16 MiB of text in one element and 64 MiB in all; anything else ends the
// parse with 0.  The writer refuses what XML 1.0 cannot carry (control characters other than
// TAB, LF and CR, bytes that are not UTF-8, "--" in a comment): the document is then empty.
#pragma once
#include "CHxText.h"

#include "HxUtil/MemBlob.h"
#include "HxUtil/SecretBytes.h"

#include <TarvFileHFT.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class IXMLParseTag {
public:
    // The element ends and text was collected for it; the bytes are wiped after the call.
    virtual void onText(std::string_view text) = 0;
    virtual void onChildStart(const std::string& name) = 0;
    virtual void onChildEnd(const std::string& name) = 0;
    // The target of a child that starts, right after onChildStart; null skips the child.
    virtual IXMLParseTag* findChild(const std::string& name) = 0;
    virtual ~IXMLParseTag() = default;
};

class CXMLParser {
public:
    static constexpr size_t kMaxDepth = 64;
    static constexpr size_t kMaxElementText = size_t(16) << 20;
    static constexpr size_t kMaxDocument = size_t(64) << 20;

    // Loads the XML framework first (HxUtil::CErr when it cannot be started).  The stream is
    // not owned; root stands for the document, so the top element is looked up among its
    // children.  length, when known, is the stream's size: an element's text that grows large
    // then takes room for that much at once instead of doubling its way there.
    CXMLParser(TarvStream input, IXMLParseTag* root, size_t length = 0);
    virtual ~CXMLParser();
    CXMLParser(const CXMLParser&) = delete;
    CXMLParser& operator=(const CXMLParser&) = delete;

    // 1 when the whole stream was parsed, 0 otherwise.
    int32_t parse();
    // Why parse answered 0 (expat's reason and the line, or the limit the text broke).
    const std::string& why() const { return failure; }

    virtual void startElement(const char* name);
    virtual void endElement(const char* name);
    virtual void characterData(const char* bytes, int length);

private:
    // Stops the parse: it answers 0, for the reason given.
    void refuse(const char* why);

    void* parser = nullptr; // XML_Parser
    TarvStream input;
    std::vector<IXMLParseTag*> stack;
    HxUtil::SecretBytes text;
    size_t streamLength = 0; // 0 when not known
    bool reserved = false;   // text has taken room for the whole stream
    size_t depth = 0;
    bool refused = false;
    std::string failure;

    friend struct XMLParserCallbacks;
};

class IXMLWriter {
public:
    virtual ~IXMLWriter() = default;
    virtual void startElement(const CHxText& name) = 0;
    virtual void startElement(const std::string& name) = 0;
    virtual void endElement() = 0;
    virtual void addAttribute(const CHxText& name, const CHxText& value) = 0;
    virtual void addAttribute(const std::string& name, const std::string& value) = 0;
    virtual void addCharacters(const CHxText& value) = 0;
    virtual void addCharacters(const std::string& value) = 0;
    virtual void addBinaryAttribute(const std::string& name, const HxUtil::CMemBlob& value) = 0;
    virtual void markOpenElementsUsed() = 0;
    virtual void addComment(const CHxText& value) = 0;
    virtual void addComment(const std::string& value) = 0;
    // Closes what is open; the document's length in bytes (0 and empty when refused).
    virtual size_t getDocument(std::string& out) = 0;
};

class CXMLWriter : public IXMLWriter {
public:
    static constexpr uint32_t kDeclaration = 1;
    explicit CXMLWriter(uint32_t flags) : flags(flags) {}

    void startElement(const CHxText& name) override;
    void startElement(const std::string& name) override;
    void endElement() override;
    void addAttribute(const CHxText& name, const CHxText& value) override;
    void addAttribute(const std::string& name, const std::string& value) override;
    void addCharacters(const CHxText& value) override;
    void addCharacters(const std::string& value) override;
    void addBinaryAttribute(const std::string& name, const HxUtil::CMemBlob& value) override;
    void markOpenElementsUsed() override;
    void addComment(const CHxText& value) override;
    void addComment(const std::string& value) override;
    size_t getDocument(std::string& out) override;

    // True once a value was refused.
    bool refused() const { return refused_; }

private:
    struct Open {
        std::string name;
        bool hasContent = false;
    };
    void closeStartTag();
    // The value escaped for text (attribute: also for an attribute value); false when XML
    // cannot carry it.
    bool escape(const std::string& value, bool attribute, std::string& out);

    uint32_t flags;
    std::vector<std::string> pieces;
    std::vector<Open> openElements;
    bool startTagOpen = false;
    bool refused_ = false;
};

// A new writer; the caller deletes it.
IXMLWriter* CreateXMLWriter(uint32_t flags);
