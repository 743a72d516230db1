// Rebuilding the cross-reference information of a damaged file by scanning it for objects.
#include "Document.h"
#include "Lexer.h"
#include "Parser.h"

namespace tarv::pdf {
namespace {

// Tests ASCII digits directly, so the result does not depend on the locale or on the sign of char.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The start of "N G" right before the "obj" at pos, or npos.
size_t HeaderStart(std::string_view d, size_t pos) {
    // Walks backwards over white space, generation, white space and number. For "12 0 obj" with
    // pos 5, p goes to 4, 3, 2 and then 0, which is returned. The white space required before
    // "obj" also rejects "endobj".
    size_t p = pos;
    auto skipWhite = [&] {
        while (p > 0 && IsWhite(d[p - 1]))
            --p;
    };
    auto skipDigits = [&] {
        size_t e = p;
        while (p > 0 && IsDigit(d[p - 1]))
            --p;
        return e - p;
    };
    skipWhite();
    if (p == pos || skipDigits() == 0) return std::string::npos;
    size_t afterNum = p;
    skipWhite();
    if (p == afterNum || skipDigits() == 0) return std::string::npos;
    // A regular character right before the digits means they are the tail of a longer token, as in
    // "x12 0 obj".
    if (p > 0 && IsRegular(d[p - 1])) return std::string::npos;
    return p;
}

} // namespace

// Rebuilds entries_, trailer_ and revisions_ from the bytes alone. The order matters: direct
// objects are entered first, because reading object streams goes through Get, and the catalog
// search comes last, because it needs both kinds of entries. Damage in single objects is passed
// over, while budget_ bounds the scanning work.
void Document::Repair() {
    const std::string_view d = source_->View();
    entries_.clear();
    seen_.clear();
    slots_.clear();
    objStmsRead_.clear();
    revisions_.clear();
    next_ = 1;
    repaired_ = true;
    Object lastTrailer, lastXrefDict;
    std::vector<uint32_t> objStms;
    std::vector<int64_t> ends;
    // Called only for the stretches between parsed objects, so that markers inside an object's
    // data are not taken for the file's own. An end includes its line break: "%%EOF\r\n" at 100
    // gives 107.
    auto noteEnds = [&](size_t from, size_t to) {
        for (size_t e = d.find("%%EOF", from); e != std::string::npos && e < to;
             e = d.find("%%EOF", e + 5)) {
            size_t end = e + 5;
            if (end < d.size() && d[end] == '\r') ++end;
            if (end < d.size() && d[end] == '\n') ++end;
            ends.push_back(static_cast<int64_t>(end));
        }
        for (size_t t = d.find("trailer", from); t != std::string::npos && t < to && budget_ >= 0;
             t = d.find("trailer", t + 7)) {
            Lexer lex(d, t + 7);
            Parser p(lex);
            try {
                Object o = p.ParseObject();
                // A later trailer replaces an earlier one, but only if it has a Root; one that
                // does not parse is passed over.
                if (o.kind == Kind::Dict && o.node->Find("Root")) lastTrailer = o;
            } catch (const Error&) {
            }
            budget_ -= static_cast<int64_t>(lex.Pos() - t);
        }
    };
    std::unordered_map<uint32_t, Entry> found;
    size_t scan = 0;
    size_t pos = 0;
    while (budget_ >= 0 && (pos = d.find("obj", pos)) != std::string::npos) {
        size_t after = pos + 3;
        // Rejects longer words such as "object", while "obj<<" passes because "<" is a delimiter.
        if (after < d.size() && IsRegular(d[after])) {
            pos = after;
            continue;
        }
        size_t h = HeaderStart(d, pos);
        // A header that starts before scan would overlap what has already been consumed.
        if (h == std::string::npos || h < scan) {
            pos = after;
            continue;
        }
        auto hdr = ReadObjHeader(d, h);
        if (!hdr || hdr->num == 0) {
            pos = after;
            continue;
        }
        noteEnds(scan, h);
        // If parsing fails, the scan resumes right after this "obj", so intact objects further on
        // can still be found.
        size_t next = after;
        try {
            IndirectObject io;
            try {
                // No length resolver is given, since the table it would need is just being
                // rebuilt. Streams with an indirect Length are found by searching, and endstream_
                // saves repeating the same search.
                io = ParseIndirect(source_, h, nullptr, &endstream_);
            } catch (const Error& e) {
                if (e.code == kErrSyntax) Charge(e.at > h ? e.at - h : 0);
                throw;
            }
            Charge(io.lexed);
            Entry e;
            e.type = 1;
            e.gen = io.gen;
            e.offset = h;
            found[io.num] = e; // a later copy of an object is the newer one
            if (io.obj.kind == Kind::Stream) {
                const Object* type = io.obj.node->dict->Find("Type");
                if (type && type->kind == Kind::Name && type->name == "ObjStm")
                    objStms.push_back(io.num);
                if (type && type->kind == Kind::Name && type->name == "XRef") {
                    Object dict;
                    dict.kind = Kind::Dict;
                    dict.node = io.obj.node->dict;
                    lastXrefDict = dict;
                }
            }
            next = std::max(io.end, after);
        } catch (const Error& err) {
            // A limit hit by one object, such as nesting too deep, is remembered in limited_, but
            // the scan goes on as long as budget_ lasts.
            if (err.code == kErrLimit) limited_ = true;
            if (budget_ < 0) break; // too damaged to go on: keep what was found
        }
        scan = next;
        pos = next;
    }
    // Covers the tail after the last object, where the final trailer and end marker usually stand.
    noteEnds(scan, d.size());
    for (auto& [num, e] : found) {
        if (entries_.size() >= maxEntries_) break;
        entries_[num] = e;
        seen_.insert(num);
        NoteNumber(num);
    }
    // Objects in object streams, unless the file holds them directly.
    for (uint32_t stm : objStms) {
        try {
            const Object& s = Get(stm);
            const Object* n = DictFind(s, "N");
            const Object* first = DictFind(s, "First");
            if (!n || !first || n->kind != Kind::Int || first->kind != Kind::Int || first->i < 0)
                continue;
            std::string data = StreamData(s, stm);
            // The lexer sees only the first First bytes, which hold pairs of object number and
            // offset. With N 2 and "10 0 11 25", object 10 gets index 0 and object 11 index 1. A
            // pair that is skipped still advances k, so later indexes stay right.
            Lexer lex(std::string_view(data).substr(
                0, std::min<size_t>(data.size(), static_cast<size_t>(first->i))));
            for (int64_t k = 0; k < n->i; ++k) {
                Token a = lex.Next(), b = lex.Next();
                if (a.kind != Tok::Int || b.kind != Tok::Int) break;
                if (a.i <= 0 || a.i > kMaxObjects || entries_.count(static_cast<uint32_t>(a.i)))
                    continue;
                if (entries_.size() >= maxEntries_) break;
                Entry e;
                e.type = 2;
                e.offset = stm;
                e.index = static_cast<uint32_t>(k);
                entries_[static_cast<uint32_t>(a.i)] = e;
                NoteNumber(static_cast<uint32_t>(a.i));
            }
        } catch (const Error& err) {
            // Other errors cost only this object stream; a limit error ends the whole repair.
            if (err.code == kErrLimit) throw;
        }
    }
    // Cleared a second time because the Get calls above ran before trailer_ was rebuilt and before
    // all entries were known.
    objStmsRead_.clear();
    slots_.clear();
    trailer_ = Object::Dict();
    const Object& src = lastTrailer.node ? lastTrailer : lastXrefDict;
    // Only these four keys are carried over; others, such as Prev and Size, describe the old table
    // and no longer hold.
    if (src.node)
        for (const char* key : {"Root", "Info", "ID", "Encrypt"})
            if (const Object* v = src.node->Find(key)) trailer_.node->Put(key, *v);
    if (Root().kind != Kind::Dict) {
        // No usable trailer: take the last catalog in the file.
        trailer_.node->Remove("Root");
        for (auto& [num, e] : entries_) {
            try {
                const Object& o = Get(num);
                const Object* type = DictFind(o, "Type");
                if (o.kind == Kind::Dict && type && type->kind == Kind::Name &&
                    type->name == "Catalog") {
                    const Object* cur = trailer_.node->Find("Root");
                    // The highest object number wins, whatever order entries_ is walked in: of
                    // catalogs 3 and 40, 40 is taken.
                    if (!cur || num > cur->num) trailer_.node->Put("Root", Object::Ref(num, e.gen));
                }
            } catch (const Error& err) {
                if (err.code == kErrLimit) throw;
            }
        }
    }
    trailer_.node->owners = {kTrailerOwner};
    // Sorted so that the end furthest into the file comes first: 500 and 1200 become 1200, 500.
    // Without any marker the whole file counts as one revision.
    std::sort(ends.begin(), ends.end(), std::greater<>());
    revisions_ = ends;
    if (revisions_.empty()) revisions_.push_back(static_cast<int64_t>(d.size()));
    lastXref_ = -1;
    lastIsStream_ = false;
}

} // namespace tarv::pdf
