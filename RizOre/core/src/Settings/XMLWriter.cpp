/*
 * Builds XML text as a list of pieces that getDocument joins at the end. An element leaves a trace
 * only if it or something inside it received an attribute, characters or a comment; otherwise
 * endElement takes its start tag out again. A value that XML cannot carry sets refused_, which
 * stays set and makes getDocument give an empty text instead of a document with a part missing.
 */
#include "RizOre/Settings/XMLParser.h"

#include "RizOre/Settings/SettingsText.h"

namespace {

// XML 1.0 characters: TAB, LF, CR, from U+0020 up, but neither U+FFFE nor U+FFFF (surrogates
// and broken sequences are not UTF-8).
bool Carriable(const std::string& s) {
    if (!settings::IsUTF8(s)) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
        // U+FFFE is EF BF BE and U+FFFF is EF BF BF. Masking the last byte with 0xFE turns both
        // into BE, so one comparison finds either.
        if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xBE)
            return false;
    }
    return true;
}

} // namespace

IXMLWriter* CreateXMLWriter(uint32_t flags) {
    return new CXMLWriter(flags);
}

bool CXMLWriter::escape(const std::string& value, bool attribute, std::string& out) {
    if (!Carriable(value)) {
        refused_ = true;
        return false;
    }
    out.clear();
    for (char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break; // a plain CR would read back as LF
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        // A parser turns a plain line feed or tab inside an attribute into a space, so there they
        // are written as character references. In element text they survive as they are.
        case '\n':
            out += attribute ? "&#10;" : "\n";
            break;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        default: out += c;
        }
    }
    return true;
}

// A start tag is kept without its ">" so that attributes can still be appended to it and
// endElement can finish it as "/>".
void CXMLWriter::closeStartTag() {
    if (!startTagOpen) return;
    pieces.back() += ">";
    startTagOpen = false;
}

void CXMLWriter::startElement(const CHxText& name) {
    startElement(settings::TextUTF8(name));
}

void CXMLWriter::startElement(const std::string& name) {
    closeStartTag();
    pieces.push_back("<" + name);
    openElements.push_back({name, false});
    startTagOpen = true;
}

void CXMLWriter::endElement() {
    if (openElements.empty()) return;
    const Open& top = openElements.back();
    // An element that holds only attributes still has its start tag open and ends in "/>". An
    // unused element can be removed by dropping the last piece, because unused children have
    // already removed theirs and a used child would have marked it.
    if (top.hasContent)
        pieces.push_back(startTagOpen ? "/>" : "</" + top.name + ">");
    else if (!pieces.empty())
        pieces.pop_back(); // the element's own start tag: it leaves no trace
    startTagOpen = false;
    openElements.pop_back();
}

void CXMLWriter::addAttribute(const CHxText& name, const CHxText& value) {
    addAttribute(settings::TextUTF8(name), settings::TextUTF8(value));
}

// Once text or a child has closed the start tag, the attribute is not written, though the open
// elements still count as used.
void CXMLWriter::addAttribute(const std::string& name, const std::string& value) {
    markOpenElementsUsed();
    std::string escaped;
    if (startTagOpen && escape(value, true, escaped))
        pieces.back() += " " + name + "=\"" + escaped + "\"";
}

void CXMLWriter::addCharacters(const CHxText& value) {
    addCharacters(settings::TextUTF8(value));
}

// An empty string counts as content too, so a setting that is set to "" is written as <a></a> and
// does not vanish.
void CXMLWriter::addCharacters(const std::string& value) {
    markOpenElementsUsed();
    closeStartTag();
    std::string escaped;
    if (escape(value, false, escaped)) pieces.push_back(escaped);
}

void CXMLWriter::addBinaryAttribute(const std::string& name, const HxUtil::CMemBlob& value) {
    markOpenElementsUsed();
    addAttribute(name, settings::Base64Text(value));
}

// Marks the whole chain, not just the innermost element: a parent dropped for being empty would
// leave its child without a place.
void CXMLWriter::markOpenElementsUsed() {
    for (Open& o : openElements)
        o.hasContent = true;
}

void CXMLWriter::addComment(const CHxText& value) {
    addComment(settings::TextUTF8(value));
}

void CXMLWriter::addComment(const std::string& value) {
    markOpenElementsUsed();
    closeStartTag();
    // XML forbids "--" inside a comment, so such a comment refuses the whole document.
    if (!Carriable(value) || value.find("--") != std::string::npos) {
        refused_ = true;
        return;
    }
    pieces.push_back("<!-- " + value + " -->\n");
}

// Closes whatever is still open first. An answer of 0 means a refused document, or no content when
// no declaration was asked for.
size_t CXMLWriter::getDocument(std::string& out) {
    while (!openElements.empty())
        endElement();
    out.clear();
    if (refused_) return 0;
    if (flags & kDeclaration) out = "<?xml version=\"1.0\"?>\n";
    for (const std::string& p : pieces)
        out += p;
    return out.size();
}
