// Reading the cross-reference information: classic tables, cross-reference streams, hybrid
// files and chains of incremental updates.
#include "Document.h"
#include "Filters.h"
#include "Lexer.h"
#include "Parser.h"

#include <set>

namespace tarv::pdf {
namespace {

int64_t IntOf(const Object* o, int64_t dflt) {
    return o && o->kind == Kind::Int ? o->i : dflt;
}

// Whether a run of count objects from first stays within the object numbers; checked without
// adding the two, which come from the file.
bool SubsectionFits(int64_t first, int64_t count) {
    constexpr int64_t kEnd = int64_t(kMaxObjects) + 1;
    return first >= 0 && count >= 0 && first <= kEnd && count <= kEnd - first;
}

} // namespace

int64_t Document::SectionEnd(size_t from) const {
    const std::string_view d = source_->View();
    size_t e = d.find("%%EOF", from);
    if (e == std::string::npos) return -1;
    size_t end = e + 5;
    if (end < d.size() && d[end] == '\r') ++end;
    if (end < d.size() && d[end] == '\n') ++end;
    return static_cast<int64_t>(end);
}

void Document::ReadXref() {
    const std::string_view d = source_->View();
    size_t tail = d.size() > 2048 ? d.size() - 2048 : 0;
    size_t sx = d.rfind("startxref");
    if (sx == std::string::npos || sx < tail) Fail(kErrSyntax, "no startxref");
    Lexer lex(d, sx + 9);
    Token off = lex.Next();
    if (off.kind != Tok::Int || off.i < 0 || static_cast<uint64_t>(off.i) >= d.size())
        Fail(kErrSyntax, "startxref outside the file");
    std::set<int64_t> visited;
    int64_t pos = off.i;
    bool first = true;
    while (pos >= 0) {
        if (static_cast<uint64_t>(pos) >= d.size())
            Fail(kErrSyntax, "cross-reference offset outside the file");
        if (!visited.insert(pos).second) break; // a /Prev loop: every section has been read
        Lexer at(d, static_cast<size_t>(pos));
        at.SkipWhite();
        Object sectionTrailer;
        size_t end;
        bool isStream = !at.Accept("xref");
        if (!isStream) {
            end = ReadTable(at.Pos(), sectionTrailer);
            // A hybrid file: the stream adds the objects the table leaves out.
            if (const Object* xs = sectionTrailer.node->Find("XRefStm");
                xs && xs->kind == Kind::Int && xs->i >= 0 &&
                static_cast<uint64_t>(xs->i) < d.size() && !visited.count(xs->i)) {
                Object ignored;
                try {
                    ReadXrefStream(static_cast<size_t>(xs->i), ignored);
                } catch (const Error& err) {
                    if (err.code == kErrLimit) throw;
                }
            }
        } else {
            end = ReadXrefStream(static_cast<size_t>(pos), sectionTrailer);
        }
        if (first) {
            trailer_ = Object::Dict();
            for (auto& [k, v] : sectionTrailer.node->entries)
                if (k != "Prev" && k != "XRefStm" && k != "Type" && k != "W" && k != "Index" &&
                    k != "Length" && k != "Filter" && k != "DecodeParms")
                    trailer_.node->Put(k, v);
            trailer_.node->owners = {kTrailerOwner};
            lastXref_ = pos;
            lastIsStream_ = isStream;
            first = false;
        }
        revisions_.push_back(SectionEnd(end));
        pos = IntOf(sectionTrailer.node->Find("Prev"), -1);
    }
    if (!revisions_.empty() && revisions_.front() < 0)
        revisions_.front() = static_cast<int64_t>(d.size());
    // Sections that share one "%%EOF" end one revision.
    std::set<int64_t> listed;
    std::erase_if(revisions_, [&](int64_t e) { return e < 0 || !listed.insert(e).second; });
    int64_t size = IntOf(trailer_.node->Find("Size"), 0);
    if (size > 0 && size <= kMaxObjects) NoteNumber(static_cast<uint32_t>(size - 1));
}

size_t Document::ReadTable(size_t pos, Object& trailer) {
    const std::string_view d = source_->View();
    Lexer lex(d, pos);
    for (;;) {
        lex.SkipWhite();
        if (lex.Accept("trailer")) break;
        Token a = lex.Next(), b = lex.Next();
        if (a.kind != Tok::Int || b.kind != Tok::Int || !SubsectionFits(a.i, b.i))
            Fail(kErrSyntax, "bad cross-reference subsection");
        if (static_cast<uint64_t>(b.i) > (d.size() - lex.Pos()) / 5)
            Fail(kErrSyntax, "cross-reference subsection too long");
        for (int64_t k = 0; k < b.i; ++k) {
            Token off = lex.Next(), gen = lex.Next(), kind = lex.Next();
            if (off.kind != Tok::Int || gen.kind != Tok::Int || kind.kind != Tok::Keyword ||
                (kind.text != "n" && kind.text != "f"))
                Fail(kErrSyntax, "bad cross-reference entry");
            Entry e;
            e.type = kind.text == "n" ? 1 : 0;
            e.gen = static_cast<uint16_t>(std::clamp<int64_t>(gen.i, 0, 65535));
            e.offset = static_cast<uint64_t>(std::max<int64_t>(off.i, 0));
            // An in-use entry at offset 0 is a writer's mistake: the object is absent.
            if (e.type == 1 && e.offset == 0) e.type = 0;
            SetEntry(static_cast<uint32_t>(a.i + k), e);
        }
    }
    Parser p(lex);
    trailer = p.ParseObject();
    if (trailer.kind != Kind::Dict) Fail(kErrSyntax, "trailer is not a dictionary");
    return lex.Pos();
}

size_t Document::ReadXrefStream(size_t pos, Object& trailer) {
    IndirectObject io = ParseIndirect(source_, pos, nullptr, &endstream_);
    if (io.obj.kind != Kind::Stream) Fail(kErrSyntax, "no cross-reference stream");
    const Node& dict = *io.obj.node->dict;
    const Object* type = dict.Find("Type");
    if (!type || type->kind != Kind::Name || type->name != "XRef")
        Fail(kErrSyntax, "not a cross-reference stream");
    const Object* w = dict.Find("W");
    if (!w || w->kind != Kind::Array || w->Items().size() < 3) Fail(kErrSyntax, "bad /W");
    int widths[3];
    int total = 0;
    for (int k = 0; k < 3; ++k) {
        const Object& v = w->Items()[k];
        if (v.kind != Kind::Int || v.i < 0 || v.i > 8) Fail(kErrSyntax, "bad /W");
        widths[k] = static_cast<int>(v.i);
        total += widths[k];
    }
    if (total == 0) Fail(kErrSyntax, "bad /W");
    int64_t size = IntOf(dict.Find("Size"), -1);
    if (size < 0 || size > kMaxObjects + 1) Fail(kErrSyntax, "bad /Size");
    std::vector<std::pair<int64_t, int64_t>> index;
    if (const Object* ix = dict.Find("Index"); ix && ix->kind == Kind::Array) {
        for (size_t k = 0; k + 1 < ix->Items().size(); k += 2) {
            const Object &a = ix->Items()[k], &b = ix->Items()[k + 1];
            if (a.kind != Kind::Int || b.kind != Kind::Int || !SubsectionFits(a.i, b.i))
                Fail(kErrSyntax, "bad /Index");
            index.emplace_back(a.i, b.i);
        }
    } else {
        index.emplace_back(0, size);
    }
    // Cross-reference streams are never encrypted: decode without the seam.
    std::string data = DecodeStream(std::string(io.obj.node->body.Raw()), dict,
                                    std::min<size_t>(kMaxDecoded, maxEntries_ * 24 + 4096));
    size_t p = 0;
    auto field = [&](int width, uint64_t dflt) {
        if (width == 0) return dflt;
        uint64_t v = 0;
        for (int k = 0; k < width; ++k)
            v = (v << 8) | static_cast<unsigned char>(data[p++]);
        return v;
    };
    for (auto [start, count] : index) {
        for (int64_t k = 0; k < count; ++k) {
            if (p + static_cast<size_t>(total) > data.size()) break;
            uint64_t t = field(widths[0], 1), f2 = field(widths[1], 0), f3 = field(widths[2], 0);
            Entry e;
            if (t == 1) {
                e.type = f2 > 0 ? 1 : 0;
                e.offset = f2;
                e.gen = static_cast<uint16_t>(std::min<uint64_t>(f3, 65535));
            } else if (t == 2) {
                if (f2 == 0 || f2 > kMaxObjects) continue;
                e.type = 2;
                e.offset = f2;
                e.index = static_cast<uint32_t>(std::min<uint64_t>(f3, 0xFFFFFFFFu));
            } else if (t != 0) {
                continue; // unknown types are ignored
            }
            SetEntry(static_cast<uint32_t>(start + k), e);
        }
    }
    // The stream's own entry, for writers that leave it out.
    trailer = Object::Dict();
    for (auto& [k, v] : dict.entries)
        trailer.node->Put(k, v);
    return io.end;
}

// Every object the table places in the file must begin with its own header there, and the
// catalog must be a dictionary.
bool Document::Validate() {
    if (!trailer_.node || !trailer_.node->Find("Root")) return false;
    for (auto& [num, e] : entries_) {
        if (e.type != 1) continue;
        if (e.offset >= source_->size()) return false;
        auto h = ReadObjHeader(source_->View(), static_cast<size_t>(e.offset));
        if (!h || h->num != num) return false;
    }
    try {
        return Root().kind == Kind::Dict;
    } catch (const Error& err) {
        if (err.code == kErrLimit) throw;
        return false;
    }
}

} // namespace tarv::pdf
