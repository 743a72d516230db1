/*
 * Presents one user entity, held as a cabinet of text fields and DER certificates, as names, an
 * email address and a certificate to encrypt to. The three constructors each bring their input to
 * that cabinet form, and an implementation object derives the values through member caches bound
 * to its compute methods. A missing full name or email is drawn from the certificates. The reason
 * for a missing encryption certificate is a by-product of choosing one, so it is read only after
 * the choice has been made.
 */
#include "DirectorySearchResult.h"

#include "CertPredicates.h"
#include "StringTable.h"
#include "StructBuilderCab.h"
#include "StructCopy.h"

#include "HxCrypt/Certificates/CertParty.h"
#include "HxUtil/HolderPtr.h"
#include "HxUtil/ObjectTraits.h"

#include <memory>
#include <vector>

namespace {

CHxText* NewText(const CHxText& t) { return HxUtil::HostNew<CHxText>(t); }

CHxText Resource(const char* id) {
    return CHxText(static_cast<uint16_t>(StringTableNumber(id)));
}

std::vector<HxUtil::CMemBlob> Certificates(const CHxCab& entity) {
    std::vector<HxUtil::CMemBlob> out;
    // Anything but a cabinet under the key gives an empty list, not an error.
    if (entity.GetType("certificates") != kTarvCabCab) return out;
    CHxCab list = entity.GetCab("certificates");
    HxUtil::CVirtualInserter<HxUtil::CMemBlob, std::vector<HxUtil::CMemBlob>> sink(out);
    list.GetBinaries(sink);
    return out;
}

// The first non-empty value of a subject attribute over "defaultEncryptCert", then the
// certificates in order: a named certificate without the attribute leaves it to the others.
CHxText FromCertificates(const CHxCab& entity,
                         HxUtil::CText (*read)(const HxCrypt::IBaseCert&, bool)) {
    // With defaultEncryptCert D and certificates A and B the order is D, A, B. If D has no email
    // address and A has one, A's is returned and B is not parsed.
    std::vector<HxUtil::CMemBlob> candidates;
    if (entity.HasKey("defaultEncryptCert")) candidates.push_back(entity.GetBinary("defaultEncryptCert"));
    for (HxUtil::CMemBlob& der : Certificates(entity))
        candidates.push_back(std::move(der));
    for (const HxUtil::CMemBlob& der : candidates) {
        CHxText t(read(HxCrypt::CCert(der), true).GetText());
        if (!t.IsEmpty()) return t;
    }
    return CHxText();
}

} // namespace

// The chosen encryption certificate, owned; none when no certificate of the entity may encrypt.
using EncryptionChoice = HxUtil::CAutoPtr<HxCrypt::CCert*, &HxUtil::deleteDestroyProc<HxCrypt::CCert>>;

// Holds the entity, the caches over it and the reason left by the encryption choice. The caches
// are bound to this object's address, so a constructor has to call Bind.
class CDirectorySearchResultImpl {
public:
    explicit CDirectorySearchResultImpl(const CHxCab& entity) : entity_(entity) { Bind(); }
    // Copies the entity alone. Copied caches would still be bound to other, so the new object
    // binds its own and derives its values afresh.
    CDirectorySearchResultImpl(const CDirectorySearchResultImpl& other) : entity_(other.entity_) {
        Bind();
    }

    CHxText* computeFirstName() const { return Key("firstName"); }
    CHxText* computeLastName() const { return Key("lastName"); }
    // A fullName key that is present wins even when its text is empty; the certificates are asked
    // only when the key is absent. computeEmail follows the same rule.
    CHxText* computeFullName() const {
        if (CHxText* t = Key("fullName")) return t;
        return NewText(FromCertificates(entity_, &HxCrypt::getPartyCN));
    }
    CHxText* computeEmail() const {
        if (CHxText* t = Key("email")) return t;
        return NewText(FromCertificates(entity_, &HxCrypt::getEmailAddress));
    }
    // Picks the first candidate that passes both the encryption and the validity date test. A
    // defaultEncryptCert is the sole candidate when present: if it fails, the certificates list is
    // not tried, unlike in FromCertificates. When nothing passes, the returned choice exists but
    // holds no certificate.
    EncryptionChoice* computeEncryptionCert() const {
        auto* choice = HxUtil::HostNew<EncryptionChoice>();
        // Set first, so this text stands when a single candidate fails without giving a why of its
        // own.
        reason_ = Resource("IDS_EncryptionCertCoudntFindError");
        std::vector<HxUtil::CMemBlob> candidates;
        if (entity_.HasKey("defaultEncryptCert"))
            candidates.push_back(entity_.GetBinary("defaultEncryptCert"));
        else candidates = Certificates(entity_);
        if (candidates.empty()) reason_ = Resource("IDS_EncryptionCertCoudntFind");
        const CCertConstraints usable(EncryptionCertPredicate{}, ValidityDatePredicate{});
        for (const HxUtil::CMemBlob& der : candidates) {
            HxCrypt::CCert cert(der);
            CHxText why;
            if (usable.test(cert, why)) {
                choice->set(new HxCrypt::CCert(cert));
                break;
            }
            // A lone failing candidate explains itself with its own why. With two or more, no
            // single why covers them all, so the general text set below the loop is used, as it is
            // for no candidates.
            if (candidates.size() == 1 && !why.IsEmpty()) reason_ = why;
        }
        if (!choice->get() && candidates.size() > 1) reason_ = Resource("IDS_EncryptionCertCoudntFind");
        return choice;
    }

    CHxCab entity_;
    // Mutable because computeEncryptionCert is const. It has meaning only after encryption was
    // read and held no certificate.
    mutable CHxText reason_;
    HxUtil::CMemberCache<CDirectorySearchResultImpl, CHxText> firstName, lastName, fullName, email;
    HxUtil::CMemberCache<CDirectorySearchResultImpl, EncryptionChoice> encryption;

private:
    // Null means the key is absent, which lets callers tell a missing field from an empty one.
    CHxText* Key(const char* key) const {
        return entity_.HasKey(key) ? NewText(CHxText(entity_.GetTextRef(key))) : nullptr;
    }
    void Bind() {
        firstName.Bind(this, &CDirectorySearchResultImpl::computeFirstName);
        lastName.Bind(this, &CDirectorySearchResultImpl::computeLastName);
        fullName.Bind(this, &CDirectorySearchResultImpl::computeFullName);
        email.Bind(this, &CDirectorySearchResultImpl::computeEmail);
        encryption.Bind(this, &CDirectorySearchResultImpl::computeEncryptionCert);
    }
};

namespace {

// Gives a bare certificate the shape of a directory entity, with one binary at index 0 under
// certificates, so the same compute methods serve both.
CHxCab FromCert(const HxCrypt::CCert& cert) {
    CHxCab entity, list;
    list.PutBinary(int32_t{0}, cert.getEncoded());
    entity.PutCab("certificates", list.Handover());
    return entity;
}

// The user entity's own fields of source, in a map the builder makes; no other key passes.
StructureBuilder::Map* ConvertUserEntityFields(StructureParser::IMap& source,
                                               StructureBuilder::Builder& builder) {
    // The holder frees the map if a copy below throws; release then passes ownership to the
    // caller.
    std::unique_ptr<StructureBuilder::Map> map(builder.NewMap());
    for (const char* key : {"firstName", "lastName", "fullName", "email"})
        CopyStructureText(key, source, *map);
    HxCrypt::CCert cert;
    CopyStructureCert(cert, "defaultEncryptCert", source, *map);
    CopyStructureCertArray("certificates", source, builder, *map);
    return map.release();
}

CHxCab FromStructure(StructureParser::CMap& in) {
    HxCabStructure::Builder builder;
    CHxCab entity = CHxCab::Adopt(HxCabStructure::TakeCabinet(ConvertUserEntityFields(in, builder)));
    entity.EnsureCab();
    return entity;
}

} // namespace

CDirectorySearchResult::CDirectorySearchResult(const HxCrypt::CCert& cert)
    : impl_(HxUtil::HostNew<CDirectorySearchResultImpl>(FromCert(cert))) {}
CDirectorySearchResult::CDirectorySearchResult(const CHxCab& entity)
    : impl_(HxUtil::HostNew<CDirectorySearchResultImpl>(entity)) {}
CDirectorySearchResult::CDirectorySearchResult(StructureParser::CMap& source)
    : impl_(HxUtil::HostNew<CDirectorySearchResultImpl>(FromStructure(source))) {}

CDirectorySearchResult::CDirectorySearchResult(const CDirectorySearchResult&) = default;
CDirectorySearchResult& CDirectorySearchResult::operator=(const CDirectorySearchResult&) = default;
CDirectorySearchResult::~CDirectorySearchResult() = default;

namespace {
template <class V> V* Read(const HxUtil::CMemberCache<CDirectorySearchResultImpl, V>& cache) {
    return const_cast<HxUtil::CMemberCache<CDirectorySearchResultImpl, V>&>(cache).Get();
}
// Allocated once and never freed, so the references handed out by getFullName and getEmail stay
// valid through process exit.
const CHxText& Empty() {
    static const CHxText* empty = new CHxText(static_cast<TarvText>(nullptr));
    return *empty;
}
} // namespace

// Null when the entity has no such key, as for getLastName; getFullName and getEmail return an
// empty text instead.
const CHxText* CDirectorySearchResult::getFirstName() const { return Read(impl_->firstName); }
const CHxText* CDirectorySearchResult::getLastName() const { return Read(impl_->lastName); }
const CHxText& CDirectorySearchResult::getFullName() const {
    const CHxText* t = Read(impl_->fullName);
    return t ? *t : Empty();
}
const CHxText& CDirectorySearchResult::getEmail() const {
    const CHxText* t = Read(impl_->email);
    return t ? *t : Empty();
}

// The cache is read first because that fills reason_. The caller owns the returned copy. The
// reason is written only when null is returned, and the pointer to it may be null.
std::unique_ptr<HxCrypt::CCert> CDirectorySearchResult::getEncryptionCert(CHxText* reason) const {
    const EncryptionChoice* choice = Read(impl_->encryption);
    if (choice && choice->get()) return std::make_unique<HxCrypt::CCert>(*choice->get());
    if (reason && reason != &impl_->reason_) *reason = impl_->reason_;
    return nullptr;
}

// Uses the same field filter as the structure constructor, so other keys of the entity do not
// reach the map, which the caller owns.
StructureBuilder::Map* CDirectorySearchResult::toStructure(StructureBuilder::Builder& builder) const {
    CHxCab entity = CHxCab::Borrow(impl_->entity_.Cab()); // read, never changed
    HxCabStructure::Parser parser(&entity);
    StructureParser::CMap source(parser);
    return ConvertUserEntityFields(source, builder);
}

const CHxCab& CDirectorySearchResult::entity() const { return impl_->entity_; }
