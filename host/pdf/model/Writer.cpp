/*
 * Turns a document's objects back into PDF syntax and streams them to a Sink, noting the offset at
 * which each one starts. Save picks the object numbers and runs Writer::Body, which writes the
 * objects and collects written and freed numbers; only then can Table or Stream build the
 * cross-reference section from them. Values pass through SerializeInto, while stream data goes in
 * blocks through Stored and, where needed, a coder. Offsets are the sink's running count, so the
 * sink must start at zero for them to be file offsets.
 */
#include "Writer.h"

#include "Filters.h"
#include "Lexer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <unistd.h>

namespace tarv::pdf {
namespace {

// '#' is excluded because it starts an escape: left bare, it would be read back as part of a hex
// code.
bool NameChar(unsigned char c) {
    return c > 0x20 && c < 0x7F && c != '#' && IsRegular(c);
}

// A byte that cannot stand for itself becomes '#' and two hex digits, so the name "A B" is written
// as /A#20B.
void WriteName(const std::string& name, std::string& out) {
    static const char* hex = "0123456789ABCDEF";
    out.push_back('/');
    for (unsigned char c : name) {
        if (NameChar(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('#');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
}

// Hands what a value wrote so far on to the file, leaving the buffer empty.
using Spill = std::function<void(std::string&)>;

// A large string goes out in pieces when the writer can take them (spill), else its written
// length is reserved first, with room for the rest of its object: the output then grows once
// for it instead of doubling past it.
void SerializeInto(Document& doc, const Object& o, uint32_t num, uint16_t gen, std::string& out,
                   int depth, const Spill* spill);

// Writes the bytes as <hex> or as an escaped (literal), exactly as given; any encryption has been
// applied by the caller.
void WriteString(const std::string& bytes, bool hex, std::string& out, const Spill* spill) {
    static const char* digits = "0123456789ABCDEF";
    constexpr size_t kLarge = size_t(64) << 10;
    const bool pieces = spill && bytes.size() > kLarge;
    if (bytes.size() > kLarge && !pieces) {
        // The exact written length: two delimiters, two digits a byte in hex, or one extra byte
        // for each escape. For a(b that is 2 + 3 + 1 = 6, the size of (a\(b).
        size_t length = 2 + (hex ? 2 * bytes.size() : bytes.size());
        if (!hex)
            for (unsigned char c : bytes)
                length += c == '(' || c == ')' || c == '\\' || c == '\r' || c == '\n';
        out.reserve(out.size() + length + kLarge);
    }
    size_t done = 0;
    // Counts source bytes, not written ones, and spills after each 65536 of them. The spill also
    // carries what stood in the buffer before the string, so the order of the output holds.
    const auto next = [&] {
        if (pieces && ++done % kLarge == 0) (*spill)(out);
    };
    if (hex) {
        out.push_back('<');
        for (unsigned char c : bytes) {
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
            next();
        }
        out.push_back('>');
        return;
    }
    out.push_back('(');
    for (unsigned char c : bytes) {
        switch (c) {
        case '(':
            out += "\\(";
            break;
        case ')':
            out += "\\)";
            break;
        case '\\':
            out += "\\\\";
            break;
        // A bare carriage return in a literal string is read back as a line feed, so it must be
        // escaped to survive.
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out.push_back(static_cast<char>(c));
        }
        next();
    }
    out.push_back(')');
}

// PDF numbers have no exponent form, so the value is written in fixed notation. Infinities, NaN
// and magnitudes below 1e-12 become 0, and the clamp to 1e15 keeps the digits within the buffer.
void WriteReal(double r, std::string& out) {
    if (!std::isfinite(r) || std::fabs(r) < 1e-12) {
        out.push_back('0');
        return;
    }
    r = std::clamp(r, -1e15, 1e15);
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed);
    if (ec != std::errc()) {
        std::snprintf(buf, sizeof buf, "%.6f", r);
        end = buf + std::strlen(buf);
    }
    out.append(buf, end);
}

// False also when there is no Type entry or when it is not a name.
bool IsType(const Object& o, const char* type) {
    const Object* t = DictFind(o, "Type");
    return t && t->kind == Kind::Name && t->name == type;
}

// Objects that a full save derives anew and leaves out.
bool Derived(const Object& o) {
    // Both kinds describe the layout of the old file. Body fetches objects by number and writes
    // each on its own, so their old containers are not needed.
    if (o.kind == Kind::Stream) return IsType(o, "XRef") || IsType(o, "ObjStm");
    return o.kind == Kind::Dict && o.node->Find("Linearized");
}

void Reach(Document& doc, const Object& o, std::set<uint32_t>& seen, std::vector<uint32_t>& todo,
           int depth) {
    if (depth > kMaxDepth) Fail(kErrLimit, "objects nested too deeply");
    if (o.kind == Kind::Ref) {
        // A number is queued only when first seen, which is what ends cycles such as a page and
        // its parent naming each other.
        if (seen.insert(o.num).second) todo.push_back(o.num);
        return;
    }
    if (!o.node) return;
    for (auto& item : o.node->items)
        Reach(doc, item, seen, todo, depth + 1);
    for (auto& [k, v] : o.node->entries)
        Reach(doc, v, seen, todo, depth + 1);
    // A stream keeps its dictionary apart from its own entries, so it is walked separately.
    if (o.node->dict)
        for (auto& [k, v] : o.node->dict->entries)
            Reach(doc, v, seen, todo, depth + 1);
}

// Walks from the trailer until no unseen reference is left. The set makes the result ascending and
// free of duplicates; references to objects that do not exist are dropped.
std::vector<uint32_t> Reachable(Document& doc) {
    std::set<uint32_t> seen;
    std::vector<uint32_t> todo;
    Reach(doc, doc.Trailer(), seen, todo, 0);
    while (!todo.empty()) {
        uint32_t n = todo.back();
        todo.pop_back();
        if (doc.Exists(n)) Reach(doc, doc.Get(n), seen, todo, 0);
    }
    std::vector<uint32_t> out;
    for (uint32_t n : seen)
        if (doc.Exists(n)) out.push_back(n);
    return out;
}

// Stream data is read, recoded and written in blocks of this size.
constexpr size_t kDataBlock = size_t(1) << 20;

// A stream's stored bytes: owned, or a range of the document's source, read with positioned
// reads when the source is an open file (its pages are then never mapped in).
class Stored {
public:
    // Keeps a reference to the body, which must outlive this object. A descriptor of -1 means the
    // bytes are taken from memory.
    explicit Stored(const StreamBody& b) : b_(b) {
        fd_ = b.isOwned || !b.source ? -1 : b.source->Fd();
        // The length is compared with what remains after the offset, since offset + length could
        // overflow. With 100 source bytes, offset 90 and length 20, 20 exceeds 10 and the save
        // fails.
        if (!b.isOwned && b.source &&
            (b.offset > b.source->size() || b.length > b.source->size() - b.offset))
            Fail(kErrRange, "stream data beyond the end of the file");
    }
    size_t Size() const { return b_.isOwned ? b_.owned.size() : b_.length; }
    // The last bytes, which a decrypter needs first.
    std::string_view Tail(std::string& buf) const {
        // A stream shorter than the tail gives all its bytes.
        const size_t n = std::min(Size(), kCoderTail);
        return Piece(Size() - n, n, buf);
    }
    // n bytes (fewer at the end) from offset at; buf holds them when they are read.
    std::string_view Piece(size_t at, size_t n, std::string& buf) const {
        // The offset must not exceed Size(), or the subtraction would wrap round.
        n = std::min(n, Size() - at);
        // In this case the view points at the body's bytes and buf is left alone; otherwise it
        // points into buf and holds until buf is next used.
        if (fd_ < 0) return b_.Raw().substr(at, n);
        buf.resize(n);
        // A read may return fewer bytes than asked for, so it is repeated until the piece is full.
        // End of file counts as failure, because the written Length already promises these bytes.
        for (size_t done = 0; done < n;) {
            ssize_t got =
                pread(fd_, buf.data() + done, n - done, static_cast<off_t>(b_.offset + at + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) Fail(kErrRange, "the file ended or failed inside stream data");
            done += static_cast<size_t>(got);
        }
        return buf;
    }

private:
    const StreamBody& b_;
    int fd_ = -1;
};

// Holds the state of one save. Body fills result.written and freed, and Rows reads both, so the
// cross-reference section must come after the objects.
class Writer {
public:
    Writer(Document& doc, Sink& sink) : doc_(doc), sink_(sink) {}

    void Put(std::string_view s) { sink_.Write(s); }

    // "N G obj ... endobj"; the object's offset goes into the result.
    void Object_(uint32_t num, const Object& o) {
        uint16_t gen = doc_.Generation(num);
        // Taken before any byte of the object is put, so the offset points at its number.
        result.written.emplace_back(num, sink_.Written());
        std::string out = std::to_string(num) + " " + std::to_string(gen) + " obj\n";
        if (o.kind == Kind::Stream) {
            StreamObject(num, gen, o, out);
            return;
        }
        // Emptying the buffer after the write keeps the pieces already sent from being sent again
        // with the rest.
        const Spill spill = [this](std::string& piece) {
            Put(piece);
            piece.clear();
        };
        SerializeInto(doc_, o, num, gen, out, 0, &spill);
        out += "\nendobj\n";
        Put(out);
    }

    // The dictionary with the data's final length, then the data, read, recoded and written a
    // block at a time.
    void StreamObject(uint32_t num, uint16_t gen, const Object& o, std::string& out) {
        const StreamBody& b = o.node->body;
        const Stored data(b);
        std::string piece, coded;
        // The tail may lie in piece, which the loop below reuses, so that view holds only until
        // the first block is read.
        auto coder = doc_.Crypt().Writing(!b.isOwned, data.Size(), data.Tail(piece), num, gen,
                                          *o.node->dict);
        // Length stands in the dictionary ahead of the data, so the final size must be known
        // before anything is coded.
        const size_t length = coder ? coder->Size() : data.Size();
        Object dict;
        dict.kind = Kind::Dict;
        // A copy, so that the new Length does not alter the document's own dictionary.
        dict.node = std::make_shared<Node>(*o.node->dict);
        dict.node->Put("Length", Object::Int(static_cast<int64_t>(length)));
        Serialize(doc_, dict, num, gen, out);
        out += "\nstream\n";
        Put(out);
        const size_t start = sink_.Written();
        for (size_t at = 0; at < data.Size(); at += kDataBlock) {
            std::string_view in = data.Piece(at, kDataBlock, piece);
            // Without a coder the stored bytes go out as they are, still in whatever filters the
            // dictionary names.
            if (!coder) {
                Put(in);
                continue;
            }
            coded.clear();
            coder->Update(in, coded);
            Put(coded);
        }
        if (coder) {
            coded.clear();
            // Brings out what the coder held back until the end of the data.
            coder->Final(coded);
            Put(coded);
        }
        // The dictionary with its Length has already gone out and cannot be corrected, so a
        // mismatch fails the save.
        if (sink_.Written() - start != length) Fail(kErrWrite, "stream data of another length");
        Put("\nendstream\nendobj\n");
    }

    // The objects, then the cross-reference section and the trailer.
    void Body(const std::vector<uint32_t>& nums, bool full) {
        // Freed numbers get no object, only a row in the cross-reference section.
        for (uint32_t num : nums) {
            if (doc_.IsFreed(num)) {
                freed.push_back(num);
                continue;
            }
            Object o;
            try {
                o = doc_.Get(num);
            } catch (const Error& err) {
                // Only a full save puts null in place of an unreadable object. An update passes
                // the error on, as its null would supersede the object in the original bytes, and
                // a limit error ends either kind of save.
                if (err.code == kErrLimit || !full) throw;
                o = Object::Null(); // unreadable in a damaged file: kept as null
            }
            if (full && Derived(o)) continue;
            Object_(num, o);
        }
    }

    // Copies the document's trailer without the entries tied to older sections. Prev is set again
    // only for an update whose previous section has a known offset.
    Object TrailerDict(uint32_t size, bool withPrev) {
        Object t = Object::Dict();
        for (auto& [k, v] : doc_.Trailer().node->entries)
            if (k != "Size" && k != "Prev" && k != "XRefStm") t.node->Put(k, v);
        t.node->Put("Size", Object::Int(size));
        if (withPrev && doc_.LastXrefOffset() >= 0)
            t.node->Put("Prev", Object::Int(doc_.LastXrefOffset()));
        return t;
    }

    struct Row {
        uint32_t num;
        bool inUse;
        uint64_t offset;
        uint16_t gen;
    };

    // One row for each written or freed object. Object 0, the head of the free list with
    // generation 65535, is added when the section has to be complete.
    std::vector<Row> Rows(bool withZero) {
        std::vector<Row> rows;
        if (withZero) rows.push_back({0, false, 0, 65535});
        for (auto& [num, off] : result.written)
            rows.push_back({num, true, off, doc_.Generation(num)});
        // A freed number moves to its next generation. The sum is made as an int, so 65535 + 1 is
        // cut back to 65535 and does not wrap to 0.
        for (uint32_t num : freed)
            rows.push_back(
                {num, false, 0, static_cast<uint16_t>(std::min(doc_.Generation(num) + 1, 65535))});
        // Table and Stream cut the rows into runs of consecutive numbers, which works only in
        // ascending order.
        std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.num < b.num; });
        return rows;
    }

    void Table(bool withZero, uint32_t size, bool withPrev) {
        std::vector<Row> rows = Rows(withZero);
        // An update that changes nothing still needs one subsection: object 0's entry.
        if (rows.empty()) rows = Rows(true);
        result.xrefOffset = static_cast<int64_t>(sink_.Written());
        std::string out = "xref\n";
        char line[32];
        // Each pass writes one subsection: rows 0, 3, 4, 7 give the headings "0 1", "3 2" and "7
        // 1", each a first number and a count.
        for (size_t k = 0; k < rows.size();) {
            size_t e = k + 1;
            while (e < rows.size() && rows[e].num == rows[e - 1].num + 1)
                ++e;
            out += std::to_string(rows[k].num) + " " + std::to_string(e - k) + "\n";
            for (size_t r = k; r < e; ++r) {
                // Readers find an entry by its position, so each must take exactly 20 bytes: 10
                // digits, a space, 5 digits, a space, the letter and a two-byte line end.
                std::snprintf(line, sizeof line, "%010llu %05u %c\r\n",
                              static_cast<unsigned long long>(rows[r].offset), rows[r].gen,
                              rows[r].inUse ? 'n' : 'f');
                out += line;
            }
            k = e;
        }
        out += "trailer\n";
        // Object number 0 keeps the trailer's strings unencrypted.
        Serialize(doc_, TrailerDict(size, withPrev), 0, 0, out);
        out += "\nstartxref\n" + std::to_string(result.xrefOffset) + "\n%%EOF\n";
        Put(out);
        result.xrefStream = false;
    }

    void Stream(bool withZero, uint32_t size, bool withPrev) {
        // The stream is an object too and takes the first number past the others, which is why the
        // trailer's Size becomes size + 1.
        uint32_t self = size;
        result.xrefOffset = static_cast<int64_t>(sink_.Written());
        // Added before Rows is called, so that the section lists itself.
        result.written.emplace_back(self, sink_.Written());
        std::vector<Row> rows = Rows(withZero);
        std::string data, index;
        for (size_t k = 0; k < rows.size();) {
            size_t e = k + 1;
            while (e < rows.size() && rows[e].num == rows[e - 1].num + 1)
                ++e;
            index += std::to_string(rows[k].num) + " " + std::to_string(e - k) + " ";
            for (size_t r = k; r < e; ++r) {
                data.push_back(rows[r].inUse ? 1 : 0);
                // Five bytes, highest first: offset 0x012345 becomes 00 00 01 23 45. With the type
                // byte and two generation bytes a row has 8 bytes, which must agree with the
                // widths 1, 5, 2 in W.
                for (int s = 32; s >= 0; s -= 8)
                    data.push_back(static_cast<char>((rows[r].offset >> s) & 0xFF));
                data.push_back(static_cast<char>(rows[r].gen >> 8));
                data.push_back(static_cast<char>(rows[r].gen & 0xFF));
            }
            k = e;
        }
        data = FlateEncode(data);
        Object t = TrailerDict(size + 1, withPrev);
        t.node->Put("Type", Object::Name("XRef"));
        Object w = Object::Array();
        for (int v : {1, 5, 2})
            w.Items().push_back(Object::Int(v));
        t.node->Put("W", w);
        Object ix = Object::Array();
        {
            // Turns the text of first numbers and counts into the integers of the Index array,
            // ending at the first token that is no integer.
            Lexer lex(index);
            for (Token tok = lex.Next(); tok.kind == Tok::Int; tok = lex.Next())
                ix.Items().push_back(Object::Int(tok.i));
        }
        t.node->Put("Index", ix);
        t.node->Put("Filter", Object::Name("FlateDecode"));
        t.node->Put("Length", Object::Int(static_cast<int64_t>(data.size())));
        std::string out = std::to_string(self) + " 0 obj\n";
        // Number 0 again: this dictionary's strings stay clear, and its data is put below without
        // a coder.
        Serialize(doc_, t, 0, 0, out);
        out += "\nstream\n";
        Put(out);
        Put(data);
        Put("\nendstream\nendobj\nstartxref\n" + std::to_string(result.xrefOffset) + "\n%%EOF\n");
        result.xrefStream = true;
    }

    SaveResult result;
    std::vector<uint32_t> freed;

private:
    Document& doc_;
    Sink& sink_;
};

} // namespace

// The length 3 is given explicitly because the set contains a zero byte, at which a plain C string
// would end.
bool IsHeaderLine(std::string_view header) {
    return header.size() >= 2 && header.size() <= 128 && header[0] == '%' &&
           header.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Without a spill the whole value is left in out, after what was there.
void Serialize(Document& doc, const Object& o, uint32_t num, uint16_t gen, std::string& out,
               int depth) {
    SerializeInto(doc, o, num, gen, out, depth, nullptr);
}

namespace {

void SerializeInto(Document& doc, const Object& o, uint32_t num, uint16_t gen, std::string& out,
                   int depth, const Spill* spill) {
    if (depth > kMaxDepth) Fail(kErrLimit, "objects nested too deeply to write");
    switch (o.kind) {
    case Kind::Null:
        out += "null";
        return;
    case Kind::Bool:
        out += o.b ? "true" : "false";
        return;
    case Kind::Int:
        out += std::to_string(o.i);
        return;
    case Kind::Real:
        WriteReal(o.r, out);
        return;
    case Kind::Name:
        WriteName(o.name, out);
        return;
    case Kind::Ref:
        out += std::to_string(o.num) + " " + std::to_string(o.gen) + " R";
        return;
    // Number 0 means that the string is written clear, whatever the document's encryption.
    case Kind::String:
        // A string that goes in unchanged is written from the object itself, not from a copy.
        if (num && doc.Crypt().EncryptsStrings(num))
            WriteString(doc.Crypt().WriteString(o.node->bytes, num, gen), o.node->hex, out, spill);
        else
            WriteString(o.node->bytes, o.node->hex, out, spill);
        return;
    case Kind::Array:
        out.push_back('[');
        for (size_t k = 0; k < o.node->items.size(); ++k) {
            if (k) out.push_back(' ');
            SerializeInto(doc, o.node->items[k], num, gen, out, depth + 1, spill);
        }
        out.push_back(']');
        return;
    case Kind::Dict:
        out += "<<";
        // No separator is needed after a value, since the next key begins with '/'.
        for (auto& [k, v] : o.node->entries) {
            WriteName(k, out);
            out.push_back(' ');
            // Passing 0 down leaves all strings below this key clear, including those in nested
            // arrays and dictionaries.
            SerializeInto(doc, v, KeepsClearString(*o.node, k) ? 0 : num, gen, out, depth + 1,
                          spill);
        }
        out += ">>";
        return;
    case Kind::Stream:
        // Object_ sends a stream on to StreamObject, so one met here is nested in another value,
        // where PDF allows only a reference.
        Fail(kErrWrite, "a stream inside another object");
    }
}

} // namespace

// A full save writes header, objects and cross-reference section afresh. An update copies the
// source bytes and appends just the changed objects, or all of them when the old section is
// unusable.
SaveResult Save(Document& doc, Sink& sink, const SaveOptions& options) {
    Writer w(doc, sink);
    if (options.full) {
        std::string header = options.header.empty() ? doc.HeaderLine() : options.header;
        if (!IsHeaderLine(header)) Fail(kErrParameter, "bad header line");
        // The comment line of four bytes above 127 marks the file as binary for programs that
        // guess from its start.
        w.Put(header + "\n%\xE2\xE3\xCF\xD3\n");
        std::vector<uint32_t> nums = options.collect ? Reachable(doc) : doc.ObjectNumbers();
        w.Body(nums, true);
        // One past the highest number written: objects 3 and 7 give 8, and no objects at all give
        // 1, for object 0.
        uint32_t size = 1;
        for (auto& [num, off] : w.result.written)
            size = std::max(size, num + 1);
        // The new file has no earlier revision in which these objects would need to be marked
        // free.
        w.freed.clear();
        if (options.xrefStream)
            w.Stream(true, size, false);
        else
            w.Table(true, size, false);
    } else {
        const auto& src = doc.Source();
        if (!src) Fail(kErrWrite, "a new document is saved whole");
        const std::string_view bytes = src->View();
        // Sent through the sink as well, so that the offsets of the appended objects count from
        // the start of the original.
        w.Put(bytes);
        // Keeps the first appended object from running on from the last line of the original.
        if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') w.Put("\n");
        bool rebuild = doc.LastXrefOffset() < 0; // repaired: the update lists every object
        std::vector<uint32_t> nums = rebuild ? doc.ObjectNumbers() : doc.Changed();
        if (rebuild)
            for (uint32_t n : doc.Changed())
                if (doc.IsFreed(n)) nums.push_back(n);
        w.Body(nums, false);
        // Size must not fall below the one already declared: with next number 12 and an old Size
        // of 20, 20 is kept. Values above kMaxObjects are ignored.
        uint32_t size = doc.NextNumber();
        if (const Object* s = doc.Trailer().node->Find("Size");
            s && s->kind == Kind::Int && s->i > size && s->i <= kMaxObjects)
            size = static_cast<uint32_t>(s->i);
        // The update uses the same form as the last section. For a rebuild it also lists object 0,
        // and TrailerDict leaves out Prev because there is no offset to give.
        if (doc.LastXrefIsStream())
            w.Stream(rebuild, size, true);
        else
            w.Table(rebuild, size, true);
    }
    w.result.end = static_cast<int64_t>(sink.Written());
    return w.result;
}

} // namespace tarv::pdf
