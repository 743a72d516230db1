// Certificate revocation lists decoded in two stages, and their entries: DER entries are found
// in place at the second stage and made into objects on demand.
#include "ASN1/X509Codec.h"
#include "CertStructures.h"

#include <HxCrypt/CRLs/CRL.h>
#include <HxUtil/Encoding.h>

#include <cstring>
#include <exception>
#include <list>
#include <vector>

namespace HxCrypt {

namespace {

// Reads a revocation list step by step, on first use. outer() undoes PEM or Base64 and splits the
// signed sequence, fields() decodes the part that was signed, and entries() turns the located
// entries into objects; each result is cached. While a stage runs, the codec calls back into
// CRLImpl, whose methods store through readingOuter_ and readingFields_. Outside a stage these
// pointers are null, and the same methods ignore the call, throw or answer from the cache. CRL
// wraps this as a value and encodes by writing its bytes back verbatim.
constexpr const char* kFile = "CRL";

bool IsPEM(const HxUtil::IConstMem& input) {
    // The size test keeps memcmp within the input. Text or white space before the marker means the
    // input is not taken as PEM.
    return input.Size() >= 10 && std::memcmp(input.Data(), "-----BEGIN", 10) == 0;
}

// The writer's view of the entries: none.
const std::list<const X509::ICRLEntry*>& NoEntries() {
    // Static, so that the iterators from begin() and end() belong to one list that outlives both
    // calls.
    static const std::list<const X509::ICRLEntry*> none;
    return none;
}
using NoEntryIterator = HxUtil::CSTLIterator<const X509::ICRLEntry,
                                             std::list<const X509::ICRLEntry*>::const_iterator,
                                             HxUtil::double_dereference>;

// Points `reading` at record while body runs.
template <class R, class Body> void Reading(R*& reading, R& record, Body&& body) {
    // The pointer goes back to null on return and on a throw, not to its earlier value, so nested
    // uses must not share one pointer.
    reading = &record;
    try {
        body();
    } catch (...) {
        reading = nullptr;
        throw;
    }
    reading = nullptr;
}

// A DER header at p, before end: the tag (one octet), the header's size and the contents'
// length; false for anything else (long tags, indefinite or overlong lengths).
bool Header(const uint8_t* p, const uint8_t* end, uint8_t& tag, size_t& header, size_t& length) {
    // Low five bits all set announce a tag of more than one octet.
    if (end - p < 2 || (p[0] & 0x1f) == 0x1f) return false;
    tag = p[0];
    header = 2;
    length = p[1];
    if (length >= 0x80) {
        // Long form: the low seven bits count the length octets. For 82 01 2C, n is 2, length
        // becomes 1 * 256 + 44 = 300 and header 4. A count of zero is the indefinite form, and the
        // limit of four keeps the length within 32 bits.
        const size_t n = length & 0x7f;
        if (n == 0 || n > 4 || static_cast<size_t>(end - p) < 2 + n) return false;
        length = 0;
        for (size_t i = 0; i < n; ++i)
            length = length << 8 | p[2 + i];
        header += n;
    }
    // Compared with the room left after the header, which cannot go below zero because the header
    // was checked to fit.
    return length <= static_cast<size_t>(end - p) - header;
}

// The element at p of the given tag, within end: its contents [contents, next).
bool Element(const uint8_t*& p, const uint8_t* end, uint8_t wanted, const uint8_t*& contents) {
    uint8_t tag;
    size_t header, length;
    // On failure p stays where it was; on success it moves past the element, so it also marks the
    // end of the contents.
    if (!Header(p, end, tag, header, length) || tag != wanted) return false;
    contents = p + header;
    p = contents + length;
    return true;
}

// A UTCTime or GeneralizedTime of whole seconds in UTC that names a day of the calendar.
bool PlainTime(uint8_t tag, const uint8_t* t, size_t n) {
    const size_t digits = tag == 0x17 ? 12 : 14;
    // The length is checked before t[digits] is read, which keeps that read inside the contents.
    if ((tag != 0x17 && tag != 0x18) || n != digits + 1 || t[digits] != 'Z') return false;
    for (size_t i = 0; i < digits; ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    auto num = [&](size_t at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
    // The last ten digits, month to second, have the same layout in both forms; only the year
    // before them differs, giving offset 2 or 4.
    const size_t m = digits - 10; // the month's offset
    // Two-digit years below 50 belong to 2000 and later: 49 gives 2049 and 50 gives 1950.
    int year = tag == 0x17 ? num(0) + (num(0) < 50 ? 2000 : 1900) : num(0) * 100 + num(2);
    const int month = num(m), day = num(m + 2);
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
    // 29 February passes for 2000, which 400 divides, but not for 1900.
    if (month == 2 && day == 29 && (year % 4 != 0 || (year % 100 == 0 && year % 400 != 0))) return false;
    return num(m + 4) < 24 && num(m + 6) < 60 && num(m + 8) < 60;
}

// The entries of a DER revokedCertificates element, each SEQUENCE { INTEGER, Time, SEQUENCE OF
// Extension } checked down to the extensions' fields; false when one is anything else.
bool FindEntries(const HxUtil::CMemBlob& revoked, std::vector<CRLImpl::EntryKey>& keys) {
    // Keys hold offsets from this base instead of pointers, so they mean something only together
    // with the same revoked bytes.
    const uint8_t* const base = revoked.Data();
    const uint8_t* p = base;
    const uint8_t* end = base + revoked.Size();
    const uint8_t* list;
    // The list must fill the whole blob; bytes after it make the result false.
    if (!Element(p, end, 0x30, list) || p != end) return false;
    while (list < end) {
        const uint8_t* entryStart = list;
        const uint8_t* e;
        if (!Element(list, end, 0x30, e)) return false;
        // Element() has moved list past this entry, so it is both the entry's end and the start of
        // the next.
        const uint8_t* entryEnd = list;
        CRLImpl::EntryKey key{static_cast<uint32_t>(entryStart - base), static_cast<uint32_t>(entryEnd - entryStart),
                              0, 0, false};
        const uint8_t* serial;
        if (!Element(e, entryEnd, 0x02, serial) || e == serial) return false;
        // In 30 14 30 12 02 01 05 17 0D ..., the first entry starts at offset 2 with length 20,
        // and its serial contents are the single octet at offset 6.
        key.serialStart = static_cast<uint32_t>(serial - base);
        key.serialLength = static_cast<uint32_t>(e - serial);
        uint8_t tag;
        size_t header, length;
        if (!Header(e, entryEnd, tag, header, length) || !PlainTime(tag, e + header, length)) return false;
        e += header + length;
        // Extensions are optional, but when present they must end the entry exactly.
        if (e < entryEnd) {
            const uint8_t* ext;
            if (!Element(e, entryEnd, 0x30, ext) || e != entryEnd) return false;
            while (ext < entryEnd) {
                const uint8_t* field;
                if (!Element(ext, entryEnd, 0x30, field)) return false;
                const uint8_t* oid;
                const uint8_t* value;
                const uint8_t* afterOID = field;
                if (!Element(afterOID, ext, 0x06, oid) || afterOID == oid) return false;
                static const uint8_t kIssuerOID[] = {0x55, 0x1d, 0x1d};
                // Noted here so that entryHasCertificateIssuer() can answer without building the
                // entry.
                if (afterOID - oid == 3 && std::memcmp(oid, kIssuerOID, 3) == 0) key.certificateIssuer = true;
                const uint8_t* rest = afterOID;
                const uint8_t* critical;
                // The critical flag may be left out; if present it must have exactly one contents
                // octet.
                if (rest < ext && *rest == 0x01 && (!Element(rest, ext, 0x01, critical) || rest - critical != 1))
                    return false;
                if (!Element(rest, ext, 0x04, value) || rest != ext) return false;
            }
        }
        // Keys found before a later entry fails stay in the vector, so the caller has to clear it
        // when the result is false.
        keys.push_back(key);
    }
    return true;
}

} // namespace

// --- entries ---

CRLEntryImpl::CRLEntryImpl(const CRLEntryImpl& other)
    : HxUtil::CBase(), X509::ICRLEntry(), serial_(other.serial_), date_(other.date_),
      extensions_(other.extensions_) {}

void CRLEntryImpl::setSerialNumber(const HxUtil::IConstMem& serial) {
    serial_ = HxUtil::CMemBlob(serial, 64);
}

// An entry without a date gives a default-constructed time, not an error.
HxUtil::CTime CRLEntryImpl::getRevocationDate() const {
    return date_ ? *date_ : HxUtil::CTime();
}

CRLEntry::CRLEntry(const HxUtil::IConstMem& der)
    : HxUtil::COWPImpl<CRLEntryImpl>(HxUtil::HostNew<CRLEntryImpl>()) {
    BER::CDecoder d(der);
    writable()->X509::ICRLEntry::decode(d);
}

BER::CEncoderRef CRLEntry::encode() const {
    return get()->X509::ICRLEntry::encode();
}

// Decodes into a separate entry first, so a throw leaves this one unchanged.
void CRLEntry::decode(const HxUtil::IConstMem& der) {
    CRLEntry fresh(der);
    *this = fresh;
}

// --- the list ---

class CRLImpl::NameSink : public CRawName {};

// Nothing is parsed here; malformed bytes are first noticed when outer() or fields() runs.
CRLImpl::CRLImpl(const HxUtil::IConstMem& bytes) : bytes_(bytes, 64) {}
// Only the bytes are copied. The copy starts with empty caches and parses again when asked.
CRLImpl::CRLImpl(const CRLImpl& other)
    : HxUtil::CBase(), X509::ICertList(), X509::ITBSCertList(), bytes_(other.bytes_) {}
// Defined here because NameSink, which issuerSink_ owns, must be a complete type when it is
// destroyed.
CRLImpl::~CRLImpl() = default;

const CRLImpl::Outer& CRLImpl::outer() const {
    if (outer_) return *outer_;
    // Built aside and moved into outer_ only at the end, so a failed read caches nothing and the
    // next call tries again.
    auto fresh = std::make_unique<Outer>();
    ASN1::Guarded(kCRLReadError, kFile, 210, [&] {
        // May run twice, so it first clears whatever a failed attempt left in the record.
        auto read = [&](const HxUtil::IConstMem& der) {
            *fresh = Outer();
            BER::CDecoder d(der);
            Reading(readingOuter_, *fresh, [&] {
                // The signed part is kept encoded here; fields() decodes it later.
                fresh->signature = X509::ReadSignedSequence(
                    d, [&] { fresh->tbs = d.readEncoded(); }, fresh->algorithm);
            });
            fresh->der = HxUtil::CMemBlob(der, 64);
        };
        // Input with a PEM marker gets no second attempt as DER or bare Base64.
        if (IsPEM(bytes_)) {
            read(HxUtil::DecodePEM(bytes_, "X509 CRL"));
            return;
        }
        try {
            read(bytes_);
        } catch (...) {
            // If the input is not Base64 either, the error from the DER attempt is the one
            // reported. If it is Base64 but its contents do not parse, the second read's error
            // goes out instead.
            const std::exception_ptr first = std::current_exception();
            HxUtil::CMemBlob decoded;
            try {
                decoded = HxUtil::DecodeBase64(bytes_);
            } catch (...) {
                std::rethrow_exception(first);
            }
            read(decoded);
        }
    });
    outer_ = std::move(fresh);
    return *outer_;
}

const CRLImpl::Fields& CRLImpl::fields() const {
    if (fields_) return *fields_;
    const Outer& o = outer();
    auto fresh = std::make_unique<Fields>();
    ASN1::Guarded(kCRLReadError, kFile, 262, [&] {
        BER::CDecoder d(o.tbs);
        // The TBSCertList's own signature field writes into the outer record's algorithm.
        Outer* outerRecord = const_cast<Outer*>(&o);
        // Must exist before decoding starts, because getIssuer() hands it to the codec to write
        // the name into. Its bytes then become the issuer, and the sink is dropped.
        issuerSink_ = std::make_unique<NameSink>();
        // Both records are open at once: the signature algorithm goes to the outer one and the
        // remaining fields to the fresh one.
        Reading(readingOuter_, *outerRecord, [&] {
            Reading(readingFields_, *fresh, [&] {
                const_cast<CRLImpl*>(this)->X509::ITBSCertList::decode(d);
            });
        });
        fresh->issuer = CCertName(issuerSink_->der);
        issuerSink_.reset();
    });
    fields_ = std::move(fresh);
    return *fields_;
}

ICodec* CRLImpl::getSignatureAlgorithm() const {
    // While outer() is reading, outer_ is not set yet, so calling outer() from here would start
    // the same read again.
    if (readingOuter_) return &readingOuter_->algorithm;
    return &const_cast<CAlgorithmID&>(outer().algorithm);
}

// The getter gives an empty value; the signature that was read is in outer().signature.
BER::CBitString CRLImpl::getSignatureValue() const {
    return BER::CBitString();
}

void CRLImpl::setSignatureValue(const BER::CBitString& value) {
    if (readingOuter_) readingOuter_->signature = value;
}

// The list interface shows no entries even when the list has some; readers use entries() or the
// indexed methods.
HxUtil::IIterator<const X509::ICRLEntry>* CRLImpl::begin() const {
    return new NoEntryIterator(NoEntries().begin());
}

HxUtil::IIterator<const X509::ICRLEntry>* CRLImpl::end() const {
    return new NoEntryIterator(NoEntries().end());
}

// Works only while fields() is decoding. The list gets the wrapping CRLEntry first, and the codec
// then fills the same implementation object through the returned pointer.
X509::ICRLEntry* CRLImpl::add() {
    if (!readingFields_) throw HxUtil::SimpleException(0x10000001u, kFile, 305);
    auto* impl = HxUtil::HostNew<CRLEntryImpl>();
    readingFields_->entries.push_back(HxUtil::HostNew<CRLEntry>(impl));
    return impl;
}

// Valid only while fields() is decoding, since the sink exists for that time.
X509::IName* CRLImpl::getIssuer() const {
    if (!issuerSink_) throw HxUtil::SimpleException(0x10000001u, kFile, 312);
    return issuerSink_.get();
}

// A placeholder for the interface; CRL::getThisUpdate() takes the real time from fields().
HxUtil::CTime CRLImpl::getThisUpdate() const {
    return HxUtil::CTime();
}

void CRLImpl::setThisUpdate(const HxUtil::CTime& time) {
    if (readingFields_) readingFields_->thisUpdate = time;
}

std::optional<HxUtil::CTime> CRLImpl::getNextUpdate() const {
    return std::nullopt;
}

void CRLImpl::setNextUpdate(const HxUtil::CTime& time) {
    if (readingFields_) readingFields_->nextUpdate = time;
}

void CRLImpl::decodeSequence(BER::CDecoder& d) {
    if (!readingFields_) throw HxUtil::SimpleException(0x10000001u, kFile, 330);
    Fields& f = *readingFields_;
    // Stored before the search, because the keys are offsets into this blob and entryAt() reads
    // from it later.
    f.revoked = d.readEncoded();
    if (FindEntries(f.revoked, f.keys)) return;
    // Not plain DER: the entries are read now, as the codec reads them.
    f.keys.clear();
    // The first decoder has already passed the element, so the fallback needs a new one over the
    // stored bytes.
    BER::CDecoder again(f.revoked);
    // The qualified name reaches the base version; a plain call would enter this method again.
    X509::ITBSCertList::decodeSequence(again);
    // Tells the accessors to use the decoded entries instead of the keys, which are now empty.
    f.entriesRead = true;
}

const HxUtil::CPtrList<CRLEntry>& CRLImpl::entries() const {
    const Fields& f = fields();
    if (f.entriesRead) return f.entries;
    if (entries_) return *entries_;
    // Cached only after all entries have decoded, so a failure leaves no partial list behind.
    auto list = std::make_unique<HxUtil::CPtrList<CRLEntry>>();
    ASN1::Guarded(kCRLReadError, kFile, 346, [&] {
        for (size_t i = 0; i < f.keys.size(); ++i)
            list->push_back(HxUtil::HostNew<CRLEntry>(entryAt(i)));
    });
    entries_ = std::move(list);
    return *entries_;
}

const std::vector<const CRLEntry*>& CRLImpl::entryList() const {
    const Fields& f = fields();
    // The entries no longer change once fields() has returned, so a differing size means the index
    // has not been filled yet.
    if (entryList_.size() != f.entries.size()) {
        entryList_.clear();
        for (const CRLEntry* e : f.entries)
            entryList_.push_back(e);
    }
    return entryList_;
}

size_t CRLImpl::entryCount() const {
    const Fields& f = fields();
    return f.entriesRead ? f.entries.size() : f.keys.size();
}

// On the key path the contents octets are compared exactly, without building an entry. A serial
// stored as 00 85 does not match 85. An index out of range throws from at().
bool CRLImpl::entrySerialIs(size_t i, const HxUtil::IConstMem& serial) const {
    const Fields& f = fields();
    if (f.entriesRead) return HxUtil::EqualMem(entryList().at(i)->getSerialNumber(), serial);
    const EntryKey& k = f.keys.at(i);
    return k.serialLength == serial.Size() &&
           std::memcmp(f.revoked.Data() + k.serialStart, serial.Data(), k.serialLength) == 0;
}

bool CRLImpl::entryHasCertificateIssuer(size_t i) const {
    const Fields& f = fields();
    if (!f.entriesRead) return f.keys.at(i).certificateIssuer;
    IExtensions& exts = entryList().at(i)->getExtensions();
    return !(exts.find(COID(OIDRow::kCertificateIssuer)) == exts.mutableEnd());
}

// On the key path each call decodes a new entry from its stored span, header included; entries()
// keeps the objects it builds.
CRLEntry CRLImpl::entryAt(size_t i) const {
    const Fields& f = fields();
    if (f.entriesRead) return *entryList().at(i);
    const EntryKey& k = f.keys.at(i);
    return CRLEntry(HxUtil::CConstMem(f.revoked.Data() + k.start, k.length));
}

X509::IExtensionCollection* CRLImpl::getExtensions() const {
    // fields_ is still empty during decoding, so calling fields() here would begin the decode
    // again.
    if (readingFields_) return &readingFields_->extensions.asCollection();
    return &const_cast<Fields&>(fields()).extensions.asCollection();
}

// --- the value ---

CRL::CRL(const HxUtil::IConstMem& bytes)
    : HxUtil::COWPImpl<CRLImpl>(HxUtil::HostNew<CRLImpl>(bytes)) {}

BER::CEncoderRef CRL::encode() const {
    return BER::newVerbatimEncoder(get()->bytes());
}

// The new bytes are stored unparsed, so errors in them appear at the first access and not here.
void CRL::decode(const HxUtil::IConstMem& bytes) {
    CRL fresh(bytes);
    HxUtil::COWPImpl<CRLImpl>::operator=(fresh);
}

// Returns false and leaves out untouched when the field is absent. The first call may parse the
// list and throw.
bool CRL::getThisUpdate(HxUtil::CTime& out) const {
    const auto& t = get()->fields().thisUpdate;
    if (!t) return false;
    out = *t;
    return true;
}

bool CRL::getNextUpdate(HxUtil::CTime& out) const {
    const auto& t = get()->fields().nextUpdate;
    if (!t) return false;
    out = *t;
    return true;
}

// Refers to the cached fields. Changes made through it do not reach encode(), which writes the
// stored bytes, nor copies of CRLImpl.
IExtensions& CRL::getExtensions() const {
    return const_cast<ExtensionsImpl&>(get()->fields().extensions);
}

// entries() returns one cached list, so this and entriesEnd() delimit the same sequence.
CRL::EntryIterator CRL::entriesBegin() const {
    return get()->entries().IterBegin<const CRLEntry>();
}

CRL::EntryIterator CRL::entriesEnd() const {
    return get()->entries().IterEnd<const CRLEntry>();
}

} // namespace HxCrypt
