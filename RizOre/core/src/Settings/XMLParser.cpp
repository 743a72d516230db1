/*
 * Reads an XML document from a host stream and passes its elements and text to a tree of
 * IXMLParseTag objects. parse feeds Expat in pieces of up to 4096 bytes, and Expat's callbacks
 * lead back to the same CXMLParser. The stack holds the target of each open element, with null for
 * one that no tag wants, and text is gathered until the end tag delivers it. Too much depth or
 * text and any document type declaration go through refuse, which makes the running parse fail.
 * One object serves one parse.
 */
#include "RizOre/Settings/XMLParser.h"

#include "RizOre/State/CRizOreGlobal.h"

#include "Dwx8Expat.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include "HxUtil/Exception.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
const char* const kSource = "CXMLParser";
constexpr int32_t kRefusedCode = 0x7E51; // the handler error of a refused document
} // namespace

// Expat calls plain functions, so these static ones turn its user data, set by parse to the parser
// itself, back into an object and forward the call.
struct XMLParserCallbacks {
    static CXMLParser* Of(void* data) { return static_cast<CXMLParser*>(data); }
    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char**) {
        Of(data)->startElement(name);
    }
    static void XMLCALL End(void* data, const XML_Char* name) { Of(data)->endElement(name); }
    static void XMLCALL Characters(void* data, const XML_Char* s, int len) {
        Of(data)->characterData(s, len);
    }
    // Any document type declaration is refused before its internal subset is read.
    static void XMLCALL Doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                int) {
        Of(data)->refuse("it has a document type declaration");
    }
    static void XMLCALL Entity(void* data, const XML_Char*, int, const XML_Char*, int,
                               const XML_Char*, const XML_Char*, const XML_Char*,
                               const XML_Char*) {
        Of(data)->refuse("it declares an entity");
    }
};

namespace {

// Expat's memory: each block keeps its size in front of it, so that it can be wiped before it
// is freed or moved by a reallocation.
constexpr size_t kHead = alignof(std::max_align_t);

// The caller gets the address after the header. With a header of 16 bytes, a request for 100
// allocates 116 and answers p + 16. The header is as long as the strictest alignment, so the block
// stays aligned for any type.
void* WipingMalloc(size_t n) {
    auto* p = static_cast<unsigned char*>(std::malloc(n + kHead));
    if (!p) return nullptr;
    std::memcpy(p, &n, sizeof n);
    return p + kHead;
}

void WipingFree(void* block) {
    if (!block) return;
    unsigned char* p = static_cast<unsigned char*>(block) - kHead;
    size_t n = 0;
    std::memcpy(&n, p, sizeof n);
    HxUtil::Cleanse(p, n + kHead);
    std::free(p);
}

// std::realloc is not used because it may move a block and free the old bytes unwiped. On failure
// the old block stays valid, as Expat expects of a reallocation; when shrinking, only the first n
// bytes are copied.
void* WipingRealloc(void* block, size_t n) {
    if (!block) return WipingMalloc(n);
    void* moved = WipingMalloc(n);
    if (!moved) return nullptr;
    size_t old = 0;
    std::memcpy(&old, static_cast<unsigned char*>(block) - kHead, sizeof old);
    std::memcpy(moved, block, std::min(old, n));
    WipingFree(block);
    return moved;
}

const XML_Memory_Handling_Suite kWipingMemory = {&WipingMalloc, &WipingRealloc, &WipingFree};

// The read buffer of a parse, wiped when the parse ends.
struct ReadBuffer {
    char bytes[4096];
    ~ReadBuffer() { HxUtil::Cleanse(bytes, sizeof bytes); }
};

// Expat reports a name in a namespace as the namespace, the separator and the local name, so
// "ns^General" gives "General". A name without a caret comes back whole, and null gives an empty
// string.
std::string LocalName(const char* name) {
    std::string n(name ? name : "");
    const size_t caret = n.rfind('^');
    return caret == std::string::npos ? n : n.substr(caret + 1);
}

} // namespace

CXMLParser::CXMLParser(TarvStream input, IXMLParseTag* root, size_t length)
    : input(input), streamLength(length) {
    // The framework is loaded through the layer's state, which has to be there.
    if (!GetRizOreGlobal()) throw HxUtil::CErr(kSource, __LINE__);
    EnsureXMLFramework();
    // The root stays at the bottom of the stack: endElement pops only while there are at least two
    // entries, so stack.back() is valid in every handler.
    stack.push_back(root);
}

CXMLParser::~CXMLParser() {
    if (parser) Dwx8Expat::ParserFree(static_cast<XML_Parser>(parser));
    parser = nullptr;
}

// The first reason is the one kept. Later handlers return at once when they see the flag, and
// parse answers 0 without putting Expat's own message over the reason.
void CXMLParser::refuse(const char* why) {
    if (refused) return;
    refused = true;
    failure = why;
    Dwx8Expat::SetUserHandlerError(static_cast<XML_Parser>(parser), kRefusedCode);
}

int32_t CXMLParser::parse() {
    // An existing parser means that this object was used before, so a second call answers 0
    // without reading.
    if (parser || !input) return 0;
    // The "^" must be the same character that LocalName searches for. The parser is freed in the
    // destructor, which is why the early returns below need no cleanup.
    XML_Parser p = Dwx8Expat::ParserCreateMM(nullptr, &kWipingMemory, "^");
    parser = p;
    failure.clear();
    if (!p) return (failure = "the XML parser cannot be started"), 0;
    Dwx8Expat::SetUserData(p, this);
    Dwx8Expat::SetBase(p, "xml2 parser");
    Dwx8Expat::SetElementHandler(p, &XMLParserCallbacks::Start, &XMLParserCallbacks::End);
    Dwx8Expat::SetCharacterDataHandler(p, &XMLParserCallbacks::Characters);
    Dwx8Expat::SetStartDoctypeDeclHandler(p, &XMLParserCallbacks::Doctype);
    Dwx8Expat::SetEntityDeclHandler(p, &XMLParserCallbacks::Entity);
    auto read = HostEntry<TarvFiles::StreamReadProc>(gTarvSupportHFT, TarvFiles::kStreamRead);
    ReadBuffer buffer;
    size_t total = 0;
    for (;;) {
        const int32_t n =
            HX_HOST_CALL(kSource, read(input, buffer.bytes, 1, sizeof buffer.bytes));
        if (n < 0) return (failure = "it cannot be read"), 0;
        total += static_cast<size_t>(n);
        if (total > kMaxDocument) return (failure = "it is longer than 64 MiB"), 0;
        // A read of 0 bytes is the end of the stream. It still goes to Expat as an empty last
        // piece, which is how a document that breaks off, or an empty one, is reported as an
        // error.
        const int final = n == 0;
        if (Dwx8Expat::Parse(p, buffer.bytes, n, final) != XML_STATUS_OK || refused) {
            if (!refused) {
                const XML_LChar* what = Dwx8Expat::ErrorString(Dwx8Expat::GetErrorCode(p));
                failure = std::string(what ? what : "it is not XML") + " at line " +
                          std::to_string(Dwx8Expat::GetCurrentLineNumber(p));
            }
            return 0;
        }
        if (final) break;
    }
    return refused ? 0 : 1;
}

// Pushes one entry for each start tag, null included, so that endElement can pop one for each end
// tag. Under a null entry the whole subtree gets null targets and is skipped.
void CXMLParser::startElement(const char* name) {
    if (refused) return;
    if (++depth > kMaxDepth) return refuse("its elements are nested deeper than 64");
    const std::string local = LocalName(name);
    IXMLParseTag* target = nullptr;
    if (IXMLParseTag* top = stack.back()) {
        // onChildStart has to come before findChild, so that a child the tag adds there can
        // already be found.
        top->onChildStart(local);
        target = top->findChild(local);
    }
    // Text in front of a child element is dropped here. For <a>x<b>y</b>z</a>, b receives "y" and
    // a receives just "z".
    text.Wipe();
    stack.push_back(target);
}

void CXMLParser::endElement(const char* name) {
    if (refused || stack.size() < 2) return;
    --depth;
    if (!text.empty() && stack.back()) stack.back()->onText(text.View());
    text.Wipe();
    stack.pop_back();
    if (stack.back()) stack.back()->onChildEnd(LocalName(name));
}

void CXMLParser::characterData(const char* bytes, int length) {
    if (refused || !stack.back() || length <= 0) return; // a skipped element keeps no text
    if (text.size() + static_cast<size_t>(length) > kMaxElementText)
        return refuse("an element holds more than 16 MiB of text");
    constexpr size_t kLargeText = size_t(64) << 10;
    const size_t grown = text.size() + static_cast<size_t>(length);
    // Once the text passes 64 KiB in a document longer than that, room for the stream's length is
    // reserved in one go, up to the text limit, which spares repeated growing and copying. A 5 MiB
    // stream reserves 5 MiB, once per parser.
    if (!reserved && streamLength > kLargeText && grown > kLargeText) {
        text.reserve(std::min(streamLength, kMaxElementText));
        reserved = true;
    }
    text.Append(bytes, static_cast<size_t>(length));
}
