/*
 * Turns tokens into objects by recursive descent: ParseFrom handles one value, Container loops
 * over the members of an array or dictionary, and the two call each other with a depth that ends
 * the recursion at kMaxDepth. ParseIndirect wraps this for "N G obj" frames: it reads the header,
 * parses the value, then locates stream data if the keyword "stream" follows. Lexer and Parser
 * share one position, so the order of reads matters and a lookahead that fails has to seek back.
 * Stream data is not copied; the object records the source, an offset and a length.
 */
#include "Parser.h"

#include <charconv>
#include <string_view>
#include <unordered_set>

namespace tarv::pdf {
namespace {

// A key given more than once keeps its last value, as other readers of the file take it.
void KeepLastOfRepeatedKeys(std::vector<std::pair<std::string, Object>>& entries) {
    // Small dictionaries are compared pair by pair and return at once when no key repeats, which
    // avoids building the hash set. With more than 16 entries the set is built whether or not a
    // key repeats.
    size_t n = entries.size();
    bool repeated = false;
    if (n <= 16) {
        for (size_t k = 0; k + 1 < n && !repeated; ++k)
            for (size_t j = k + 1; j < n && !repeated; ++j)
                repeated = entries[k].first == entries[j].first;
        if (!repeated) return;
    }
    std::vector<bool> superseded(n, false);
    // The views point into the keys of entries, so the backward pass must be finished before the
    // loop below starts moving entries.
    std::unordered_set<std::string_view> seen;
    // Going backwards, the first sight of a key is its last value. For A=1, B=2, A=3 the first A
    // is marked superseded and the result is B=2, A=3.
    for (size_t k = n; k-- > 0;)
        superseded[k] = !seen.insert(entries[k].first).second;
    size_t out = 0;
    for (size_t k = 0; k < n; ++k) {
        if (superseded[k]) continue;
        if (out != k) entries[out] = std::move(entries[k]);
        ++out;
    }
    entries.resize(out);
}

} // namespace

Object Parser::ParseObject() {
    return ParseFrom(lex_.Next(), 0);
}

Object Parser::ParseFrom(Token t, int depth) {
    if (depth > kMaxDepth) Fail(kErrLimit, "objects nested too deeply");
    switch (t.kind) {
    case Tok::Int: {
        // "N G R" is a reference.
        size_t save = lex_.Pos();
        // Up to two more tokens are read to tell a reference from a plain integer. In "[12 0 5]"
        // the tokens 0 and 5 are read and fail the test, so the lexer returns to just after 12 and
        // they are read again as items of their own. The range checks come before the narrowing
        // casts to 32 and 16 bits.
        if (t.i >= 0 && t.i <= kMaxObjects) {
            Token g = lex_.Next();
            if (g.kind == Tok::Int && g.i >= 0 && g.i <= 65535) {
                Token r = lex_.Next();
                if (r.kind == Tok::Keyword && r.text == "R")
                    return Object::Ref(static_cast<uint32_t>(t.i), static_cast<uint16_t>(g.i));
            }
        }
        lex_.Seek(save);
        return Object::Int(t.i);
    }
    case Tok::Real:
        return Object::Real(t.r);
    case Tok::Name:
        return Object::Name(std::move(t.text));
    case Tok::String: {
        Object o = Object::String(std::move(t.text), t.hex);
        // Owner 0, the default, means that no owner is recorded. Arrays and dictionaries follow
        // the same rule in Container.
        if (owner_) o.node->owners.push_back(owner_);
        return o;
    }
    case Tok::ArrayOpen:
        return Container(false, depth + 1);
    case Tok::DictOpen:
        return Container(true, depth + 1);
    case Tok::Keyword:
        if (t.text == "true") return Object::Bool(true);
        if (t.text == "false") return Object::Bool(false);
        if (t.text == "null") return Object::Null();
        Fail(kErrSyntax, "unexpected keyword " + t.text.substr(0, 32));
    case Tok::End:
        Fail(kErrSyntax, "unexpected end of data");
    // A closing bracket of the wrong kind ends here too: ">>" inside an array is handed to
    // ParseFrom as if it began a value.
    default:
        Fail(kErrSyntax, "unexpected character");
    }
}

// The caller has already added one to depth, and members are parsed at that same depth; the limit
// is checked when ParseFrom receives each of them.
Object Parser::Container(bool dict, int depth) {
    Object o = dict ? Object::Dict() : Object::Array();
    if (owner_) o.node->owners.push_back(owner_);
    Node& n = *o.node;
    for (;;) {
        Token t = lex_.Next();
        if (!dict && t.kind == Tok::ArrayClose) return o;
        if (dict && t.kind == Tok::DictClose) {
            KeepLastOfRepeatedKeys(n.entries);
            return o;
        }
        if (t.kind == Tok::End) Fail(kErrSyntax, "unterminated array or dictionary");
        if (!dict) {
            n.items.push_back(ParseFrom(std::move(t), depth));
            continue;
        }
        if (t.kind != Tok::Name) Fail(kErrSyntax, "dictionary key is not a name");
        std::string key = std::move(t.text);
        Token v = lex_.Next();
        if (v.kind == Tok::DictClose) { // a key without a value: take null and end
            n.entries.emplace_back(std::move(key), Object::Null());
            KeepLastOfRepeatedKeys(n.entries);
            return o;
        }
        n.entries.emplace_back(std::move(key), ParseFrom(std::move(v), depth));
    }
}

std::optional<ObjHeader> ReadObjHeader(std::string_view data, size_t pos) {
    Lexer lex(data, pos);
    Token n = lex.Next();
    // The limits are checked while the value is still wide, so the casts below cannot cut it.
    // Number 0 passes here, and callers that do not want it must reject it themselves.
    if (n.kind != Tok::Int || n.i < 0 || n.i > kMaxObjects) return std::nullopt;
    Token g = lex.Next();
    if (g.kind != Tok::Int || g.i < 0 || g.i > 65535) return std::nullopt;
    if (!lex.Accept("obj")) return std::nullopt;
    return ObjHeader{static_cast<uint32_t>(n.i), static_cast<uint16_t>(g.i), lex.Pos()};
}

namespace {

// Position of "endstream" at or after from, or npos.
size_t FindEndstream(std::string_view data, size_t from, EndstreamCache* cache) {
    // A search from 100 that found 900 also answers any start from 100 to 900, since nothing lies
    // between. If it found nothing, every later start finds nothing either.
    if (cache && cache->from != std::string_view::npos && from >= cache->from &&
        (cache->found == std::string_view::npos || from <= cache->found))
        return cache->found;
    size_t found = data.find("endstream", from);
    if (cache) *cache = EndstreamCache{from, found};
    return found;
}

} // namespace

IndirectObject ParseIndirect(const std::shared_ptr<const SourceBytes>& source, size_t pos,
                             const LengthResolver& length, EndstreamCache* cache) {
    std::string_view data = source->View();
    auto hdr = ReadObjHeader(data, pos);
    if (!hdr) Fail(kErrSyntax, "no object at offset " + std::to_string(pos));
    IndirectObject out;
    out.num = hdr->num;
    out.gen = hdr->gen;
    Lexer lex(data, hdr->body);
    lex.LetGoBehind(source.get());
    Parser parser(lex, hdr->num);
    try {
        out.obj = parser.ParseObject();
    } catch (Error& e) {
        // The error is caught by reference and rethrown with a bare throw, so the caller sees this
        // position. Repair uses it to charge for the bytes read before the failure.
        e.at = lex.Pos();
        throw;
    }
    out.lexed = lex.Pos() - pos;
    size_t afterObj = lex.Pos();
    if (out.obj.kind == Kind::Dict && lex.Accept("stream")) {
        size_t p = lex.Pos();
        // The line end after "stream" may be CR LF, LF or a lone CR; at most one of each is
        // skipped, because further ones belong to the data.
        if (p < data.size() && data[p] == '\r') ++p;
        if (p < data.size() && data[p] == '\n') ++p;
        // -1 stands for an unknown length: missing, of another kind, or a reference that cannot be
        // resolved. It leads to the search for "endstream".
        int64_t len = -1;
        if (const Object* l = out.obj.node->Find("Length")) {
            if (l->kind == Kind::Int)
                len = l->i;
            else if (l->kind == Kind::Ref && length)
                len = length(l->num, l->gen).value_or(-1);
        }
        size_t dataLen = 0;
        bool ok = false;
        // Comparing with the bytes left, rather than adding len to p first, keeps a huge length
        // from overflowing.
        if (len >= 0 && static_cast<uint64_t>(len) <= data.size() - p) {
            Lexer check(data, p + static_cast<size_t>(len));
            if (check.Accept("endstream")) {
                dataLen = static_cast<size_t>(len);
                ok = true;
                lex.Seek(check.Pos());
            }
        }
        if (!ok) {
            size_t e = FindEndstream(data, p, cache);
            if (e == std::string_view::npos) {
                Error err(kErrSyntax, "stream without endstream");
                err.at = data.size();
                throw err;
            }
            // The bytes searched count as lexed, unlike data found by its length, so a caller that
            // charges for lexed sees the cost.
            out.lexed += e - p;
            size_t end = e;
            // One line end before "endstream" is not data: "abc\r\nendstream" gives length 3. The
            // tests against p keep empty data from going below its start.
            if (end > p && data[end - 1] == '\n') --end;
            if (end > p && data[end - 1] == '\r') --end;
            dataLen = end - p;
            lex.Seek(e + 9);
        }
        Object s;
        s.kind = Kind::Stream;
        s.node = std::make_shared<Node>(Kind::Stream);
        // The stream shares the dictionary node already parsed, and the source pointer keeps the
        // bytes alive for as long as the body refers to them.
        s.node->dict = out.obj.node;
        s.node->owners.push_back(hdr->num);
        s.node->body.source = source;
        s.node->body.offset = p;
        s.node->body.length = dataLen;
        out.obj = std::move(s);
        afterObj = lex.Pos();
    }
    out.end = lex.Accept("endobj") ? lex.Pos() : afterObj;
    return out;
}

} // namespace tarv::pdf
