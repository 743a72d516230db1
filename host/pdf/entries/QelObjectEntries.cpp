// The object entries of the "Qel" table: types, values, dictionaries, arrays, strings, streams.
#include "QelHandles.h"

#include "pdf/model/Filters.h"
#include "fs/FileSystem.h"
#include "text/HostTexts.h"

#include <cstring>

namespace tarv::host::pdf {
namespace {

using tarv::pdf::Node;

// It does not return, so an entry such as GetInt can end with it and needs no return value after
// it.
[[noreturn]] void TypeError() {
    RaiseCode(kTarvQelErrType);
}

// The numbers are what GetType hands to the plug-in, so they must not follow a reordering of Kind.
// The switch has no default, which lets a compiler warn here when Kind gains a member; the return
// after it serves values outside the enumeration.
int32_t TypeCode(Kind k) {
    switch (k) {
    case Kind::Null:
        return 0;
    case Kind::Int:
        return 1;
    case Kind::Real:
        return 2;
    case Kind::Bool:
        return 3;
    case Kind::Name:
        return 4;
    case Kind::String:
        return 5;
    case Kind::Dict:
        return 6;
    case Kind::Array:
        return 7;
    case Kind::Stream:
        return 8;
    // A bare reference shares 0 with null. Decode resolves references, so GetType reports the type
    // of the object behind an indirect handle.
    case Kind::Ref:
        return 0;
    }
    return 0;
}

// Values made without a document carry a null doc. Entries that must encode or store children go
// through here, so such a value raises a parameter error instead of being dereferenced.
TarvQelDocRec& DocOf(const Value& v) {
    if (!v.doc) RaiseCode(kTarvQelErrParameter);
    return *v.doc;
}

// A dictionary's node (a stream's dictionary for a stream).
Node& DictOf(const Value& v) {
    if (v.obj.kind != Kind::Dict && v.obj.kind != Kind::Stream) TypeError();
    return v.obj.DictNode();
}

// The result refers into the node that v holds, so v must outlive it; the callers keep their Value
// in a local for this reason.
Node& ArrayOf(const Value& v) {
    if (v.obj.kind != Kind::Array) TypeError();
    return *v.obj.node;
}

// Puts a value into a container: the value's direct nodes come to belong to what holds it.
void Adopt(Node& container, const Object& value) {
    // Numbers, booleans, names and null have no node, hence nothing that could belong to an
    // object.
    if (!value.node) return;
    Guard([&] {
        // A container that belongs to no object yet still gets one pass, with 0 as the owner; the
        // loop below would run zero times for it. A container owned by objects 5 and 9 passes both
        // on, so a later change inside the value marks both as changed.
        if (container.owners.empty()) tarv::pdf::Adopt(value.node, 0, &container);
        for (uint32_t owner : container.owners)
            tarv::pdf::Adopt(value.node, owner, &container);
    });
}

// Identical words are equal without decoding. Two indirect handles compare by document and number,
// not by content: objects 5 and 6 that both hold 3 are unequal, while object 5 against a direct 3
// goes on to the value comparison and is equal.
TarvBool32 IsEqual(TarvQelObj a, TarvQelObj b) {
    if (a.a == b.a && a.b == b.b) return 1;
    Value x = Decode(a), y = Decode(b);
    if (x.indirect && y.indirect) return x.doc == y.doc && x.num == y.num;
    const Object &p = x.obj, &q = y.obj;
    // Arrays, dictionaries and streams are equal only when they share a node, so two separate
    // dictionaries with the same entries differ. Strings are the exception and compare by bytes;
    // whether they are written as hex does not count.
    if (p.node || q.node) {
        if (p.node == q.node) return 1;
        return p.kind == Kind::String && q.kind == Kind::String && p.node->bytes == q.node->bytes;
    }
    // Integers and reals compare across kinds by value, so 1 equals 1.0.
    if (p.kind != q.kind) return p.IsNumber() && q.IsNumber() && p.Number() == q.Number();
    switch (p.kind) {
    case Kind::Null:
        return 1;
    case Kind::Bool:
        return p.b == q.b;
    case Kind::Int:
        return p.i == q.i;
    case Kind::Real:
        return p.r == q.r;
    case Kind::Name:
        return p.name == q.name;
    default:
        return 0;
    }
}

int32_t GetType(TarvQelObj o) {
    return TypeCode(Decode(o).obj.kind);
}
TarvBool32 IsIndirect(TarvQelObj o) {
    return Decode(o).indirect ? 1 : 0;
}

// Calls proc for each element and stops with 0 as soon as it returns 0. A complete walk returns 1,
// also for an empty container. Array elements come as the first argument with a null second one;
// dictionaries give the key as a name, then the value.
TarvBool32 Enum(TarvQelObj o, TarvCallback proc, void* data) {
    Value v = Decode(o);
    auto fn = TarvCallbackProc<TarvQelEnumProc>(proc);
    if (!fn) RaiseCode(kTarvQelErrParameter);
    TarvQelDocRec& doc = DocOf(v);
    if (v.obj.kind == Kind::Array) {
        std::vector<Object> items = v.obj.node->items; // a snapshot: the callback may change it
        for (auto& item : items)
            if (!fn(Encode(&doc, item), Encode(&doc, Object::Null()), data)) return 0;
        return 1;
    }
    if (v.obj.kind != Kind::Dict && v.obj.kind != Kind::Stream) TypeError();
    // Copied like the array's items, so that entries put or removed by the callback do not disturb
    // the loop. The copy is shallow: nested nodes are still the document's own.
    auto entries = v.obj.DictNode().entries;
    for (auto& [k, val] : entries)
        if (!fn(Encode(&doc, Object::Name(k)), Encode(&doc, val), data)) return 0;
    return 1;
}

TarvQelDoc GetDoc(TarvQelObj o) {
    Value v = Decode(o);
    // The document handle is the record's address; a value without a document gives null.
    return v.doc ? static_cast<TarvQelDoc>(v.doc) : nullptr;
}

// Both words are zero, so null names no document and needs no open one.
TarvQelObj NewNull() {
    return TarvQelObj{0, 0};
}

// The common end of the New entries. With indirect set, the value becomes an object of the
// document under a new number and counts as changed; otherwise it is only encoded, and belongs to
// nothing until DictPut or the array entries store it.
TarvQelObj Make(TarvQelDoc d, int16_t indirect, Object value) {
    TarvQelDocRec& doc = DocRec(d);
    if (indirect) {
        uint32_t num = Guard([&] { return doc.doc->Add(std::move(value)); });
        return EncodeIndirect(doc, num);
    }
    return Encode(&doc, value);
}

TarvQelObj NewInteger(TarvQelDoc d, int16_t indirect, int32_t v) {
    return Make(d, indirect, Object::Int(v));
}
TarvQelObj NewFixed(TarvQelDoc d, int16_t indirect, int32_t v) {
    // The argument is 16.16 fixed point: 98304 / 65536.0 gives 1.5.
    return Make(d, indirect, Object::Real(v / 65536.0));
}
TarvQelObj NewBoolean(TarvQelDoc d, int16_t indirect, int16_t v) {
    return Make(d, indirect, Object::Bool(v != 0));
}
TarvQelObj NewName(TarvQelDoc d, int16_t indirect, TarvAtom name) {
    return Make(d, indirect, Object::Name(AtomText(name)));
}
TarvQelObj NewString(TarvQelDoc d, int16_t indirect, const void* bytes, int32_t length) {
    // A null pointer is accepted only with length 0, which makes an empty string. The length
    // decides the size, so zero bytes inside the data are kept.
    if (length < 0 || (length > 0 && !bytes)) RaiseCode(kTarvQelErrParameter);
    return Make(d, indirect,
                Object::String(std::string(bytes ? static_cast<const char*>(bytes) : "",
                                           static_cast<size_t>(length))));
}
TarvQelObj NewArray(TarvQelDoc d, int16_t indirect, int32_t capacity) {
    Object a = Object::Array();
    // The capacity is only a hint. It is capped at 1024 elements so that a huge number reserves
    // little memory, and a zero or negative one is ignored; the array grows past it as needed.
    if (capacity > 0) a.node->items.reserve(std::min(capacity, 1024));
    return Make(d, indirect, a);
}
TarvQelObj NewDict(TarvQelDoc d, int16_t indirect, int32_t capacity) {
    Object o = Object::Dict();
    if (capacity > 0) o.node->entries.reserve(std::min(capacity, 1024));
    return Make(d, indirect, o);
}

// The stream's data comes from the host stream: start bytes skipped, then length bytes (all
// the rest for a negative length).  With decoded set, the attributes' filters are applied.
TarvQelObj NewStream(TarvQelDoc d, int16_t, TarvStream stm, int32_t start, int16_t decoded,
                     TarvQelObj attributes, TarvQelObj parameters, int32_t length) {
    TarvQelDocRec& doc = DocRec(d);
    TarvStreamRec& in = fs::StreamRec(stm);
    std::string data;
    char buf[65536];
    // A negative start counts as 0.
    uint64_t skip = start > 0 ? static_cast<uint64_t>(start) : 0;
    uint64_t want = length >= 0 ? static_cast<uint64_t>(length) : UINT64_MAX;
    while (data.size() < want) {
        uint64_t rest = want - data.size();
        // For the whole rest, want is UINT64_MAX and adding skip could wrap around, hence the test
        // first. With start 10 and length 100 the first request is for 110 bytes, so the host
        // stream is not asked for more than the call needs.
        uint64_t wanted = rest > UINT64_MAX - skip ? UINT64_MAX : rest + skip;
        size_t ask = static_cast<size_t>(std::min<uint64_t>(sizeof buf, wanted));
        size_t n = in.Read(buf, ask);
        if (n == 0) break;
        // The skipped part may span several reads. With start 100000, a full first read of 65536
        // bytes is dropped whole, and 34464 more are dropped from the next.
        size_t drop = static_cast<size_t>(std::min<uint64_t>(skip, n));
        skip -= drop;
        data.append(buf + drop, n - drop);
        // Checked after each block, so an endless host stream is stopped at most one buffer beyond
        // the limit.
        if (data.size() > tarv::pdf::kMaxDecoded) RaiseCode(kTarvQelErrLimit);
    }
    if (data.size() > want) data.resize(static_cast<size_t>(want));
    Value attrs = Decode(attributes);
    tarv::pdf::NodePtr dict;
    if (attrs.obj.kind == Kind::Dict) {
        // The node itself becomes the stream's dictionary, without a copy, so it must come from
        // the same document. What is put into it below also shows through the caller's attributes
        // handle.
        if (attrs.doc != &doc) RaiseCode(kTarvQelErrParameter);
        dict = attrs.obj.node;
    } else if (attrs.obj.kind != Kind::Null) {
        TypeError();
    } else {
        dict = std::make_shared<Node>(Kind::Dict);
    }
    Value parms = Decode(parameters);
    if (parms.obj.kind == Kind::Dict) {
        if (parms.doc != &doc) RaiseCode(kTarvQelErrParameter);
        dict->Put("DecodeParms", parms.obj);
    }
    // Without decoded, the bytes are stored as given and must already be encoded as the attributes
    // say. A missing or null Filter needs no encoding in either case.
    if (decoded) {
        const Object* f = dict->Find("Filter");
        if (f && f->kind != Kind::Null) {
            // One Flate filter, named alone or as an array of one name.
            const Object* one = f;
            if (f->kind == Kind::Array && f->node->items.size() == 1) one = &f->node->items[0];
            bool flate =
                one->kind == Kind::Name && (one->name == "FlateDecode" || one->name == "Fl");
            // Encoding is done only for plain Flate. Any DecodeParms entry, including the one just
            // put from parameters, raises, because FlateEncode is given the data alone and could
            // not honour it.
            if (!flate || dict->Find("DecodeParms")) RaiseCode(kTarvQelErrFilter);
            data = Guard([&] { return tarv::pdf::FlateEncode(data); });
        }
    }
    // Set after the encoding, because Length must count the bytes as stored.
    dict->Put("Length", Object::Int(static_cast<int64_t>(data.size())));
    Object s = Object::Stream(dict, std::move(data));
    // A stream becomes an object of its own whatever the indirect argument was; that parameter is
    // left unnamed.
    uint32_t num = Guard([&] { return doc.doc->Add(std::move(s)); });
    return EncodeIndirect(doc, num);
}

// An indirect object is freed in its document. A direct value with a node only loses its handle
// slot, and the node lives on while a container shares it. Numbers, names and other plain values
// have nothing to release.
void Destroy(TarvQelObj o) {
    Value v = Decode(o);
    if (v.indirect) {
        Guard([&] { v.doc->doc->Free(v.num); });
    } else if (v.obj.node) {
        v.doc->handles[v.obj.node->handle] = nullptr;
    }
}

// A real is clamped before the cast, because converting a double outside the range is undefined,
// and the cast drops the fraction: 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
int32_t GetInt(TarvQelObj o) {
    Value v = Decode(o);
    if (v.obj.kind == Kind::Int)
        return static_cast<int32_t>(std::clamp<int64_t>(v.obj.i, INT32_MIN, INT32_MAX));
    if (v.obj.kind == Kind::Real)
        return static_cast<int32_t>(std::clamp(v.obj.r, -2147483648.0, 2147483647.0));
    TypeError();
}

// Integers are accepted as well as reals; the integer 2 gives 131072.
int32_t GetFixed(TarvQelObj o) {
    Value v = Decode(o);
    if (!v.obj.IsNumber()) TypeError();
    return ToFixed(v.obj);
}

TarvBool32 GetBool(TarvQelObj o) {
    Value v = Decode(o);
    if (v.obj.kind != Kind::Bool) TypeError();
    return v.obj.b ? 1 : 0;
}

TarvAtom GetName(TarvQelObj o) {
    Value v = Decode(o);
    if (v.obj.kind != Kind::Name) TypeError();
    return Host::Get().Atom(v.obj.name);
}

// The pointer leads into the node's own bytes, so it holds only while the node lives and its bytes
// stay unchanged. CopyString is for callers that need the text longer. The bytes may contain
// zeros, so length is the reliable measure of the end; it may be null if not wanted.
const char* GetStringRef(TarvQelObj o, int32_t* length) {
    Value v = Decode(o);
    if (v.obj.kind != Kind::String) TypeError();
    const std::string& s = v.obj.node->bytes;
    if (length) *length = static_cast<int32_t>(std::min<size_t>(s.size(), INT32_MAX));
    return s.data();
}

char* CopyString(TarvQelObj o, int32_t* length) {
    Value v = Decode(o);
    if (v.obj.kind != Kind::String) TypeError();
    const std::string& s = v.obj.node->bytes;
    // Raises for a string too long for the length, where GetStringRef reports a clamped length
    // instead.
    if (s.size() > INT32_MAX - 2) RaiseCode(kTarvQelErrLimit);
    char* p = text::HostCopy(s);
    if (!p) RaiseCode(kTarvQelErrLimit);
    if (length) *length = static_cast<int32_t>(s.size());
    return p;
}

// A missing key gives null rather than raising, which looks the same as an entry holding null;
// DictKnown tells the two apart.
TarvQelObj DictGet(TarvQelObj d, TarvAtom key) {
    Value v = Decode(d);
    Node& n = DictOf(v);
    const Object* val = n.Find(AtomText(key));
    return val ? Encode(v.doc, *val) : Encode(v.doc, Object::Null());
}

void DictPut(TarvQelObj d, TarvAtom key, TarvQelObj value) {
    Value v = Decode(d);
    Node& n = DictOf(v);
    Object stored = Stored(DocOf(v), value);
    // Comes before the move into the dictionary, which leaves stored empty, and before the change,
    // so that a failure to adopt leaves the entries as they were.
    Adopt(n, stored);
    n.Put(AtomText(key), std::move(stored));
    Touch(v);
}

void DictRemove(TarvQelObj d, TarvAtom key) {
    Value v = Decode(d);
    // Removing a key that is not there leaves the document unmarked.
    if (DictOf(v).Remove(AtomText(key))) Touch(v);
}

TarvBool32 DictKnown(TarvQelObj d, TarvAtom key) {
    Value v = Decode(d);
    return DictOf(v).Find(AtomText(key)) ? 1 : 0;
}

TarvQelObj ArrayGet(TarvQelObj a, int32_t index) {
    Value v = Decode(a);
    Node& n = ArrayOf(v);
    // Unlike a missing dictionary key, an index outside the array raises.
    if (index < 0 || static_cast<size_t>(index) >= n.items.size()) RaiseCode(kTarvQelErrRange);
    return Encode(v.doc, n.items[static_cast<size_t>(index)]);
}

// Stores value at index (up to the length): inserted before the element there, or in its place.
void ArraySet(TarvQelObj a, int32_t index, TarvQelObj value, bool insert) {
    Value v = Decode(a);
    Node& n = ArrayOf(v);
    // The length itself is allowed and appends, for ArrayPut as well as ArrayInsert: with three
    // elements, index 3 adds a fourth and index 4 raises.
    if (index < 0 || static_cast<size_t>(index) > n.items.size()) RaiseCode(kTarvQelErrRange);
    Object stored = Stored(DocOf(v), value);
    Adopt(n, stored);
    // Taken only now, directly before its use, so that no earlier step can invalidate the
    // iterator.
    auto at = n.items.begin() + index;
    if (insert || at == n.items.end())
        n.items.insert(at, std::move(stored));
    else
        *at = std::move(stored);
    Touch(v);
}

void ArrayInsert(TarvQelObj a, int32_t index, TarvQelObj value) {
    ArraySet(a, index, value, true);
}
void ArrayPut(TarvQelObj a, int32_t index, TarvQelObj value) {
    ArraySet(a, index, value, false);
}

// Later elements move down by one. The index must be below the length here, as there is no element
// at the end to remove.
void ArrayRemove(TarvQelObj a, int32_t index) {
    Value v = Decode(a);
    Node& n = ArrayOf(v);
    if (index < 0 || static_cast<size_t>(index) >= n.items.size()) RaiseCode(kTarvQelErrRange);
    n.items.erase(n.items.begin() + index);
    Touch(v);
}

int32_t ArrayLength(TarvQelObj a) {
    Value v = Decode(a);
    return static_cast<int32_t>(std::min<size_t>(ArrayOf(v).items.size(), INT32_MAX));
}

// Returns the whole Value rather than the node, because reading the data also needs the document
// and the object's number, which go into decryption.
Value StreamOf(TarvQelObj s) {
    Value v = Decode(s);
    if (v.obj.kind != Kind::Stream) TypeError();
    return v;
}

// Only kTarvQelStreamRaw is told apart; any other mode decodes. Raw data is already decrypted but
// still has its filters applied.
std::string Data(const Value& v, int32_t mode) {
    return Guard([&] {
        return mode == kTarvQelStreamRaw ? v.doc->doc->StreamRaw(v.obj, v.num)
                                         : v.doc->doc->StreamData(v.obj, v.num);
    });
}

// The length is that of the decoded data, not the Length entry.
int32_t StreamLength(TarvQelObj s) {
    Value v = StreamOf(s);
    // Counted as it is decoded: a small stream that decodes to a great deal costs no memory.
    size_t n = Guard([&] { return v.doc->doc->StreamDataLength(v.obj, v.num); });
    return static_cast<int32_t>(std::min<size_t>(n, INT32_MAX));
}

// The new object shares the stream's dictionary node, so a DictPut through the returned handle
// changes the stream's own dictionary.
TarvQelObj StreamDict(TarvQelObj s) {
    Value v = StreamOf(s);
    Object d;
    d.kind = Kind::Dict;
    d.node = v.obj.node->dict;
    return Encode(v.doc, d);
}

// A stream over data the host holds for it.
struct DataStream : TarvStreamRec {
    std::string data;
    size_t position = 0;
    size_t Read(void* buffer, size_t count) override {
        // position does not pass the end of data, so the subtraction cannot wrap. At the end the
        // count is 0, which readers such as NewStream take as the end.
        size_t n = std::min(count, data.size() - position);
        std::memcpy(buffer, data.data() + position, n);
        position += n;
        return n;
    }
};

// The data is read and decoded in full now, so later changes to the object do not reach the opened
// stream.
TarvStream OpenStream(TarvQelObj s, int32_t mode) {
    Value v = StreamOf(s);
    auto stm = std::make_unique<DataStream>();
    stm->data = Data(v, mode);
    return fs::AddStream(std::move(stm));
}

void SetHex(TarvQelObj o, int16_t hex) {
    Value v = Decode(o);
    if (v.obj.kind != Kind::String) TypeError();
    // Only the notation changes, not the bytes; the document is still marked so that a save writes
    // it.
    v.obj.node->hex = hex != 0;
    Touch(v);
}

TarvQelObj Copy(TarvQelObj o, TarvQelDoc d, int16_t indirect) {
    Value v = Decode(o);
    DocRec(d); // the target must be open
    // Into another document too (a keeper of objects copies them out of a closing document);
    // references inside stay as they are.
    Object copy = Guard([&] { return tarv::pdf::DeepCopy(v.obj); });
    // The copy belongs to no object yet; the Add below, or a later store into a container, gives
    // it its owners.
    if (copy.node) copy.node->owners.clear();
    if (copy.kind == Kind::Stream) {
        // The copy owns its data: the same bytes, as the file held them.
        std::string raw = Guard([&] { return v.doc->doc->StreamRaw(v.obj, v.num); });
        // Dropping the copied body also drops its tie to the source file. StreamRaw has decrypted
        // the bytes, so the copy needs neither the file nor the keys of the document it came from.
        copy.node->body = tarv::pdf::StreamBody{};
        copy.node->body.owned = std::move(raw);
        copy.node->body.isOwned = true;
        TarvQelDocRec& target = DocRec(d);
        // As in NewStream, a stream is added as an object even when indirect is 0.
        uint32_t num = Guard([&] { return target.doc->Add(std::move(copy)); });
        return EncodeIndirect(target, num);
    }
    return Make(d, indirect, std::move(copy));
}

// Binds each function to its constant in the table. Make, ArraySet, StreamOf and Data are helpers
// and have no entry of their own.
void Install(Host& h) {
    using namespace TarvQel;
    const char* t = "Qel";
    h.Define<&IsEqual>(t, kIsEqual);
    h.Define<&GetType>(t, kGetType);
    h.Define<&IsIndirect>(t, kIsIndirect);
    h.Define<&Enum>(t, kEnum);
    h.Define<&GetDoc>(t, kGetDoc);
    h.Define<&NewNull>(t, kNewNull);
    h.Define<&NewInteger>(t, kNewInteger);
    h.Define<&NewFixed>(t, kNewFixed);
    h.Define<&NewBoolean>(t, kNewBoolean);
    h.Define<&NewName>(t, kNewName);
    h.Define<&NewString>(t, kNewString);
    h.Define<&NewArray>(t, kNewArray);
    h.Define<&NewDict>(t, kNewDict);
    h.Define<&NewStream>(t, kNewStream);
    h.Define<&Destroy>(t, kDestroy);
    h.Define<&GetInt>(t, kGetInt);
    h.Define<&GetFixed>(t, kGetFixed);
    h.Define<&GetBool>(t, kGetBool);
    h.Define<&GetName>(t, kGetName);
    h.Define<&GetStringRef>(t, kGetStringRef);
    h.Define<&DictGet>(t, kDictGet);
    h.Define<&DictPut>(t, kDictPut);
    h.Define<&DictRemove>(t, kDictRemove);
    h.Define<&DictKnown>(t, kDictKnown);
    h.Define<&ArrayGet>(t, kArrayGet);
    h.Define<&ArrayInsert>(t, kArrayInsert);
    h.Define<&ArrayPut>(t, kArrayPut);
    h.Define<&ArrayLength>(t, kArrayLength);
    h.Define<&StreamLength>(t, kStreamLength);
    h.Define<&StreamDict>(t, kStreamDict);
    h.Define<&OpenStream>(t, kOpenStream);
    h.Define<&SetHex>(t, kSetHex);
    h.Define<&Copy>(t, kCopy);
    h.Define<&ArrayRemove>(t, kArrayRemove);
    h.Define<&CopyString>(t, kCopyString);
}

// Constructing this object during static initialisation is what hands Install to the host.
const HostModule module("Qel objects", &Install);

} // namespace
} // namespace tarv::host::pdf
