// Objects from tokens: direct objects, and the "N G obj ... endobj" frame of indirect ones.
#pragma once
#include "Lexer.h"
#include "Object.h"

#include <functional>
#include <optional>

namespace tarv::pdf {

class Parser {
public:
    explicit Parser(Lexer& lex, uint32_t owner = 0) : lex_(lex), owner_(owner) {}

    // The next object; fails with kErrSyntax on bad input and kErrLimit when nested too deeply.
    Object ParseObject();
    // The object that starts with the token already read.
    Object ParseFrom(Token t, int depth);

private:
    Object Container(bool dict, int depth);
    Lexer& lex_;
    uint32_t owner_;
};

// The header "N G obj" at pos (after white space): number and generation, and the position
// after "obj".
struct ObjHeader {
    uint32_t num;
    uint16_t gen;
    size_t body;
};
std::optional<ObjHeader> ReadObjHeader(std::string_view data, size_t pos);

// Resolves an indirect /Length while a stream is read; nullopt when it cannot be.
using LengthResolver = std::function<std::optional<int64_t>(uint32_t num, uint16_t gen)>;

struct IndirectObject {
    uint32_t num = 0;
    uint16_t gen = 0;
    Object obj;
    size_t end = 0;   // position after the object (after "endobj" when present)
    size_t lexed = 0; // bytes read as syntax (stream data found by its length not counted)
};

// Remembers the last search for "endstream", so that many searches over the same stretch of a
// damaged file cost no more than one.
struct EndstreamCache {
    size_t from = std::string_view::npos;  // a search started here ...
    size_t found = std::string_view::npos; // ... found this (npos: nothing up to the end)
};

// Parses the indirect object at pos.  Stream data is located by /Length, checked against
// "endstream" and, when the length is wrong or missing, found by searching for "endstream".
// A syntax error carries in `at` how far the reading got.
IndirectObject ParseIndirect(const std::shared_ptr<const SourceBytes>& source, size_t pos,
                             const LengthResolver& length, EndstreamCache* cache = nullptr);

} // namespace tarv::pdf
