// Certificate revocation lists decoded in two stages, and their entries.
#include "ASN1/X509Codec.h"
#include "CertStructures.h"

#include <HxCrypt/CRL.h>
#include <HxUtil/Encoding.h>

#include <cstring>
#include <exception>
#include <list>

namespace HxCrypt {

namespace {

constexpr const char* kFile = "CRL";

// The length is checked first so that the comparison does not run past a short input.
bool IsPEM(const HxUtil::IConstMem& input) {
    return input.Size() >= 10 && std::memcmp(input.Data(), "-----BEGIN", 10) == 0;
}

// The writer's view of the entries: none.
const std::list<const X509::ICRLEntry*>& NoEntries() {
    // Static, so iterators into the list remain valid after the call returns.
    static const std::list<const X509::ICRLEntry*> none;
    return none;
}
using NoEntryIterator = HxUtil::CSTLIterator<const X509::ICRLEntry,
                                             std::list<const X509::ICRLEntry*>::const_iterator,
                                             HxUtil::double_dereference>;

// Points `reading` at record while body runs.
template <class R, class Body> void Reading(R*& reading, R& record, Body&& body) {
    // While the pointer is set, the interface's setters write to this record. It is cleared on an
    // exception too, because a pointer left behind would refer to a record that may be gone.
    reading = &record;
    try {
        body();
    } catch (...) {
        reading = nullptr;
        throw;
    }
    reading = nullptr;
}

} // namespace

// --- entries ---

CRLEntryImpl::CRLEntryImpl(const CRLEntryImpl& other)
    : HxUtil::CBase(), X509::ICRLEntry(), serial_(other.serial_), date_(other.date_),
      extensions_(other.extensions_) {}

void CRLEntryImpl::setSerialNumber(const HxUtil::IConstMem& serial) {
    serial_ = HxUtil::CMemBlob(serial, 64);
}

HxUtil::CTime CRLEntryImpl::getRevocationDate() const {
    // An entry without a date gives a default CTime, not an error.
    return date_ ? *date_ : HxUtil::CTime();
}

CRLEntry::CRLEntry(const HxUtil::IConstMem& der)
    : HxUtil::COWPImpl<CRLEntryImpl>(HxUtil::HostNew<CRLEntryImpl>()) {
    BER::CDecoder d(der);
    // The decoder fills this entry through the ICRLEntry setters.
    writable()->X509::ICRLEntry::decode(d);
}

BER::CEncoderRef CRLEntry::encode() const {
    return get()->X509::ICRLEntry::encode();
}

void CRLEntry::decode(const HxUtil::IConstMem& der) {
    // Decodes into a new entry first, so a failure leaves this one unchanged.
    CRLEntry fresh(der);
    *this = fresh;
}

// --- the list ---

class CRLImpl::NameSink : public CRawName {};

CRLImpl::CRLImpl(const HxUtil::IConstMem& bytes) : bytes_(bytes, 64) {}
// Just the input bytes are copied; the copy decodes them again when its contents are first asked
// for.
CRLImpl::CRLImpl(const CRLImpl& other)
    : HxUtil::CBase(), X509::ICertList(), X509::ITBSCertList(), bytes_(other.bytes_) {}
CRLImpl::~CRLImpl() = default;

// First stage: splits the list into the signed part, algorithm and signature, leaving the signed
// part encoded. The result is cached only on success, so after a failure the next call tries
// again.
const CRLImpl::Outer& CRLImpl::outer() const {
    if (outer_) return *outer_;
    auto fresh = std::make_unique<Outer>();
    ASN1::Guarded(kCRLReadError, kFile, 210, [&] {
        // May run twice, for DER and then for Base64, so the record is reset at the start and
        // nothing from a failed attempt remains.
        auto read = [&](const HxUtil::IConstMem& der) {
            *fresh = Outer();
            BER::CDecoder d(der);
            Reading(readingOuter_, *fresh, [&] {
                fresh->signature = X509::ReadSignedSequence(
                    d, [&] { fresh->tbs = d.readEncoded(); }, fresh->algorithm);
            });
            fresh->der = HxUtil::CMemBlob(der, 64);
        };
        if (IsPEM(bytes_)) {
            read(HxUtil::DecodePEM(bytes_, "X509 CRL"));
            return;
        }
        try {
            read(bytes_);
        } catch (...) {
            // If the input is not Base64 either, the first error is rethrown, since it describes
            // the DER attempt. If it does decode as Base64, an error in parsing the result is the
            // one reported.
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

// Second stage: decodes the signed part into dates, issuer, entries and extensions. It runs on
// first need and calls outer() itself, so callers need no particular order.
const CRLImpl::Fields& CRLImpl::fields() const {
    if (fields_) return *fields_;
    const Outer& o = outer();
    auto fresh = std::make_unique<Fields>();
    ASN1::Guarded(kCRLReadError, kFile, 262, [&] {
        BER::CDecoder d(o.tbs);
        // The TBSCertList's own signature field writes into the outer record's algorithm.
        Outer* outerRecord = const_cast<Outer*>(&o);
        // getIssuer() hands this to the decoder, so it must exist before decoding starts.
        issuerSink_ = std::make_unique<NameSink>();
        // Both records are open at once: the dates, entries and extensions go to the fields, the
        // algorithm to the outer record.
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
    // During a decode the record being filled must be returned; calling outer() while it is still
    // running would start it again.
    if (readingOuter_) return &readingOuter_->algorithm;
    return &const_cast<CAlgorithmID&>(outer().algorithm);
}

BER::CBitString CRLImpl::getSignatureValue() const {
    return BER::CBitString();
}

void CRLImpl::setSignatureValue(const BER::CBitString& value) {
    // Outside a decode the value is ignored, so a parsed list cannot be altered this way.
    if (readingOuter_) readingOuter_->signature = value;
}

// Shows the codec interface an empty range. Readers get the real entries from CRL::entriesBegin()
// and entriesEnd().
HxUtil::IIterator<const X509::ICRLEntry>* CRLImpl::begin() const {
    return new NoEntryIterator(NoEntries().begin());
}

HxUtil::IIterator<const X509::ICRLEntry>* CRLImpl::end() const {
    return new NoEntryIterator(NoEntries().end());
}

// Adds an empty entry to the record being decoded and returns its implementation for the decoder
// to fill. Outside a decode it throws.
X509::ICRLEntry* CRLImpl::add() {
    if (!readingFields_) throw HxUtil::SimpleException(0x10000001u, kFile, 305);
    auto* impl = HxUtil::HostNew<CRLEntryImpl>();
    readingFields_->entries.push_back(HxUtil::HostNew<CRLEntry>(impl));
    return impl;
}

X509::IName* CRLImpl::getIssuer() const {
    if (!issuerSink_) throw HxUtil::SimpleException(0x10000001u, kFile, 312);
    return issuerSink_.get();
}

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

X509::IExtensionCollection* CRLImpl::getExtensions() const {
    // During a decode this is the record being filled; afterwards it is the cached one, and asking
    // for it triggers the decode if that has not happened yet.
    if (readingFields_) return &readingFields_->extensions.asCollection();
    return &const_cast<Fields&>(fields()).extensions.asCollection();
}

// --- the value ---

CRL::CRL(const HxUtil::IConstMem& bytes)
    : HxUtil::COWPImpl<CRLImpl>(HxUtil::HostNew<CRLImpl>(bytes)) {}

// Writes the held bytes as they are, with nothing rebuilt from the parsed fields.
BER::CEncoderRef CRL::encode() const {
    return BER::newVerbatimEncoder(get()->bytes());
}

// Stores the bytes without parsing them, so malformed input is reported by the first accessor that
// needs the contents, not here.
void CRL::decode(const HxUtil::IConstMem& bytes) {
    CRL fresh(bytes);
    HxUtil::COWPImpl<CRLImpl>::operator=(fresh);
}

// Returns false and leaves out untouched when the list has no such date. A list that cannot be
// decoded throws instead.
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

IExtensions& CRL::getExtensions() const {
    // The reference points into the cached fields, so it must not outlive them.
    return const_cast<ExtensionsImpl&>(get()->fields().extensions);
}

CRL::EntryIterator CRL::entriesBegin() const {
    // The first call may decode the whole list. Both ends come from the same cached entries, so
    // they form one range.
    return get()->fields().entries.IterBegin<const CRLEntry>();
}

CRL::EntryIterator CRL::entriesEnd() const {
    return get()->fields().entries.IterEnd<const CRLEntry>();
}

} // namespace HxCrypt
