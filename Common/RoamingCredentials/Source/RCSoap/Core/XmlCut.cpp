// Cutting an element out of received XML text.
#include "RC/XmlCut.h"

#include "RC/SoapContext.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace RC {

namespace {

using Binding = std::pair<std::string_view, std::string_view>; // prefix, namespace

// One construct that starts with '<'. The positions are offsets into the scanned text, and the
// name and attributes are views into it, so that text must outlive the Tag. When markup is set
// (comment, CDATA, processing instruction or declaration) only begin and end carry meaning.
struct Tag {
    size_t begin = 0, end = 0; // '<' and one past '>'
    size_t nameEnd = 0;
    std::string_view name;
    std::vector<std::pair<std::string_view, std::string_view>> attributes; // raw values
    bool closing = false, empty = false, markup = false;
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The tag that starts at xml[pos] == '<'; false when the text is cut short.
bool ReadTag(std::string_view xml, size_t pos, Tag& tag) {
    tag = Tag();
    tag.begin = pos;
    // Finishes a construct that holds no element tag by jumping to its terminator; a missing
    // terminator counts as cut short.
    auto skipTo = [&](std::string_view end) {
        size_t at = xml.find(end, pos);
        if (at == std::string_view::npos) return false;
        tag.end = at + end.size();
        tag.markup = true;
        return true;
    };
    std::string_view rest = xml.substr(pos);
    // The two longer openings must be tested before the plain "<!", which would match them too and
    // stop at the first '>' inside.
    if (rest.substr(0, 4) == "<!--") return skipTo("-->");
    if (rest.substr(0, 9) == "<![CDATA[") return skipTo("]]>");
    if (rest.substr(0, 2) == "<?") return skipTo("?>");
    if (rest.substr(0, 2) == "<!") return skipTo(">");
    size_t i = pos + 1;
    if (i < xml.size() && xml[i] == '/') {
        tag.closing = true;
        ++i;
    }
    size_t nameBegin = i;
    while (i < xml.size() && !IsSpace(xml[i]) && xml[i] != '/' && xml[i] != '>') ++i;
    tag.name = xml.substr(nameBegin, i - nameBegin);
    tag.nameEnd = i;
    while (i < xml.size()) {
        while (i < xml.size() && IsSpace(xml[i])) ++i;
        if (i >= xml.size()) return false;
        if (xml[i] == '>') {
            tag.end = i + 1;
            return true;
        }
        if (xml[i] == '/') {
            tag.empty = true;
            ++i;
            continue;
        }
        size_t an = i;
        while (i < xml.size() && xml[i] != '=' && !IsSpace(xml[i]) && xml[i] != '>') ++i;
        std::string_view attr = xml.substr(an, i - an);
        while (i < xml.size() && IsSpace(xml[i])) ++i;
        if (i >= xml.size() || xml[i] != '=') return false;
        ++i;
        while (i < xml.size() && IsSpace(xml[i])) ++i;
        if (i >= xml.size() || (xml[i] != '"' && xml[i] != '\'')) return false;
        char quote = xml[i++];
        // Jumping straight to the matching quote lets a value contain '>', '/' or the other kind
        // of quote without ending the tag.
        size_t close = xml.find(quote, i);
        if (close == std::string_view::npos) return false;
        tag.attributes.emplace_back(attr, xml.substr(i, close - i));
        i = close + 1;
    }
    return false;
}

// For "p:item" this gives "p" and LocalOf gives "item"; a name without a colon has an empty
// prefix, which is also how the default namespace is stored.
std::string_view PrefixOf(std::string_view qname) {
    size_t colon = qname.find(':');
    return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
}
std::string_view LocalOf(std::string_view qname) {
    size_t colon = qname.find(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

// Works in one pass and does not look at its own output again, so "&amp;lt;" becomes "&lt;" and
// not "<". An ampersand that starts none of the five entities is copied as it is.
HxUtil::STLBasicString Unescape(std::string_view raw) {
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    HxUtil::STLBasicString out;
    for (size_t i = 0; i < raw.size();) {
        bool replaced = false;
        if (raw[i] == '&')
            for (const auto& [entity, c] : kEntities)
                if (raw.substr(i, entity.size()) == entity) {
                    out += c;
                    i += entity.size();
                    replaced = true;
                    break;
                }
        if (!replaced) out += raw[i++];
    }
    return out;
}

// Declarations of a start tag: "" for the default namespace.
void Declarations(const Tag& tag, std::vector<Binding>& into) {
    for (const auto& [name, value] : tag.attributes) {
        if (name == "xmlns") into.emplace_back(std::string_view(), value);
        else if (name.substr(0, 6) == "xmlns:") into.emplace_back(name.substr(6), value);
    }
}

// Searches from the back because inner declarations are appended last and hide outer ones with the
// same prefix. An unknown prefix gives an empty view, the same as a prefix bound to an empty
// value.
std::string_view Resolve(const std::vector<Binding>& scope, std::string_view prefix) {
    for (auto it = scope.rbegin(); it != scope.rend(); ++it)
        if (it->first == prefix) return it->second;
    return {};
}

} // namespace

std::string_view WithoutXmlDeclaration(std::string_view bytes) {
    if (bytes.substr(0, 5) == "<?xml") {
        size_t end = bytes.find("?>");
        // A declaration that is never closed leaves nothing usable, so the result is empty.
        // Otherwise the white space after it goes too, and the result begins at the next visible
        // character.
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 2);
        while (!bytes.empty() && IsSpace(bytes[0])) bytes.remove_prefix(1);
    }
    return bytes;
}

HxUtil::STLBasicString FirstTagAttribute(std::string_view xml, std::string_view name) {
    for (size_t pos = xml.find('<'); pos != std::string_view::npos; pos = xml.find('<', pos + 1)) {
        Tag tag;
        if (!ReadTag(xml, pos, tag)) return {};
        if (tag.markup || tag.closing) continue;
        for (const auto& [attr, value] : tag.attributes)
            if (attr == name) return Unescape(value);
        // The search stops at this tag even if it lacks the attribute. Callers cannot tell a
        // missing attribute from an empty one or from text that is cut short.
        return {};
    }
    return {};
}

// Returns the first element with this namespace and local name as text that can be parsed alone.
// When idAttr is given, the element must also carry that attribute with the unescaped value
// idValue. The walk keeps the namespace bindings in scope up to the match, then finds the
// element's end, and finally inserts the outer declarations its subtree depends on. No match, or
// text that breaks off too early, gives an empty blob.
HxUtil::CMemBlob CutElement(std::string_view xml, std::string_view ns, std::string_view local,
                            const char* idAttr, std::string_view idValue) {
    std::vector<Binding> scope;
    std::vector<size_t> marks; // scope size before each open element
    for (size_t pos = xml.find('<'); pos != std::string_view::npos;) {
        Tag tag;
        if (!ReadTag(xml, pos, tag)) return {};
        size_t next = xml.find('<', tag.end);
        if (tag.markup) {
            pos = next;
            continue;
        }
        if (tag.closing) {
            // A closing tag with nothing open means the text is not well formed.
            if (marks.empty()) return {};
            scope.resize(marks.back());
            marks.pop_back();
            pos = next;
            continue;
        }
        // The mark is taken before the tag's own declarations are added, so closing the element
        // removes exactly those. The declarations must be in scope before the match below, since
        // an element may declare the prefix of its own name.
        marks.push_back(scope.size());
        Declarations(tag, scope);
        bool match = LocalOf(tag.name) == local && Resolve(scope, PrefixOf(tag.name)) == ns;
        if (match && idAttr) {
            match = false;
            for (const auto& [attr, value] : tag.attributes)
                if (attr == idAttr && Unescape(value) == HxUtil::STLBasicString(idValue.data(), idValue.size()))
                    match = true;
        }
        if (!match) {
            // An empty element has no closing tag to undo its scope, so that happens here.
            if (tag.empty) {
                scope.resize(marks.back());
                marks.pop_back();
            }
            pos = next;
            continue;
        }
        // The element's end, and the prefixes its subtree uses.
        std::vector<std::string_view> used;
        std::vector<std::vector<std::string_view>> declaredInside;
        // Collects prefixes from element and attribute names. An attribute without a prefix
        // belongs to no namespace and needs no default declaration; xmlns attributes are
        // declarations themselves, and xml is bound by the XML standard.
        auto note = [&](const Tag& t) {
            used.push_back(PrefixOf(t.name));
            for (const auto& [attr, value] : t.attributes) {
                std::string_view p = PrefixOf(attr);
                if (!p.empty() && p != "xmlns" && p != "xml") used.push_back(p);
            }
        };
        note(tag);
        size_t end = tag.end;
        if (!tag.empty) {
            // Counts open elements, so a nested element with the same name does not end the cut
            // early. If the text runs out before the depth is back at zero, the result is empty.
            int depth = 1;
            for (size_t at = next; depth > 0;) {
                if (at == std::string_view::npos) return {};
                Tag inner;
                if (!ReadTag(xml, at, inner)) return {};
                if (!inner.markup) {
                    if (inner.closing) --depth;
                    else {
                        note(inner);
                        if (!inner.empty) ++depth;
                    }
                }
                end = inner.end;
                at = xml.find('<', inner.end);
            }
        }
        std::vector<Binding> own;
        Declarations(tag, own);
        std::string added;
        // Sorting and removing duplicates matters because a start tag may not carry the same
        // declaration twice.
        std::sort(used.begin(), used.end());
        used.erase(std::unique(used.begin(), used.end()), used.end());
        for (std::string_view prefix : used) {
            bool declared = std::any_of(own.begin(), own.end(), [&](const Binding& b) { return b.first == prefix; });
            std::string_view uri = Resolve(scope, prefix);
            // A declaration on the element itself is already in the copied text. A prefix that
            // resolves to nothing here may be declared deeper in the subtree, where its
            // declaration is copied along.
            if (declared || (uri.empty() && !prefix.empty())) continue;
            added += prefix.empty() ? " xmlns=\"" : " xmlns:" + std::string(prefix) + "=\"";
            added.append(uri.data(), uri.size());
            added += '"';
        }
        HxUtil::CMemBlob out(0, 64);
        // The output is the opening up to the name, the added declarations, then the remaining
        // text unchanged. Cutting p:b, whose parent declares xmlns:p="u", gives a start tag that
        // reads p:b xmlns:p="u".
        out.Append(xml.data() + tag.begin, static_cast<uint32_t>(tag.nameEnd - tag.begin));
        out.Append(added.data(), static_cast<uint32_t>(added.size()));
        out.Append(xml.data() + tag.nameEnd, static_cast<uint32_t>(end - tag.nameEnd));
        return out;
    }
    return {};
}

// Publishes the text in the context's user record for as long as this object lives, so ReadSource
// can find it. Only its address is stored, so the text must outlive this object. Without a context
// or record nothing happens.
ReadingFrom::ReadingFrom(soap* context, const HxUtil::IConstMem& text) : context_(context), previous_(nullptr) {
    if (auto* record = context ? static_cast<RCSoapUserRecord*>(context->user) : nullptr) {
        previous_ = record->reading;
        record->reading = &text;
    }
}

ReadingFrom::~ReadingFrom() {
    if (auto* record = context_ ? static_cast<RCSoapUserRecord*>(context_->user) : nullptr)
        record->reading = previous_;
}

const HxUtil::IConstMem* ReadSource(soap* context) {
    auto* record = context ? static_cast<RCSoapUserRecord*>(context->user) : nullptr;
    return record ? record->reading : nullptr;
}

namespace {
RCSoapUserRecord* UserOf(soap* context) {
    return context ? static_cast<RCSoapUserRecord*>(context->user) : nullptr;
}
void Forget(HxUtil::WipedString& s) {
    HxUtil::WipeText(s);
}
} // namespace

KeepingAnswers::KeepingAnswers(soap* context) : context_(context) {
    if (RCSoapUserRecord* record = UserOf(context)) record->keepAnswer = true;
}

// The flag is cleared, not set back to an earlier value, so an inner scope that ends switches
// keeping off for an outer one on the same context. An answer nobody took is wiped here.
KeepingAnswers::~KeepingAnswers() {
    if (RCSoapUserRecord* record = UserOf(context_)) {
        record->keepAnswer = false;
        Forget(record->lastAnswer);
    }
}

// Hands over the stored answer and wipes the record's text at once, so each answer can be taken
// once. Without a record the result is empty.
HxUtil::CMemBlob KeepingAnswers::Take() {
    RCSoapUserRecord* record = UserOf(context_);
    if (!record) return {};
    HxUtil::CMemBlob out(record->lastAnswer.data(), static_cast<uint32_t>(record->lastAnswer.size()));
    Forget(record->lastAnswer);
    return out;
}

} // namespace RC
