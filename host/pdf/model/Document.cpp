/*
 * Opens, reads, edits and rebases a PDF document kept as source bytes plus a table of objects.
 * Read finds the header and reads or repairs the cross-reference table; Get then loads objects on
 * demand into slots_, from their offset or through LoadObjStm. Add, Replace, Free and Touch record
 * edits in changed_, freed_ and the dirty flags and leave the source alone. Get asks freed_, then
 * slots_, then entries_, so an edit hides what the file holds. After a save, Rebase points
 * entries_ at the new bytes and clears those records.
 */
#include "Document.h"

#include "Filters.h"
#include "Lexer.h"
#include "Parser.h"

#include <algorithm>

namespace tarv::pdf {

std::unique_ptr<Document> Document::Open(std::shared_ptr<const std::string> bytes,
                                         const OpenOptions& options) {
    // Tested before the string is wrapped, since the overload below sees only the wrapper.
    if (!bytes) Fail(kErrParameter, "no data");
    return Open(SourceBytes::Of(std::move(bytes)), options);
}

std::unique_ptr<Document> Document::Open(SourcePtr bytes, const OpenOptions& options) {
    if (!bytes) Fail(kErrParameter, "no data");
    try {
        auto doc = Read(bytes, options);
        // A read that succeeded still counts only if the source did not change meanwhile.
        bytes->Check();
        return doc;
    } catch (const Error& e) {
        // A file that changes during reading tends to show up as a syntax error. The change is
        // reported in its place, unless the error already says so.
        if (e.code != kErrChanged && bytes->Changed()) bytes->FailChanged();
        throw;
    }
}

std::unique_ptr<Document> Document::Read(SourcePtr bytes, const OpenOptions& options) {
    std::unique_ptr<Document> doc(new Document());
    doc->source_ = std::move(bytes);
    const std::string_view data = doc->source_->View();
    // Bounds the table by the file's length, with 1024 as the least, so that a small file claiming
    // millions of objects costs little. SetEntry enforces it.
    doc->maxEntries_ = std::max<size_t>(1024, data.size());
    // The parsing allowance that Charge draws on: eight times the file plus 4 MiB, so 12 MiB for a
    // file of 1 MiB. Without it, a damaged table could have the same bytes parsed over and over.
    doc->budget_ = 8 * static_cast<int64_t>(data.size()) + (int64_t(1) << 22);
    // The header may follow other bytes, but must begin within the first 1024.
    size_t h = data.substr(0, 1024).find(options.header.empty() ? "%PDF-" : options.header);
    if (h == std::string::npos) Fail(kErrHeader, "the header is not " + options.header);
    // The header text runs to the end of its line, or of the data when there is no line end, and
    // is cut at 128 bytes.
    size_t e = data.find_first_of("\r\n", h);
    doc->header_ = std::string(
        data.substr(h, std::min<size_t>(e == std::string::npos ? data.size() - h : e - h, 128)));
    bool ok = false;
    try {
        doc->ReadXref();
        ok = doc->Validate();
    } catch (const Error& err) {
        // Limit errors are passed on even when repair is allowed, as a repair is meant for damage
        // and not for size. Other errors leave ok false and lead to Repair below.
        if (!options.repair || err.code == kErrLimit) throw;
    }
    if (!ok) {
        if (!options.repair) Fail(kErrSyntax, "damaged cross-reference table");
        doc->Repair();
    }
    // The strings of the encryption dictionary are not encrypted themselves, so its object is
    // exempted before Root loads any object. A direct dictionary in the trailer has no number to
    // exempt.
    if (const Object* enc = doc->trailer_.node->Find("Encrypt"); enc && enc->kind == Kind::Ref)
        doc->crypt_.Exempt(enc->num);
    Object root = doc->Root();
    if (root.kind != Kind::Dict) {
        // A catalog can be missing because a limit cut the reading short, so that cause is
        // reported ahead of a plain missing catalog.
        if (doc->limited_ || doc->budget_ < 0) Fail(kErrLimit, "the catalog is beyond the limits");
        Fail(kErrNoRoot, "no catalog");
    }
    return doc;
}

std::unique_ptr<Document> Document::Open(std::shared_ptr<std::string> bytes,
                                         const OpenOptions& options) {
    std::shared_ptr<const std::string> view = bytes;
    auto doc = Open(SourceBytes::Of(view), options);
    // Keeping the writable string lets Rebase append an update in place. ownedSource_ records
    // which source views it, so Rebase can tell whether the document still reads from it.
    doc->owned_ = std::move(bytes);
    doc->ownedSource_ = doc->source_;
    return doc;
}

std::unique_ptr<Document> Document::Create(bool pages) {
    std::unique_ptr<Document> doc(new Document());
    doc->header_ = "%PDF-1.7";
    doc->trailer_ = Object::Dict();
    // Lets Touch on the trailer's node reach trailerDirty_, as its owner is not an object number.
    doc->trailer_.node->owners.push_back(kTrailerOwner);
    Object catalog = Object::Dict();
    catalog.node->Put("Type", Object::Name("Catalog"));
    // Add gets an Object that shares the node, so the Pages entry put into catalog further down
    // still lands in the stored object.
    uint32_t root = doc->Add(catalog);
    if (pages) {
        Object tree = Object::Dict();
        tree.node->Put("Type", Object::Name("Pages"));
        tree.node->Put("Kids", Object::Array());
        tree.node->Put("Count", Object::Int(0));
        uint32_t num = doc->Add(tree);
        catalog.node->Put("Pages", Object::Ref(num, 0));
    }
    doc->trailer_.node->Put("Root", Object::Ref(root, 0));
    doc->trailerDirty_ = true;
    // Add set the flag. Clearing it makes a new document count as unmodified, while changed_ still
    // lists its objects for the first save.
    doc->dirty_ = false;
    return doc;
}

// Gives null without a trailer or a Root entry, which Read turns into its missing catalog error.
Object Document::Root() {
    const Object* r = trailer_.node ? trailer_.node->Find("Root") : nullptr;
    return r ? Resolve(*r) : Object::Null();
}

Object Document::Resolve(const Object& o) {
    if (o.kind != Kind::Ref) return o;
    return Get(o.num);
}

// Keeps next_ above each number in use, so that Add does not hand out a taken one.
void Document::NoteNumber(uint32_t num) {
    if (num >= next_) next_ = num + 1;
}

void Document::SetEntry(uint32_t num, const Entry& e) {
    // The first entry for a number wins, so tables have to be fed newest first. Number 0 and
    // numbers beyond the limit are ignored.
    if (num == 0 || num > kMaxObjects || seen_.count(num) || seen_.size() >= maxEntries_) return;
    // Free entries are noted too, before the return below: if the newest table frees object 7, an
    // older table that still gives it an offset cannot bring it back.
    seen_.insert(num);
    if (e.type == 0) return;
    entries_[num] = e;
    NoteNumber(num);
}

// Only plain objects carry a generation; members of object streams, new objects and unknown
// numbers give 0.
uint16_t Document::Generation(uint32_t num) const {
    auto it = entries_.find(num);
    return it == entries_.end() || it->second.type != 1 ? 0 : it->second.gen;
}

// The file offset of the bytes that define the object, or that of its object stream. It is -1 when
// the object is freed, changed or not in the file, since the source then does not show its present
// value.
int64_t Document::DefinedAt(uint32_t num) {
    if (freed_.count(num) || changed_.count(num)) return -1;
    auto it = entries_.find(num);
    if (it == entries_.end()) return -1;
    if (it->second.type == 1) return static_cast<int64_t>(it->second.offset);
    if (it->second.type != 2) return -1;
    // An object stream is a plain object of the file: one step, never a walk as deep as the
    // file makes it.
    const auto stm = static_cast<uint32_t>(it->second.offset);
    if (freed_.count(stm) || changed_.count(stm)) return -1;
    auto s = entries_.find(stm);
    if (s == entries_.end() || s->second.type == 0) return -1;
    if (s->second.type != 1)
        Fail(kErrSyntax, "object " + std::to_string(num) + " is damaged: its object stream " +
                             std::to_string(stm) + " lies in an object stream");
    return static_cast<int64_t>(s->second.offset);
}

// Looks only at the tables: an object whose bytes turn out to be damaged still exists.
bool Document::Exists(uint32_t num) {
    if (freed_.count(num)) return false;
    return slots_.count(num) || entries_.count(num);
}

std::vector<uint32_t> Document::ObjectNumbers() const {
    std::vector<uint32_t> out;
    out.reserve(entries_.size() + slots_.size());
    for (auto& [num, e] : entries_)
        if (!freed_.count(num)) out.push_back(num);
    // Objects added since the last save have no entry yet. Those with both a slot and an entry
    // were listed above, so they are left out to avoid duplicates.
    for (auto& [num, s] : slots_)
        if (!entries_.count(num) && !freed_.count(num)) out.push_back(num);
    std::sort(out.begin(), out.end());
    return out;
}

// Loads the object on first use. The result refers into slots_ and ends with the slot, so it must
// not be kept across Free or DropLoaded. Missing and freed objects give null.
const Object& Document::Get(uint32_t num) {
    static const Object kNull;
    if (freed_.count(num)) return kNull;
    auto it = slots_.find(num);
    if (it != slots_.end()) {
        if (it->second.loaded) return it->second.obj;
        if (it->second.loading) return kNull; // a cycle: a reference to an object being read
    }
    auto e = entries_.find(num);
    if (e == entries_.end()) return kNull;
    // Returns before a slot is made, so the null is not remembered and a later call from a
    // shallower depth can still load the object.
    if (depth_ > 32) return kNull; // chains of object streams and lengths
    // Load may call Get again and insert other slots while this reference is in use, so slots_ has
    // to be a container whose elements stay in place.
    Slot& slot = slots_[num];
    slot.loading = true;
    ++depth_;
    try {
        Load(num, slot);
        // What a file that changed under the reading gave is not handed out.
        if (source_ && source_->Damaged()) source_->FailChanged();
    } catch (const Error& e) {
        --depth_;
        // loaded stays false after a failure, so the slot does not pass for a read object. depth_
        // must go down on every way out, or the depth limit would be reached too early.
        slot.loading = false;
        if (e.code != kErrChanged && source_ && source_->Changed()) source_->FailChanged();
        throw;
    } catch (...) {
        --depth_;
        slot.loading = false;
        throw;
    }
    --depth_;
    slot.loading = false;
    // Also set when the object stream did not hold the object, which is then remembered as null.
    slot.loaded = true;
    return slot.obj;
}

void Document::Load(uint32_t num, Slot& slot) {
    Entry e = entries_.at(num);
    if (e.type == 2) {
        LoadObjStm(static_cast<uint32_t>(e.offset));
        // LoadObjStm filled the slot when the stream holds the object.
        return;
    }
    if (e.offset >= source_->size()) Fail(kErrSyntax, "object offset outside the file");
    IndirectObject io = ReadAt(static_cast<size_t>(e.offset));
    // Catches a table whose offset leads to some other object.
    if (io.num != num) Fail(kErrSyntax, "object number does not match the table");
    // Only plain objects are decrypted here. Members of an object stream were covered when the
    // stream's data was decrypted as a whole.
    crypt_.ReadObject(io.obj, num, io.gen);
    slot.obj = std::move(io.obj);
}

// The allowance is shared by the whole document, so many small wasted reads add up to a limit
// error just as one large one does.
void Document::Charge(size_t bytes) {
    budget_ -= static_cast<int64_t>(bytes);
    if (budget_ < 0) Fail(kErrLimit, "the document is too damaged to read");
}

IndirectObject Document::ReadAt(size_t offset) {
    // A stream's Length may be a reference, and the parser asks for it through this. It can
    // re-enter Get, whose loading mark and depth limit end any loop; anything but an integer gives
    // no length.
    auto resolver = [this](uint32_t n, uint16_t) -> std::optional<int64_t> {
        const Object& l = Get(n);
        if (l.kind == Kind::Int) return l.i;
        return std::nullopt;
    };
    IndirectObject io;
    try {
        io = ParseIndirect(source_, offset, resolver, &endstream_);
    } catch (const Error& e) {
        // A failed parse is charged for the bytes it got through. The comparison keeps the
        // subtraction from wrapping when the error position is not beyond the start.
        if (e.code == kErrSyntax) Charge(e.at > offset ? e.at - offset : 0);
        throw;
    }
    Charge(io.lexed);
    return io;
}

void Document::LoadObjStm(uint32_t stm) {
    if (objStmsRead_.count(stm)) return;
    // Marked before the reading, so that a path leading back to the same stream ends at the test
    // above.
    objStmsRead_.insert(stm);
    auto se = entries_.find(stm);
    // An object stream inside another one is refused, which keeps the loading from nesting as deep
    // as the file likes.
    if (se == entries_.end() || se->second.type != 1)
        Fail(kErrSyntax, "object stream is not a plain object");
    const Object& s = Get(stm);
    if (s.kind != Kind::Stream) Fail(kErrSyntax, "object stream is not a stream");
    const Node& dict = *s.node->dict;
    const Object* n = dict.Find("N");
    const Object* first = dict.Find("First");
    if (!n || !first || n->kind != Kind::Int || first->kind != Kind::Int || n->i < 0 ||
        first->i < 0)
        Fail(kErrSyntax, "bad object stream");
    auto data = std::make_shared<const std::string>(StreamData(s, stm));
    if (static_cast<uint64_t>(first->i) > data->size()) Fail(kErrSyntax, "bad object stream");
    // A pair of numbers with its separators takes more than two bytes, so a larger count cannot be
    // true: 100 bytes of data allow at most 51.
    if (static_cast<uint64_t>(n->i) > data->size() / 2 + 1)
        Fail(kErrSyntax, "bad object stream count");
    // The lexer sees only the bytes before First, so the number pairs cannot run on into the
    // objects. If the list breaks off, the pairs read so far are used.
    Lexer lex(std::string_view(*data).substr(0, static_cast<size_t>(first->i)));
    std::vector<std::pair<int64_t, int64_t>> pairs;
    for (int64_t k = 0; k < n->i; ++k) {
        Token a = lex.Next(), b = lex.Next();
        if (a.kind != Tok::Int || b.kind != Tok::Int) break;
        pairs.emplace_back(a.i, b.i);
    }
    for (size_t k = 0; k < pairs.size(); ++k) {
        auto [num, off] = pairs[k];
        if (num <= 0 || num > kMaxObjects || off < 0) continue;
        auto it = entries_.find(static_cast<uint32_t>(num));
        // The table has the last word: the object is taken only if its entry names this stream and
        // this position. If a later update rewrote object 12 as a plain object, its entry is of
        // type 1 and the old copy here is passed over.
        if (it == entries_.end() || it->second.type != 2 || it->second.offset != stm ||
            it->second.index != k)
            continue;
        size_t pos = static_cast<size_t>(first->i) + static_cast<size_t>(off);
        if (pos >= data->size()) continue;
        Lexer ol(*data, pos);
        Parser p(ol, static_cast<uint32_t>(num));
        Object obj;
        try {
            obj = p.ParseObject();
        } catch (const Error& err) {
            if (err.code == kErrLimit) throw;
            // One damaged member is skipped and the others still load; only limit errors end the
            // whole stream.
            continue;
        }
        Slot& slot = slots_[static_cast<uint32_t>(num)];
        // A slot filled earlier, for instance by Replace, keeps its value.
        if (slot.loaded) continue;
        slot.obj = std::move(obj);
        slot.loaded = true;
    }
}

// The result is decrypted but still encoded by the stream's filters.
std::string Document::StreamRaw(const Object& stream, uint32_t num) {
    if (stream.kind != Kind::Stream) Fail(kErrType, "not a stream");
    const StreamBody& b = stream.node->body;
    // Owned bytes are held decrypted, so they must not go through crypt_ again.
    if (b.isOwned) return b.owned;
    std::string raw = crypt_.ReadStream(b.Raw(), num, Generation(num), *stream.node->dict);
    if (b.source) {
        b.source->Check();
        b.source->LetGo(b.Raw()); // its bytes are in raw now
    }
    return raw;
}

namespace {

// The bound of a stream's decoded data: limit, and 2048 times its raw size (at least 1 MiB).
size_t DecodedCap(const std::string& raw, size_t limit) {
    // 100 raw bytes may decode to 1 MiB and 1 MiB to 2 GiB, unless limit is lower.
    return std::min(limit, std::max<size_t>(raw.size() * 2048, 1 << 20));
}

} // namespace

// The decoders get a dictionary and no document, so they could not follow a reference themselves.
Node Document::FilterDict(const Object& stream) {
    // Filters and parameters may be indirect.
    Node dict = *stream.node->dict;
    for (auto& [k, v] : dict.entries)
        if ((k == "Filter" || k == "DecodeParms") && v.kind == Kind::Ref) v = Resolve(v);
    for (const char* key : {"Filter", "DecodeParms"})
        if (Object* v = dict.Find(key); v && v->kind == Kind::Array)
            for (auto& item : v->Items())
                if (item.kind == Kind::Ref) item = Resolve(item);
    return dict;
}

std::string Document::StreamData(const Object& stream, uint32_t num, size_t limit) {
    std::string raw = StreamRaw(stream, num);
    // Computed before raw is moved away, because it depends on the raw size.
    size_t cap = DecodedCap(raw, limit);
    return DecodeStream(std::move(raw), FilterDict(stream), cap);
}

size_t Document::StreamDataLength(const Object& stream, uint32_t num, size_t limit) {
    std::string raw = StreamRaw(stream, num);
    // The same cap as in StreamData, so both refuse the same streams as too large.
    return DecodedLength(raw, FilterDict(stream), DecodedCap(raw, limit));
}

uint32_t Document::Add(Object o) {
    if (next_ > kMaxObjects) Fail(kErrLimit, "too many objects");
    uint32_t num = next_++;
    // Records num as the owner of the value's nodes; Touch on a nested node finds the object to
    // mark through it.
    if (o.node) Adopt(o.node, num);
    Slot& slot = slots_[num];
    slot.obj = std::move(o);
    slot.loaded = true;
    changed_.insert(num);
    dirty_ = true;
    return num;
}

void Document::Replace(uint32_t num, Object o) {
    if (num == 0 || num > kMaxObjects) Fail(kErrParameter, "bad object number");
    if (o.node) Adopt(o.node, num);
    Slot& slot = slots_[num];
    slot.obj = std::move(o);
    slot.loaded = true;
    // Replacing a freed object brings it back; left in freed_, it would still read as null.
    freed_.erase(num);
    changed_.insert(num);
    // The number may lie beyond those in use, so next_ has to move past it.
    NoteNumber(num);
    dirty_ = true;
}

// The entry stays in entries_, hidden by freed_, until Rebased drops it. An unknown or already
// freed number changes nothing, not even dirty_.
void Document::Free(uint32_t num) {
    if (!Exists(num)) return;
    freed_.insert(num);
    changed_.insert(num);
    slots_.erase(num);
    dirty_ = true;
}

bool Document::IsFreed(uint32_t num) const {
    return freed_.count(num) > 0;
}

void Document::Touch(uint32_t num) {
    // The trailer's mark is not an object number and must not get into changed_. Owner 0 names no
    // object, so it sets only dirty_.
    if (num == kTrailerOwner) {
        trailerDirty_ = true;
    } else if (num != 0) {
        changed_.insert(num);
    }
    dirty_ = true;
}

void Document::Touch(const Node& node) {
    // A node shared by several objects marks each of them. One without owners can only mark the
    // document as a whole.
    for (uint32_t owner : node.owners)
        Touch(owner);
    if (node.owners.empty()) dirty_ = true;
}

// Freed numbers are listed too; IsFreed tells them apart.
std::vector<uint32_t> Document::Changed() const {
    std::vector<uint32_t> out(changed_.begin(), changed_.end());
    std::sort(out.begin(), out.end());
    return out;
}

bool Document::WrittenBodyAt(uint32_t num, StreamBody& body) {
    auto e = entries_.find(num);
    if (e == entries_.end() || e->second.type != 1) return false;
    try {
        // No resolver is given, so the parser cannot re-enter Get and add slots while Rebased is
        // walking them. body is assigned only on success.
        IndirectObject io = ParseIndirect(source_, static_cast<size_t>(e->second.offset), nullptr);
        if (io.num != num || io.obj.kind != Kind::Stream) return false;
        body = io.obj.node->body;
        return true;
    } catch (const Error&) {
        return false;
    }
}

void Document::Rebase(std::string_view added,
                      const std::vector<std::pair<uint32_t, size_t>>& written, int64_t xrefOffset,
                      bool xrefStream, int64_t end, bool full) {
    // Appending in place works only while the document still reads from its own string. Otherwise
    // a new string is built: the old source and the update, or the added bytes alone for a full
    // save.
    if (!full && source_ && owned_ && ownedSource_ == source_) {
        owned_->append(added); // stream bodies find their bytes through the same string
    } else {
        auto bytes = std::make_shared<std::string>();
        if (!full && source_) {
            bytes->reserve(source_->size() + added.size());
            bytes->append(source_->View());
        }
        bytes->append(added);
        owned_ = std::move(bytes);
        ownedSource_ = SourceBytes::Of(std::shared_ptr<const std::string>(owned_));
    }
    Rebased(ownedSource_, written, xrefOffset, xrefStream, end, full);
}

void Document::Rebase(SourcePtr file, const std::vector<std::pair<uint32_t, size_t>>& written,
                      int64_t xrefOffset, bool xrefStream, int64_t end, bool full) {
    if (!file) Fail(kErrParameter, "no data");
    // The document now reads from the file, so its own string is let go and a later Rebase will
    // not append to it.
    owned_.reset();
    ownedSource_.reset();
    Rebased(std::move(file), written, xrefOffset, xrefStream, end, full);
}

void Document::Rebased(SourcePtr source, const std::vector<std::pair<uint32_t, size_t>>& written,
                       int64_t xrefOffset, bool xrefStream, int64_t end, bool full) {
    // An update appended to the very file the document read: the old mapping still holds.
    if (!full && source_ && source_ != source && source_->SameFile(*source)) source_->Appended();
    source_ = std::move(source);
    std::unordered_map<uint32_t, Entry> fresh;
    // An update keeps the old entries apart from the freed ones. After a full save only the
    // written objects exist, and the earlier revisions are forgotten.
    if (!full) {
        fresh = entries_;
        for (uint32_t num : freed_)
            fresh.erase(num);
    } else {
        revisions_.clear();
    }
    for (auto& [num, off] : written) {
        Entry e;
        e.type = 1;
        // Generation reads entries_, which still has to be the old table here; it is replaced only
        // after this loop.
        e.gen = Generation(num);
        e.offset = off;
        fresh[num] = e;
    }
    entries_ = std::move(fresh);
    freed_.clear();
    changed_.clear();
    trailerDirty_ = false;
    dirty_ = false;
    lastXref_ = xrefOffset;
    lastIsStream_ = xrefStream;
    // The newest revision's end goes first.
    revisions_.insert(revisions_.begin(), end);
    maxEntries_ = std::max(maxEntries_, source_->size());
    if (full) {
        // Streams read before read their data where the new file holds it, as written there;
        // one the new file does not hold keeps its bytes (decrypted when they were under keys
        // the document no longer reads with).
        for (auto& [num, slot] : slots_) {
            if (!slot.loaded || slot.obj.kind != Kind::Stream) continue;
            StreamBody& b = slot.obj.node->body;
            if (b.isOwned || WrittenBodyAt(num, b)) continue;
            // Without a change of keys the body goes on reading through the source it holds, which
            // keeps the old bytes alive.
            if (!crypt_.Recodes()) continue;
            b.owned = crypt_.ReadStream(b.Raw(), num, Generation(num), *slot.obj.node->dict);
            b.isOwned = true;
            b.source.reset();
        }
        // Must come last: the loop above still decrypts old bytes with the old keys.
        if (crypt_.Recodes()) crypt_.WriterBecomesReader();
    }
}

// Copies the data of each loaded stream out of the source, decrypted, so that those bodies need
// neither file nor keys afterwards. Objects not loaded yet are not touched.
void Document::OwnStreams() {
    for (auto& [num, slot] : slots_) {
        if (!slot.loaded || slot.obj.kind != Kind::Stream) continue;
        StreamBody& b = slot.obj.node->body;
        if (b.isOwned) continue;
        b.owned = crypt_.ReadStream(b.Raw(), num, Generation(num), *slot.obj.node->dict);
        b.isOwned = true;
        b.source.reset();
    }
}

void Document::DropLoaded() {
    for (auto it = slots_.begin(); it != slots_.end();)
        it = changed_.count(it->first) || it->second.loading ? std::next(it) : slots_.erase(it);
    // Without this, LoadObjStm would return at once for a stream read before, and its dropped
    // members would come back as null.
    objStmsRead_.clear();
}

void Document::DropLoaded(uint32_t num) {
    // An object of an object stream is read again only with its whole stream.
    auto e = entries_.find(num);
    // An object without an entry has no place in the file to be read from again, so it stays as
    // well.
    if (e == entries_.end() || e->second.type != 1 || changed_.count(num)) return;
    if (auto it = slots_.find(num); it != slots_.end() && !it->second.loading) slots_.erase(it);
}

} // namespace tarv::pdf
