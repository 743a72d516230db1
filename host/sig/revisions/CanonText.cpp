/*
 * Compares pieces of documents as texts in which streams are marks at positions, and puts off
 * reading stream data until it can decide something. StreamPlaces::At gives streams that lie at
 * the same place under the same filters one shared StreamData, which computes each digest on first
 * demand and keeps it. Comparing two CanonText values checks words and mark positions first and
 * then asks StreamData::Same, which tries the raw bytes before it decodes. The shared StreamReads
 * counts the readings.
 */
#include "CanonText.h"

#include <openssl/evp.h>

#include <cstring>

namespace tarv::host::sig {
namespace {

using tarv::pdf::Document;
using tarv::pdf::Kind;
using tarv::pdf::Object;

// Bounds the recursion of Describe. Anything nested deeper is refused, and its stream then gets a
// StreamData that is not shared.
constexpr int kMaxFilterDepth = 32;

// Hashes both parts as one run of bytes, so first acts as a prefix; the result is 64 hex digits.
std::string Sha256Hex(std::string_view first, std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    EVP_DigestUpdate(ctx, first.data(), first.size());
    EVP_DigestUpdate(ctx, data.data(), data.size());
    EVP_DigestFinal_ex(ctx, md, &n);
    EVP_MD_CTX_free(ctx);
    return Hex(std::string_view(reinterpret_cast<const char*>(md), n));
}

// A value written so that different values give different texts.
bool Describe(const Object& o, std::string& out, int depth) {
    if (depth > kMaxFilterDepth) return false;
    // The length in front marks where the bytes end, so a name or string holding tag characters
    // cannot pass for other values: the name "ab" gives "/2:ab".
    auto counted = [&](char tag, std::string_view s) {
        out += tag;
        out += std::to_string(s.size());
        out += ':';
        out += s;
    };
    switch (o.kind) {
    case Kind::Null:
        out += 'n';
        return true;
    case Kind::Bool:
        out += o.b ? 't' : 'f';
        return true;
    case Kind::Int:
        out += 'i' + std::to_string(o.i) + ';';
        return true;
    case Kind::Real: {
        // The bit pattern is exact where printed decimals might round two values to one text. The
        // integer 1 and the real 1.0 differ by their tags.
        uint64_t bits = 0;
        std::memcpy(&bits, &o.r, sizeof bits);
        out += 'r' + std::to_string(bits) + ';';
        return true;
    }
    case Kind::Name:
        counted('/', o.name);
        return true;
    case Kind::String:
        counted('(', o.Str());
        return true;
    case Kind::Ref:
        out += 'R' + std::to_string(o.num) + ',' + std::to_string(o.gen) + ';';
        return true;
    case Kind::Array:
        out += '[';
        for (const Object& item : o.Items())
            if (!Describe(item, out, depth + 1)) return false;
        out += ']';
        return true;
    case Kind::Dict:
        out += '<';
        // The entries are written in stored order, so equal dictionaries with their keys in
        // another order give different texts. For the filters this only costs a shortcut, as the
        // decoded data is still compared.
        for (auto& [k, v] : o.node->entries) {
            counted('k', k);
            if (!Describe(v, out, depth + 1)) return false;
        }
        out += '>';
        return true;
    case Kind::Stream: // decoding takes no parameters from a stream
        out += 's';
        return true;
    }
    return false;
}

// The stream's /Filter and /DecodeParms as decoding reads them, resolved the way
// Document::StreamData resolves them (it resolves the indirect items of such an array where
// they stand); false when they cannot be read.
bool FiltersOf(Document& doc, const Object& stream, std::string& out) {
    try {
        // A copy of the node, so that replacing the references below leaves the stream's own
        // dictionary unchanged; arrays inside it are still shared with the document.
        tarv::pdf::Node dict = *stream.node->dict;
        for (auto& [k, v] : dict.entries)
            if ((k == "Filter" || k == "DecodeParms") && v.kind == Kind::Ref) v = doc.Resolve(v);
        for (const char* key : {"Filter", "DecodeParms"})
            if (Object* v = dict.Find(key); v && v->kind == Kind::Array)
                for (auto& item : v->Items())
                    if (item.kind == Kind::Ref) item = doc.Resolve(item);
        for (const char* key : {"Filter", "DecodeParms"}) {
            // A missing key is written as null, so both places are filled and cannot be mistaken
            // for each other: no filter at all gives "nn", and /FlateDecode alone gives
            // "/11:FlateDecoden".
            const Object* v = dict.Find(key);
            if (!Describe(v ? *v : Object::Null(), out, 0)) return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

std::string Hex(std::string_view bytes) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(2 * bytes.size());
    // Unsigned, so that the shift gives an index from 0 to 15: the byte 0xAF gives "af".
    for (unsigned char c : bytes) {
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
    return out;
}

std::string StringWords(std::string_view bytes) {
    constexpr size_t kLong = 32; // the bytes of a SHA-256 digest
    // 32 bytes give 64 hex digits, and 33 or more give "#" and a digest, so the text never exceeds
    // 65 characters. "#" is no hex digit, so the two forms cannot be confused.
    return bytes.size() > kLong ? "#" + Sha256Hex({}, bytes) : Hex(bytes);
}

StreamData::StreamData(std::shared_ptr<Document> doc, Object stream, uint32_t num,
                       std::string filters, bool placed, std::shared_ptr<StreamReads> reads)
    : doc_(std::move(doc)), stream_(std::move(stream)), num_(num), filters_(std::move(filters)),
      placed_(placed), reads_(std::move(reads)) {}

// An empty result means the raw bytes could not be read. The failure is remembered, so the reading
// is tried and counted only once.
const std::string& StreamData::RawDigest() {
    if (raw_.empty() && !rawFailed_) {
        ++reads_->raw;
        try {
            raw_ = Sha256Hex({}, doc_->StreamRaw(stream_, num_));
        } catch (...) {
            rawFailed_ = true;
        }
    }
    return raw_;
}

// The digest of the decoded data; of "raw:" and the raw bytes when the data does not decode.
const std::string& StreamData::Digest() {
    if (digest_.empty()) {
        ++reads_->decoded;
        try {
            digest_ = Sha256Hex({}, doc_->StreamData(stream_, num_));
        } catch (...) {
            // The prefix sets data that does not decode apart from a stream whose decoded data
            // happens to be the same bytes.
            digest_ = Sha256Hex("raw:", stream_.node->body.Raw());
        }
    }
    return digest_;
}

// Equal raw digests settle the matter, but unequal ones do not, since the same data can be packed
// in different ways; only then are both decoded. An empty raw digest is a failed reading and must
// not count as equal to another.
bool StreamData::Same(StreamData& a, StreamData& b) {
    if (&a == &b) return true;
    // The same raw bytes through the same filters decode alike.
    if (a.placed_ && b.placed_ && a.filters_ == b.filters_ && !a.RawDigest().empty() &&
        a.RawDigest() == b.RawDigest())
        return true;
    return a.Digest() == b.Digest();
}

StreamDataPtr StreamPlaces::At(const std::shared_ptr<Document>& doc, const Object& stream,
                               uint32_t num) {
    std::string filters;
    const tarv::pdf::StreamBody& body = stream.node->body;
    // Bytes owned by the object have no place in the file, and under encryption the same bytes can
    // decode differently for another object number; such streams are not shared. FiltersOf comes
    // first because it fills filters.
    bool placed = FiltersOf(*doc, stream, filters) && !body.isOwned && !doc->Crypt().HasHandler();
    if (!placed) return std::make_shared<StreamData>(doc, stream, num, "", false, reads_);
    // The key holds offset, length and filters but no document, so one StreamPlaces suits only
    // documents read from the same file bytes.
    StreamDataPtr& slot = places_[{body.offset, body.length, filters}];
    if (!slot)
        slot = std::make_shared<StreamData>(doc, stream, num, std::move(filters), true, reads_);
    return slot;
}

CanonText& CanonText::operator+=(const CanonText& o) {
    // Taken before the words are appended, because the marks of o count from its own start: after
    // 10 words' characters here, its mark at 3 becomes 13.
    const size_t at = words.size();
    words += o.words;
    for (auto& [pos, data] : o.marks)
        marks.emplace_back(at + pos, data);
    return *this;
}

bool operator==(const CanonText& a, const CanonText& b) {
    // The cheap tests come first, so no stream is read when the texts already differ. Marks are
    // compared in order and must stand at the same positions.
    if (a.words != b.words || a.marks.size() != b.marks.size()) return false;
    for (size_t i = 0; i < a.marks.size(); ++i) {
        auto& [p, x] = a.marks[i];
        auto& [q, y] = b.marks[i];
        if (p != q || !StreamData::Same(*x, *y)) return false;
    }
    return true;
}

} // namespace tarv::host::sig
