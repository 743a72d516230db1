// Certificate sources and compositions.
#include <HxPKI/CertSources.h>
#include <HxPKI/PropAttributes.h>

#include "GraphInternal.h"

#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxUtil/Exception.h>

#include <algorithm>
#include <cstring>

namespace HxPKI {

// Supplies certificates from several kinds of source and combines those sources. A search puts
// each match with its trust record into the caller's sink, while a lookup by exact DER fills a
// CertInfo and tells whether the certificate is known. Directories and compositions hand both
// requests to their members and merge the records, with Guarded deciding which member failures are
// swallowed. CertSourceFromSequence indexes its certificates by key identifier so that a search
// need not parse them all.
bool IsCancel(const HxUtil::ChainedException& error) {
    // The cancel may sit anywhere in the chain, wrapped by later errors, so every link is
    // examined.
    for (const HxUtil::ChainedException& e : error) {
        auto* simple = dynamic_cast<const HxUtil::SimpleException*>(&e);
        if (simple && simple->Code() == kUserCancelCode) return true;
    }
    return FindCancelException(error);
}

namespace {
CertInfo Record(uint32_t trust, const std::optional<std::string>& id) {
    return CertInfo(trust, id ? id->c_str() : nullptr);
}

// Runs one member's step; failures other than a cancel are swallowed (false).
template <class Step> bool Guarded(Step&& step) {
    try {
        return step();
    } catch (const HxUtil::ChainedException& e) {
        // Without this rethrow a cancelled member would look like one that found nothing, and the
        // remaining members would still be asked.
        if (IsCancel(e)) throw;
        return false;
    } catch (...) {
        return false;
    }
}

using ByBlob = bool (ICertSource::*)(HxUtil::MultiSession&, const HxUtil::IConstMem&, CertInfo&);

// Asks every member that each visits for der, each with a fresh record, and merges the
// records of those that answer true.  Guarded: a member's failure counts as false.
template <class Each>
bool MergeAnswers(Each&& each, ByBlob op, bool guarded, HxUtil::MultiSession& store,
                  const HxUtil::IConstMem& der, CertInfo& info) {
    // There is no early exit: members after the first true are asked too, since each may add
    // trust. Answers with flags 1 and 4 add 5 to info. When none answers, info stays as the caller
    // passed it.
    bool any = false;
    each([&](ICertSource& member) {
        // A record of its own for each member keeps whatever a failing or denying member wrote out
        // of info.
        CertInfo found;
        auto ask = [&] { return (member.*op)(store, der, found); };
        if (guarded ? Guarded(ask) : ask()) {
            info.Merge(found);
            any = true;
        }
    });
    return any;
}
} // namespace

CertSourceFromSingleCert::CertSourceFromSingleCert(const HxUtil::IConstMem& der,
                                                   uint32_t trustFlags, const char* sourceId)
    : bytes_(der, 64), trust_(trustFlags) {
    if (sourceId) id_ = sourceId;
}

const HxCrypt::CCert& CertSourceFromSingleCert::Cert() {
    // Parsed on first use and then kept, so the constructor does not fail on bytes that are no
    // certificate; the first search or lookup does.
    if (!cert_) cert_.emplace(bytes_);
    return *cert_;
}

void CertSourceFromSingleCert::FindCerts(HxUtil::MultiSession&, const CertQuery& query,
                                         CertSink& out) {
    const CertQueryMatcher matcher(query);
    if (matcher.Matches(Cert())) out.Put({Cert().getEncoded(), Record(trust_, id_)});
}

bool CertSourceFromSingleCert::GetCertInfo(HxUtil::MultiSession&, const HxUtil::IConstMem& der,
                                           CertInfo& info) {
    if (!HxUtil::EqualMem(Cert().getEncoded(), der)) return false;
    // Replaces the caller's record, where the composed sources merge into it.
    info.Assign(Record(trust_, id_));
    return true;
}

CertSourceFromJqCab::CertSourceFromJqCab(const HxUtil::CCab& cab, uint32_t trustFlags,
                                         const char* sourceId)
    : cab_(cab), trust_(trustFlags) {
    if (sourceId) id_ = sourceId;
}

void CertSourceFromJqCab::FindCerts(HxUtil::MultiSession&, const CertQuery& query, CertSink& out) {
    const CertQueryMatcher matcher(query);
    // Entries are expected under "0" up to the key count less one. They are parsed anew on each
    // search; nothing is kept between calls.
    for (uint32_t i = 0; i < cab_.NumKeys(); ++i) {
        const HxCrypt::CCert cert(cab_.GetBinary(Decimal(i).c_str()));
        if (matcher.Matches(cert)) out.Put({cert.getEncoded(), Record(trust_, id_)});
    }
}

bool CertSourceFromJqCab::GetCertInfo(HxUtil::MultiSession&, const HxUtil::IConstMem& der,
                                      CertInfo& info) {
    // Compares the stored bytes without parsing them, and the first equal entry decides.
    for (uint32_t i = 0; i < cab_.NumKeys(); ++i)
        if (HxUtil::EqualMem(cab_.GetBinary(Decimal(i).c_str()), der)) {
            info.Assign(Record(trust_, id_));
            return true;
        }
    return false;
}

void CertSourceFromDirectories::FindCerts(HxUtil::MultiSession& store, const CertQuery& query,
                                          CertSink& out) {
    // Not guarded: an exception from one provider ends the search here and reaches the caller,
    // while matches already put stay in the sink.
    for (Iter it = begin_; !(it == end_); ++it)
        static_cast<ICertSource&>(*it).FindCerts(store, query, out);
}

bool CertSourceFromDirectories::GetCertInfo(HxUtil::MultiSession& store,
                                            const HxUtil::IConstMem& der, CertInfo& info) {
    // Guarded, so one failing provider does not hide what the others know about the certificate.
    return MergeAnswers([&](auto&& ask) { EachProvider(ask); }, &ICertSource::GetCertInfo, true,
                        store, der, info);
}

void CertSourceFromDirectories::FindAttrCerts(HxUtil::MultiSession& store, const CertQuery& query,
                                              CertSink& out) {
    for (Iter it = begin_; !(it == end_); ++it)
        static_cast<ICertSource&>(*it).FindAttrCerts(store, query, out);
}

bool CertSourceFromDirectories::GetAttrCertInfo(HxUtil::MultiSession& store,
                                                const HxUtil::IConstMem& der, CertInfo& info) {
    // Unguarded, unlike GetCertInfo: a provider's failure goes to the caller.
    return MergeAnswers([&](auto&& ask) { EachProvider(ask); }, &ICertSource::GetAttrCertInfo,
                        false, store, der, info);
}

template <class Ask> void CertSourceFromDirectories::EachProvider(Ask&& ask) {
    for (Iter it = begin_; !(it == end_); ++it)
        ask(static_cast<ICertSource&>(*it));
}

// A composition is a linked list of nodes. The tail nodes are copied and owned, but the sources
// are held by plain pointer and must outlive every composition that names them.
CertSourceComposition::CertSourceComposition(ICertSource& head, const CertSourceComposition& tail)
    : head_(&head), tail_(std::make_unique<CertSourceComposition>(tail)) {}

CertSourceComposition::CertSourceComposition(ICertSource& head, ICertSource& second)
    : head_(&head), tail_(std::make_unique<CertSourceComposition>(second)) {}

// Copies the chain of nodes, not the sources: both compositions ask the same source objects.
CertSourceComposition::CertSourceComposition(const CertSourceComposition& other)
    : HxUtil::CBase(), ICertSource(), head_(other.head_),
      tail_(other.tail_ ? std::make_unique<CertSourceComposition>(*other.tail_) : nullptr) {}

CertSourceComposition MakeCertSourceComposition3(ICertSource& first, ICertSource& second,
                                                 ICertSource& third) {
    // The inner composition is a temporary; this works because the outer one copies it. Members
    // are asked in the order first, second, third.
    return CertSourceComposition(first, CertSourceComposition(second, third));
}

void CertSourceComposition::FindCerts(HxUtil::MultiSession& store, const CertQuery& query,
                                      CertSink& out) {
    Guarded([&] {
        // Each member writes through its own clone of the sink, and a failure of the head leaves
        // the tail still to be searched.
        std::unique_ptr<CertSink> own(out.Clone());
        head_->FindCerts(store, query, *own);
        return true;
    });
    // Needs no guard of its own: the tail is a composition too and guards its own head, and so on
    // down to the last node.
    if (tail_) {
        std::unique_ptr<CertSink> own(out.Clone());
        tail_->FindCerts(store, query, *own);
    }
}

void CertSourceComposition::FindAttrCerts(HxUtil::MultiSession& store, const CertQuery& query,
                                          CertSink& out) {
    // Members share the caller's sink and are not guarded, so a failure in the head keeps the tail
    // from being asked.
    head_->FindAttrCerts(store, query, out);
    if (tail_) tail_->FindAttrCerts(store, query, out);
}

template <class Ask> void CertSourceComposition::EachMember(Ask&& ask) {
    ask(*head_);
    if (tail_) ask(*tail_);
}

bool CertSourceComposition::GetCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                                        CertInfo& info) {
    // The tail answers as one member with its records already merged: with flags 1, 2 and 4 in
    // three sources, the tail gives 6 and the whole gives 7.
    return MergeAnswers([&](auto&& ask) { EachMember(ask); }, &ICertSource::GetCertInfo, true,
                        store, der, info);
}

bool CertSourceComposition::GetAttrCertInfo(HxUtil::MultiSession& store,
                                            const HxUtil::IConstMem& der, CertInfo& info) {
    return MergeAnswers([&](auto&& ask) { EachMember(ask); }, &ICertSource::GetAttrCertInfo, true,
                        store, der, info);
}

} // namespace HxPKI

namespace HxCrypt {

namespace {
std::string Bytes(const HxUtil::IConstMem& m) {
    // Built with an explicit size, since DER contains zero bytes that would cut a C string short.
    return std::string(reinterpret_cast<const char*>(m.Data()), m.Size());
}

// A light walk over DER: one element at a time, single-octet tags.
struct Reader {
    // The next unread byte; end is one past the last. Both point into the caller's buffer, which
    // must outlive the reader and the contents it returns.
    const uint8_t* p;
    const uint8_t* end;
    // The next element's tag and contents; false at the end or on malformed input.
    bool Next(uint8_t& tag, const uint8_t*& contents, size_t& length) {
        if (end - p < 2) return false;
        tag = *p++;
        size_t n = *p++;
        // Long form: the low seven bits count the length octets that follow, so 82 01 0A means
        // 266. A count of 0 (indefinite length) or more than 4 is refused.
        if (n & 0x80) {
            const size_t count = n & 0x7F;
            if (count == 0 || count > 4 || static_cast<size_t>(end - p) < count) return false;
            n = 0;
            for (size_t i = 0; i < count; ++i)
                n = (n << 8) | *p++;
        }
        // Checked before p moves over the contents, so a length that overruns the buffer never
        // yields a pointer beyond it.
        if (static_cast<size_t>(end - p) < n) return false;
        contents = p;
        length = n;
        p += n;
        return true;
    }
};

// The subjectKeyIdentifier octets as the DER shows them; false when none is found.
bool RawSKI(const HxUtil::CMemBlob& der, std::string& out) {
    // Descends from the certificate through its to-be-signed part to the extensions, without
    // building a CCert. A false answer only means that the identifier could not be read this way;
    // Index then keeps the certificate as one to try always.
    Reader cert{der.Data(), der.Data() + der.Size()};
    uint8_t tag;
    const uint8_t* c;
    size_t n;
    if (!cert.Next(tag, c, n) || tag != 0x30) return false;
    Reader outer{c, c + n};
    if (!outer.Next(tag, c, n) || tag != 0x30) return false;
    Reader tbs{c, c + n};
    while (tbs.Next(tag, c, n)) {
        // Version, serial number, names and key come first and are stepped over; the extensions
        // are the element tagged [3].
        if (tag != 0xA3) continue;
        Reader wrap{c, c + n};
        if (!wrap.Next(tag, c, n) || tag != 0x30) return false;
        Reader list{c, c + n};
        while (list.Next(tag, c, n)) {
            Reader ext{c, c + n};
            static const uint8_t kSKI[] = {0x55, 0x1D, 0x0E};
            if (!ext.Next(tag, c, n) || tag != 0x06) return false;
            if (n != 3 || std::memcmp(c, kSKI, 3) != 0) continue;
            if (!ext.Next(tag, c, n)) return false;
            // The critical flag is optional, so a BOOLEAN is skipped when present before the
            // value.
            if (tag == 0x01 && !ext.Next(tag, c, n)) return false;
            if (tag != 0x04) return false;
            // The extension value is an OCTET STRING holding the DER of another one: from 04 16 04
            // 14 and 20 bytes, only the 20 bytes are taken.
            Reader value{c, c + n};
            if (!value.Next(tag, c, n) || tag != 0x04) return false;
            out.assign(reinterpret_cast<const char*>(c), n);
            return true;
        }
        return false;
    }
    return false;
}
} // namespace

// certs_ takes its size from ders_ after the move, so ders_ has to be declared first in the class.
// The empty slots are filled by At.
CertSourceFromSequence::CertSourceFromSequence(std::vector<HxUtil::CMemBlob> ders,
                                               uint32_t trustFlags)
    : ders_(std::move(ders)), certs_(ders_.size()), trust_(trustFlags) {}

CertSourceFromSequence::CertSourceFromSequence(const std::vector<CCert>& certs, uint32_t trustFlags)
    : trust_(trustFlags) {
    for (const CCert& cert : certs) {
        // Both vectors grow together, so one position names the same certificate in each.
        ders_.push_back(cert.getEncoded());
        certs_.emplace_back(cert);
    }
}

const CCert& CertSourceFromSequence::At(size_t i) {
    // Parses a certificate only when a search or lookup reaches it; i must be below the size of
    // ders_.
    if (!certs_[i]) certs_[i].emplace(ders_[i]);
    return *certs_[i];
}

void CertSourceFromSequence::Index() {
    if (indexed_) return;
    for (size_t i = 0; i < ders_.size(); ++i) {
        std::string ski;
        if (RawSKI(ders_[i], ski))
            bySKI_[ski].push_back(i);
        else
            withoutSKI_.push_back(i);
        // emplace keeps the first position when the same DER occurs twice.
        byDER_.emplace(Bytes(ders_[i]), i);
    }
    indexed_ = true;
}

void CertSourceFromSequence::FindCerts(HxUtil::MultiSession&, const HxPKI::CertQuery& query,
                                       HxPKI::CertSink& out) {
    const HxPKI::CertQueryMatcher matcher(query);
    auto put = [&](size_t i) {
        if (matcher.Matches(At(i))) out.Put({At(i).getEncoded(), HxPKI::CertInfo(trust_, nullptr)});
    };
    // Without a key identifier the index cannot narrow the search, so every certificate is tried.
    const CKeyIdentifier* id = matcher.KeyIdentifier();
    if (!id) {
        for (size_t i = 0; i < ders_.size(); ++i)
            put(i);
        return;
    }
    Index();
    // Starts with those whose identifier could not be read, as they may still match; certificates
    // with a different identifier are left out unparsed.
    std::vector<size_t> positions = withoutSKI_;
    auto hit = bySKI_.find(Bytes(id->octets()));
    if (hit != bySKI_.end())
        positions.insert(positions.end(), hit->second.begin(), hit->second.end());
    // Restores the sequence's order, so matches come out as a full scan would give them: 1, 4
    // joined by 0, 3 becomes 0, 1, 3, 4.
    std::sort(positions.begin(), positions.end());
    for (size_t i : positions)
        put(i);
}

bool CertSourceFromSequence::GetCertInfo(HxUtil::MultiSession&, const HxUtil::IConstMem& der,
                                         HxPKI::CertInfo& info) {
    Index();
    auto hit = byDER_.find(Bytes(der));
    // The certificate's own encoding must equal the bytes asked for too, not just the stored DER
    // that the index matched.
    if (hit == byDER_.end() || !HxUtil::EqualMem(At(hit->second).getEncoded(), der)) return false;
    info.Assign(HxPKI::CertInfo(trust_, nullptr));
    return true;
}

} // namespace HxCrypt
