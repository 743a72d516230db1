/*
 * Builds, checks and searches a compact byte index over a string table, so that a string is found
 * without parsing the table. The writer collects entries and Form lays them out as bytes; Load
 * takes such bytes only after checking sizes, digests and offsets, and the lookups then read them
 * without further checks. Writer and reader share StringDigest and Probe, so names are sought just
 * as they were placed. A loaded index copies neither table nor form but points into both, which
 * keep must own.
 */
#include "StringIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tarv::host::os {
namespace {

static_assert(std::endian::native == std::endian::little, "the index form is little-endian");

constexpr char kMagic[8] = {'T', 'V', 'S', 'T', 'R', 'I', 'D', 'X'};
constexpr uint32_t kVersion = 1;
// Magic 8, four u32 fields 16 and two u64 fields 16 make 40.
constexpr size_t kHeader = 40;
// Two u32 and two 16-bit fields, without padding.
constexpr size_t kRecord = 12;
// Cannot be mistaken for an entry: with at most 32768 entries the highest index is 32767.
constexpr uint16_t kNone = 0xffff;
constexpr size_t kMaxEntries = 32768; // one per number

constexpr uint64_t kMul = 0x9e3779b97f4a7c15ull;

// Copies the bytes, because fields in the form need not be aligned for T.
template <typename T> T Read(const char* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <typename T> void Put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

uint64_t Step(uint64_t h, uint64_t word) {
    return std::rotl((h ^ word) * kMul, 29);
}

struct Record {
    uint32_t nameAt, textEnd;
    uint16_t nameSize;
    int16_t number;
};

// The offsets here must match the order in which StringIndexWriter::Add puts the fields.
Record RecordAt(const char* records, size_t i) {
    const char* at = records + i * kRecord;
    return {Read<uint32_t>(at), Read<uint32_t>(at + 4), Read<uint16_t>(at + 8),
            Read<int16_t>(at + 10)};
}

// The slot of name among slots (a power of two): the first free one or the one of the entry
// that has the name; slots when every slot holds another name.
template <typename SlotAt, typename NameOf>
size_t Probe(std::string_view name, size_t slots, SlotAt slotAt, NameOf nameOf) {
    // Works as a remainder only because slots is a power of two: with 8 slots the mask is 7, and a
    // digest of 13 starts at slot 5. After slot 7 the probe goes on at slot 0.
    const size_t mask = slots - 1;
    size_t at = StringDigest(name) & mask;
    for (size_t tried = 0; tried < slots; ++tried, at = (at + 1) & mask)
        if (slotAt(at) == kNone || nameOf(slotAt(at)) == name) return at;
    return slots;
}

} // namespace

// Both the build's index files and the host must compute the same value; a change to any constant
// or step here makes Load refuse index files written before it.
uint64_t StringDigest(std::string_view bytes) {
    const char* p = bytes.data();
    const size_t n = bytes.size();
    // The length goes in first because the tail is padded with zeros: "a" and "a" followed by a
    // zero byte give the same last word, but differ in length.
    uint64_t h = 0x5453545249445831ull ^ (n * kMul);
    size_t i = 0;
    // Takes four words a round with the same result as the loop after it. 45 bytes are one round
    // of 32, one word of 8 and a padded tail of 5.
    for (; i + 32 <= n; i += 32) {
        h = Step(h, Read<uint64_t>(p + i));
        h = Step(h, Read<uint64_t>(p + i + 8));
        h = Step(h, Read<uint64_t>(p + i + 16));
        h = Step(h, Read<uint64_t>(p + i + 24));
    }
    for (; i + 8 <= n; i += 8)
        h = Step(h, Read<uint64_t>(p + i));
    if (i < n) {
        uint64_t last = 0;
        std::memcpy(&last, p + i, n - i);
        h = Step(h, last);
    }
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ull;
    return h ^ h >> 32;
}

// At most half full, so that a probe ends soon; no table has more entries than numbers.
StringIndexWriter::StringIndexWriter(size_t lines)
    : byName_(std::bit_ceil(2 * std::min(lines, kMaxEntries)), kNone) {}

bool StringIndexWriter::HasNumber(int16_t number) const {
    const auto n = static_cast<size_t>(number);
    return number >= 0 && n < byNumber_.size() && byNumber_[n] != kNone;
}

// The number must not be negative and must be unused, which the caller finds out with HasNumber;
// here only the name is tested. The table must be the same on each call, since earlier names are
// compared through their offsets in it.
bool StringIndexWriter::Add(std::string_view table, int16_t number, size_t nameAt,
                            size_t nameSize, size_t textEnd) {
    const std::string_view name = table.substr(nameAt, nameSize);
    const size_t at = Probe(
        name, byName_.size(), [&](size_t s) { return byName_[s]; },
        [&](uint16_t e) {
            const Record r = RecordAt(records_.data(), e);
            return table.substr(r.nameAt, r.nameSize);
        });
    if (at == byName_.size() || byName_[at] != kNone) return false;
    // The index of the record appended below, so the first entry is 0.
    byName_[at] = static_cast<uint16_t>(entries_);
    const auto n = static_cast<size_t>(number);
    // The number table reaches only to the highest number used: 300 as the first number makes 301
    // slots, 300 of them empty.
    if (n >= byNumber_.size()) byNumber_.resize(n + 1, kNone);
    byNumber_[n] = static_cast<uint16_t>(entries_);
    Put(records_, static_cast<uint32_t>(nameAt));
    Put(records_, static_cast<uint32_t>(textEnd));
    Put(records_, static_cast<uint16_t>(nameSize));
    Put(records_, number);
    ++entries_;
    return true;
}

std::string StringIndexWriter::Form(std::string_view table) const {
    std::string out(kMagic, sizeof kMagic);
    Put(out, kVersion);
    Put(out, static_cast<uint32_t>(entries_));
    Put(out, static_cast<uint32_t>(byNumber_.size()));
    Put(out, static_cast<uint32_t>(byName_.size()));
    Put(out, static_cast<uint64_t>(table.size()));
    Put(out, StringDigest(table));
    out += records_;
    for (uint16_t e : byNumber_)
        Put(out, e);
    for (uint16_t e : byName_)
        Put(out, e);
    // The digest is computed before it is appended, so it covers all the bytes ahead of it and
    // must stay last.
    Put(out, StringDigest(out));
    return out;
}

std::optional<StringIndex> StringIndex::Load(std::shared_ptr<const void> keep,
                                             std::string_view table, std::string_view form) {
    if (form.size() < kHeader + 8 || std::memcmp(form.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    const char* f = form.data();
    // Held in 64 bits so that the size sum below cannot overflow. 2 entries, 6 numbers and 4 slots
    // need 40 + 24 + 20 + 8 = 92 bytes, and any other size is refused.
    const uint64_t entries = Read<uint32_t>(f + 12), numbers = Read<uint32_t>(f + 16),
                   slots = Read<uint32_t>(f + 20);
    // Sizes first, so that every count below bounds what it reads.
    if (Read<uint32_t>(f + 8) != kVersion || entries > kMaxEntries ||
        numbers > kMaxEntries || !std::has_single_bit(slots) || slots <= entries ||
        form.size() != kHeader + entries * kRecord + 2 * (numbers + slots) + 8 ||
        Read<uint64_t>(f + 24) != table.size())
        return std::nullopt;
    const size_t body = form.size() - 8;
    // The first digest shows that the form is intact, the second that it was made for this content
    // and not merely for a table of equal size.
    if (Read<uint64_t>(f + body) != StringDigest(form.substr(0, body)) ||
        Read<uint64_t>(f + 32) != StringDigest(table))
        return std::nullopt;

    StringIndex index;
    index.records_ = f + kHeader;
    index.byNumber_ = index.records_ + entries * kRecord;
    index.byName_ = index.byNumber_ + 2 * numbers;
    // Every offset and every entry is checked once here; lookups then follow them freely.
    // Each record lies within the table and is its number's entry; so the number table holds
    // no other entry when it holds as many as there are records.
    for (size_t i = 0; i < entries; ++i) {
        // The 1 added is the tab after the name: a name at 10 of size 5 has its text at 16, and a
        // textEnd of 16 is an empty text.
        const Record r = RecordAt(index.records_, i);
        if (r.nameSize == 0 || uint64_t(r.nameAt) + r.nameSize + 1 > r.textEnd ||
            r.textEnd > table.size() || r.number < 0 || uint64_t(r.number) >= numbers ||
            Read<uint16_t>(index.byNumber_ + 2 * size_t(r.number)) != i)
            return std::nullopt;
    }
    size_t numbered = 0;
    for (size_t n = 0; n < numbers; ++n)
        numbered += Read<uint16_t>(index.byNumber_ + 2 * n) != kNone;
    if (numbered != entries) return std::nullopt;
    for (size_t s = 0; s < slots; ++s) {
        // Only the range is checked. OfName compares the name itself, so a slot with the wrong
        // entry can hide a name but not answer with another one.
        const uint16_t e = Read<uint16_t>(index.byName_ + 2 * s);
        if (e >= entries && e != kNone) return std::nullopt;
    }
    index.keep_ = std::move(keep);
    index.table_ = table;
    index.entries_ = entries;
    index.numbers_ = numbers;
    index.slots_ = slots;
    index.dropped_.assign(entries, false);
    return index;
}

// Takes any i from 0 to Size() - 1, dropped or not; the views last as long as the table is kept.
StringIndexEntry StringIndex::Entry(int32_t i) const {
    const Record r = RecordAt(records_, static_cast<size_t>(i));
    const size_t textAt = size_t(r.nameAt) + r.nameSize + 1;
    return {r.number, table_.substr(r.nameAt, r.nameSize),
            table_.substr(textAt, r.textEnd - textAt)};
}

int32_t StringIndex::OfNumber(int16_t number) const {
    if (number < 0 || static_cast<size_t>(number) >= numbers_) return -1;
    const uint16_t e = Read<uint16_t>(byNumber_ + 2 * static_cast<size_t>(number));
    return e == kNone || dropped_[e] ? -1 : e;
}

int32_t StringIndex::OfName(std::string_view name) const {
    if (name.empty()) return -1;
    auto slotAt = [&](size_t s) { return Read<uint16_t>(byName_ + 2 * s); };
    const size_t at = Probe(name, slots_, slotAt, [&](uint16_t e) { return Entry(e).name; });
    if (at == slots_) return -1;
    const uint16_t e = slotAt(at);
    // A dropped entry still fills its slot, so names placed further along the same probe are still
    // reached.
    return e == kNone || dropped_[e] ? -1 : e;
}

void StringIndex::Drop(int32_t i) {
    dropped_[static_cast<size_t>(i)] = true;
}

} // namespace tarv::host::os
