// COID: table rows, contents octets, dotted text and the signature-algorithm mappings.
#include "OIDTable.h"
#include "SignatureDigests.h"

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/Exception.h>

#include <climits>
#include <cstring>
#include <vector>

namespace HxCrypt {

namespace {
constexpr const char* kFile = "COID";

HxUtil::CConstMem RowBytes(uint32_t row) {
    const OIDTableEntry& e = OIDTableEntryAt(row);
    return HxUtil::CConstMem(e.bytes, e.size);
}

bool SameBytes(const HxUtil::IConstMem& a, const HxUtil::IConstMem& b) {
    // The size test comes first so that memcmp stays within both buffers, and empty input skips it
    // because its pointer may be null.
    return a.Size() == b.Size() &&
           (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), a.Size()) == 0);
}

// One subidentifier of up to 32 bits starting at pos.
uint32_t ReadSub(const uint8_t* b, uint32_t n, uint32_t& pos) {
    uint32_t v = 0;
    for (;;) {
        // Below 2^25 there is room for seven more bits in 32. The second test rejects contents
        // that end while the last octet still announces another. For example 86 F7 0D gives 6,
        // then 6 * 128 + 119 = 887, then 887 * 128 + 13 = 113549.
        HxUtil::Check(v < 0x2000000u && pos < n, 0x10000008u, BER::kDecodeError, kFile, 40);
        const uint8_t octet = b[pos++];
        v = v * 128u + (octet & 0x7Fu);
        if (!(octet & 0x80u)) return v;
    }
}

void AppendSub(HxUtil::CMemBlob& out, uint32_t v) {
    // Counts the 7-bit groups needed, at least one, so 0 is written as a single 00. The limit of 5
    // covers 32 bits and keeps the shift at 28 or less. 113549 takes three groups.
    uint32_t groups = 1;
    while (groups < 5 && (v >> (7 * groups)) != 0)
        ++groups;
    for (uint32_t g = groups; g-- > 0;) {
        const uint8_t digit = static_cast<uint8_t>((v >> (7 * g)) & 0x7Fu);
        // The high bit tells the reader that more octets follow; only the last group, g == 0, goes
        // without it.
        out.Append(static_cast<uint8_t>(g ? digit | 0x80u : digit));
    }
}

// A piece of dotted text as a signed decimal: leading white space skipped, an optional
// sign, the digits that follow; no digits read 0; out-of-range values saturate.
int32_t ReadNumber(std::string_view piece) {
    size_t i = 0;
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    while (i < piece.size() && (piece[i] == ' ' || (piece[i] >= '\t' && piece[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
    int64_t v = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
        v = v * 10 + (piece[i] - '0');
        // Clamped after each digit, so a long run of digits cannot overflow v. The clamp is 2^31,
        // one above INT32_MAX, so that -2147483648 can still be reached after the sign is applied.
        if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return static_cast<int32_t>(v);
}

void AppendSigned(std::string& out, uint32_t v) {
    // Signed, to mirror ReadNumber: "-1" is encoded as 8F FF FF FF 7F, and those octets print as
    // -1 again.
    out += std::to_string(static_cast<int32_t>(v));
}

} // namespace

HxUtil::CConstMem OIDTableRow(uint32_t row) {
    return RowBytes(row);
}

COID& COID::operator=(const COID& other) {
    // Copying first means that a failed copy leaves this object untouched, and self-assignment
    // needs no special case.
    COID copy(other);
    swap(copy);
    return *this;
}

void COID::swap(COID& other) {
    encoded_.Swap(other.encoded_);
    std::swap(index_, other.index_);
    std::swap(indexKnown_, other.indexKnown_);
}

HxUtil::CConstMem COID::contents() const {
    // An object is held either as a table row or as its own octets. Once the row is known,
    // encoded_ may have been cleared and must not be read.
    if (indexKnown_) return RowBytes(index_);
    return HxUtil::CConstMem(encoded_.Data(), encoded_.Size());
}

HxUtil::CMemBlob COID::getEncoded() const {
    if (indexKnown_) return HxUtil::CMemBlob(RowBytes(index_), 64);
    return encoded_;
}

bool COID::empty() const {
    return contents().Size() == 0;
}

bool COID::is(uint32_t row) const {
    // A different row number is not yet a mismatch, as two rows may hold the same octets.
    if (indexKnown_) return index_ == row || SameBytes(RowBytes(index_), RowBytes(row));
    if (!SameBytes(encoded_, RowBytes(row))) return false;
    // A match switches the object over to the row and drops its own octets, so this const method
    // does change members. The comparison above has to come before the Clear.
    index_ = row;
    indexKnown_ = true;
    encoded_.Clear();
    return true;
}

bool COID::operator==(const COID& other) const {
    // Going through is() lets the side that still holds octets learn its row on a match.
    if (indexKnown_) return other.is(index_);
    if (other.indexKnown_) return is(other.index_);
    return SameBytes(encoded_, other.encoded_);
}

bool COID::operator<(const COID& other) const {
    const HxUtil::CConstMem a = contents(), b = other.contents();
    // Shorter contents sort first whatever their octets, so this order suits lookups but is not
    // the numeric order of the arcs. Two empty values are equal, neither being less.
    if (a.Size() != b.Size()) return a.Size() < b.Size();
    return a.Size() && std::memcmp(a.Data(), b.Data(), a.Size()) < 0;
}

std::string COID::toDotted() const {
    const HxUtil::CConstMem c = contents();
    std::string out;
    if (c.Size() == 0) return out;
    uint32_t pos = 0;
    // The first two arcs share one subidentifier, 40 * first + second. So 42 prints as 1.2, and
    // 85, being above 79, as 2.5.
    const uint32_t first = ReadSub(c.Data(), c.Size(), pos);
    if (first < 40) {
        out = "0.";
        AppendSigned(out, first);
    } else if (first > 79) {
        out = "2.";
        AppendSigned(out, first - 80);
    } else {
        out = "1.";
        AppendSigned(out, first - 40);
    }
    while (pos < c.Size()) {
        out += '.';
        AppendSigned(out, ReadSub(c.Data(), c.Size(), pos));
    }
    return out;
}

HxUtil::CMemBlob COID::encodeDotted(std::string_view dotted) {
    // Dots and zero bytes separate the numbers; empty pieces count as 0.
    std::vector<int32_t> numbers;
    size_t from = 0;
    for (;;) {
        // The length 2 is given explicitly because the separator set contains a zero byte, which
        // would otherwise end the literal.
        const size_t cut = dotted.find_first_of(std::string_view(".\0", 2), from);
        const size_t to = cut == std::string_view::npos ? dotted.size() : cut;
        numbers.push_back(ReadNumber(dotted.substr(from, to - from)));
        // Tested after the push, so even empty text yields one number and numbers[0] below exists.
        if (cut == std::string_view::npos) break;
        from = cut + 1;
    }
    HxUtil::CMemBlob out;
    const uint32_t second = numbers.size() > 1 ? static_cast<uint32_t>(numbers[1]) : 0;
    // A missing second number counts as 0. As an example, 1.2.840.113549 starts with 1 * 40 + 2 =
    // 42 and becomes 2A 86 48 86 F7 0D.
    AppendSub(out, static_cast<uint32_t>(numbers[0]) * 40u + second);
    for (size_t i = 2; i < numbers.size(); ++i)
        AppendSub(out, static_cast<uint32_t>(numbers[i]));
    return out;
}

COID signatureOIDToKeyOID(const COID& signature) {
    // Relies on the numbering of OIDRow: every row between these two constants is mapped to the
    // RSA key OID, including one inserted there later. Other OIDs are returned unchanged.
    for (uint32_t row = OIDRow::kMd2WithRSAEncryption; row <= OIDRow::kSha512WithRSAEncryption;
         ++row)
        if (signature.is(row)) return COID(OIDRow::kRsaEncryption);
    return signature;
}

std::optional<uint32_t> SignatureDigestRow(const COID& signature, DigestMapping mapping) {
    using namespace OIDRow;
    constexpr uint8_t kId = uint8_t(DigestMapping::kIdentifier),
                      kAlg = uint8_t(DigestMapping::kAlgorithm), kBoth = kId | kAlg;
    // The mappings field is a set of DigestMapping bits, and a row answers only for the mappings
    // it lists. kIdDsaWithSha1 gives SHA-1 for kAlgorithm but nothing for kIdentifier; the
    // RIPEMD-128 and RIPEMD-256 rows are the other way round.
    static constexpr struct {
        uint32_t signature, digest;
        uint8_t mappings;
    } kRows[] = {
        {kMd2WithRSAEncryption, kMd2, kBoth},
        {kMd4WithRSAEncryption, kMd4, kBoth},
        {kMd5WithRSAEncryption, kMd5, kBoth},
        {kSha1WithRSAEncryption, kSha1, kBoth},
        {kSha1WithRSASignature, kSha1, kBoth},
        {kSha256WithRSAEncryption, kSha256, kBoth},
        {kSha384WithRSAEncryption, kSha384, kBoth},
        {kSha512WithRSAEncryption, kSha512, kBoth},
        {kIdDsaWithSha1, kSha1, kAlg},
        {kDsaWithSHA1, kSha1, kBoth},
        {kRsaEncryption, kSha1, kBoth},
        {kRsaSignatureWithripemd128, kRipemd128, kId},
        {kRsaSignatureWithripemd160, kRipemd160, kBoth},
        {kRsaSignatureWithripemd256, kRipemd256, kId},
    };
    // The mapping bit is tested first, so rows outside the requested mapping are passed over
    // without comparing OIDs.
    for (const auto& row : kRows)
        if ((row.mappings & uint8_t(mapping)) && signature.is(row.signature)) return row.digest;
    return std::nullopt;
}

COID signatureOIDToDigestOID(const COID& signature) {
    const std::optional<uint32_t> digest =
        SignatureDigestRow(signature, DigestMapping::kIdentifier);
    // Without a row the input itself comes back, so the caller gets no sign that nothing was
    // mapped.
    return digest ? COID(*digest) : signature;
}

} // namespace HxCrypt
