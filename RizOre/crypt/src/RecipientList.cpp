#include "RizOre/RecipientList.h"

#include "Errors.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/CMS/CMSEnvelopedData.h>
#include <HxCrypt/Certificates/CertParty.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Algorithms/Random.h>
#include <HxCrypt/Keys/SymmetricKey.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <HxUtil/SecretBlob.h>

namespace {

constexpr uint16_t kParsingError = 583; // "IDS_PARSING_ERROR"
constexpr uint32_t kSeedBytes = 20;

bool NotEmpty(const HxUtil::CText& t) {
    return t.GetText() && !CHxText(t.GetText()).IsEmpty();
}

HxUtil::CText TextOf(const CHxText& t) {
    return t.Text() ? HxUtil::CText(t.Text(), true) : HxUtil::CText();
}

} // namespace

namespace {

bool NotEmpty(const CHxText& t) { return t.Text() && !t.IsEmpty(); }

void PutIfAny(CHxCab& entity, const char* key, const HxUtil::CText& t) {
    if (NotEmpty(t)) entity.PutText(key, t.GetText());
}

} // namespace

UserEntity::UserEntity(const CHxCab& entity, bool fromCertificate)
    : result_(entity), fromCertificate_(fromCertificate) {}

UserEntity UserEntity::FromCertificate(const HxCrypt::CCert& cert) {
    CHxCab entity, list;
    PutIfAny(entity, "fullName", HxCrypt::getPartyCommonName(cert, true));
    PutIfAny(entity, "email", HxCrypt::getEmailAddress(cert, true));
    list.PutBinary(int32_t{0}, cert.getEncoded());
    entity.PutCab("certificates", list.Handover());
    return UserEntity(entity, true);
}

UserEntity UserEntity::FromMap(StructureParser::CMap& map) {
    CHxCab entity;
    entity.EnsureCab();
    for (const char* key : {"firstName", "lastName", "fullName", "email"})
        if (map.Has(key)) {
            CHxText t;
            map.GetText(key, t);
            if (t.Text()) entity.PutText(key, t.Text());
        }
    if (map.Has("certificates")) {
        StructureParser::CSequence certs;
        map.GetSequence("certificates", certs);
        CHxCab list;
        list.EnsureCab();
        for (int32_t i = 0; certs.HasMore(); ++i) {
            HxUtil::CMemBlob der;
            certs.GetBinary(der);
            list.PutBinary(i, der);
        }
        entity.PutCab("certificates", list.Handover());
    }
    if (map.Has("defaultEncryptCert")) {
        HxUtil::CMemBlob der;
        map.GetBinary("defaultEncryptCert", der);
        if (der.Size()) entity.PutBinary("defaultEncryptCert", der);
    }
    return UserEntity(entity, false);
}

UserEntity UserEntity::WithNames(const CHxText* fullName, const CHxText* email) const {
    CHxCab entity(result_.entity());
    if (fullName) entity.PutText("fullName", fullName->Text());
    if (email) entity.PutText("email", email->Text());
    return UserEntity(entity, fromCertificate_);
}

StructureBuilder::Map* UserEntity::ToMap(StructureBuilder::Builder& builder) const {
    return result_.toStructure(builder);
}

HxUtil::CText UserEntity::FullName() const { return TextOf(result_.getFullName()); }
HxUtil::CText UserEntity::Email() const { return TextOf(result_.getEmail()); }

namespace {

std::optional<HxUtil::CMemBlob> FirstCertificate(const CHxCab& entity) {
    if (entity.GetType("certificates") != kTarvCabCab) return std::nullopt;
    CHxCab list = entity.GetCab("certificates");
    std::optional<HxUtil::CMemBlob> der;
    if (list.HasKey(int32_t{0})) der = list.GetBinary(int32_t{0});
    return der;
}

} // namespace

bool UserEntity::HasCertificate() const {
    return result_.entity().HasKey("defaultEncryptCert") ||
           FirstCertificate(result_.entity()).has_value();
}

// The named certificate; else the search result's choice; else, when none of the certificates
// passes its tests, the first one, which the recipient list has always encrypted for.
HxCrypt::CCert UserEntity::GetCertificate() const {
    const CHxCab& entity = result_.entity();
    if (entity.HasKey("defaultEncryptCert"))
        return HxCrypt::CCert(entity.GetBinary("defaultEncryptCert"));
    std::optional<HxUtil::CMemBlob> first = FirstCertificate(entity);
    if (!first) throw std::out_of_range("UserEntity: no certificate");
    if (!fromCertificate_)
        if (std::unique_ptr<HxCrypt::CCert> chosen = result_.getEncryptionCert()) return *chosen;
    return HxCrypt::CCert(*first);
}

RecipientCertID RecipientCertID::Of(const HxCrypt::ICertID& id) {
    return {id.getIssuer(), id.getSerialNumber()};
}

bool RecipientCertID::operator==(const RecipientCertID& o) const {
    return serial.Size() == o.serial.Size() &&
           std::memcmp(serial.Data(), o.serial.Data(), serial.Size()) == 0 && issuer == o.issuer;
}

// ---------------------------------------------------------------------------------------------

namespace {

struct RecipientGroup {
    std::unique_ptr<HxCrypt::CMSEnvelopedData> envelope;
    std::optional<HxUtil::CMemBlob> stored; // the envelope's DER as read or last written
    std::optional<Permissions> permissions;

    RecipientGroup() = default;
    RecipientGroup(const RecipientGroup& o)
        : envelope(o.envelope ? std::make_unique<HxCrypt::CMSEnvelopedData>(*o.envelope) : nullptr),
          stored(o.stored), permissions(o.permissions) {}
    RecipientGroup& operator=(const RecipientGroup&) = delete;

    HxUtil::CMemBlob Der() {
        if (!stored) stored = HxCrypt::EncodeToBlob(HxCrypt::CMSContentInfo(*envelope));
        return *stored;
    }
};

struct RecipientListSeed {
    HxCrypt::CSecData seed;
    Permissions granted{PermissionsAll};
    HxCrypt::CSecData key; // empty until known
};

class Recipient final : public RecipientList::IRecipient {
public:
    int group = -1;
    std::optional<UserEntity> entity;
    std::optional<RecipientCertID> id;

    const std::vector<std::unique_ptr<RecipientGroup>>* groups = nullptr;

    bool HasCertificate() const override { return entity && entity->HasCertificate(); }
    HxCrypt::CCert GetCertificate() const override { return entity->GetCertificate(); }
    bool IsIdentified() const override { return id.has_value() || HasCertificate(); }
    RecipientCertID GetCertID() const override {
        return id ? *id : RecipientCertID::Of(GetCertificate());
    }
    bool HasName() const override { return entity && NotEmpty(entity->Result().getFullName()); }
    HxUtil::CText GetName() const override { return entity->FullName(); }
    bool HasEmail() const override { return entity && NotEmpty(entity->Result().getEmail()); }
    HxUtil::CText GetEmail() const override { return entity->Email(); }
    bool HasPermissions() const override {
        return group >= 0 && (*groups)[static_cast<size_t>(group)]->permissions.has_value();
    }
    Permissions GetPermissions() const override {
        return *(*groups)[static_cast<size_t>(group)]->permissions;
    }
};

} // namespace

class CRecipientList {
public:
    std::vector<std::unique_ptr<RecipientGroup>> groups;
    std::vector<std::unique_ptr<Recipient>> recipients;
    std::unique_ptr<RecipientListSeed> seed;

    CRecipientList() = default;

    // Grouped recipients first, group by group, then those without a group; groups without
    // members or envelope are dropped.
    CRecipientList(const CRecipientList& o) {
        if (o.seed) seed = std::make_unique<RecipientListSeed>(*o.seed);
        for (size_t g = 0; g < o.groups.size(); ++g) {
            auto copy = std::make_unique<RecipientGroup>(*o.groups[g]);
            int at = static_cast<int>(groups.size());
            bool members = false;
            for (const auto& r : o.recipients)
                if (r->group == static_cast<int>(g)) {
                    auto rc = std::make_unique<Recipient>(*r);
                    rc->group = at;
                    recipients.push_back(std::move(rc));
                    members = true;
                }
            if (members || copy->envelope) groups.push_back(std::move(copy));
        }
        for (const auto& r : o.recipients)
            if (r->group < 0) recipients.push_back(std::make_unique<Recipient>(*r));
        Bind();
    }

    void Bind() {
        for (auto& r : recipients)
            r->groups = &groups;
    }

    void DeriveRecipients() {
        if (groups.empty() || !recipients.empty()) return;
        for (size_t g = 0; g < groups.size(); ++g) {
            if (!groups[g]->envelope) continue;
            const HxCrypt::CMSEnvelopedData& env = *groups[g]->envelope;
            for (auto it = env.getRecipientIDsBegin(), end = env.getRecipientIDsEnd(); !(it == end);
                 ++it) {
                auto r = std::make_unique<Recipient>();
                r->id = RecipientCertID::Of(*it);
                r->group = static_cast<int>(g);
                recipients.push_back(std::move(r));
            }
        }
        Bind();
    }

    HxCrypt::CSymmetricKey SharedKey() {
        if (!seed) throw HxUtil::CErr("CRecipientList", __LINE__);
        if (seed->key.size() == 0) {
            HxCrypt::CSymmetricKey k =
                HxCrypt::makeSymmetricKey(HxCrypt::COID(HxCrypt::OIDRow::kDesEde3Cbc), 24);
            seed->key = k.secret();
            return k;
        }
        HxUtil::CMemBlob plain = seed->key.getData();
        HxCrypt::CSymmetricKey key(plain);
        HxUtil::DropSecret(plain);
        return key;
    }

    HxUtil::CMemBlob Content(const std::optional<Permissions>& mask) {
        HxUtil::CMemBlob content(seed->seed.getData());
        if (mask) content = HxUtil::CMemBlob(content, mask->PermissionsToBytes());
        return content;
    }

    // Adds the certificate to the group's envelope, made for the first one with the content.
    void AddToEnvelope(RecipientGroup& g, const HxCrypt::CCert& cert,
                       const std::optional<Permissions>& mask) {
        if (!g.envelope) {
            HxUtil::CMemBlob content = Content(mask);
            // Every envelope gets an IV of its own; the key is the list's.
            g.envelope = std::make_unique<HxCrypt::CMSEnvelopedData>(
                HxCrypt::CMSContentInfo(HxCrypt::CMSData(content, false)), cert,
                HxCrypt::CAlgorithmID(HxCrypt::TripleDESParams()), SharedKey());
        } else {
            g.envelope->addRecipient(cert);
        }
        g.stored.reset();
    }
};

namespace {

// The identifier as an ICertID, for the envelope's recipient lookup.
class IdView : public HxCrypt::ICertID {
public:
    explicit IdView(const RecipientCertID& id) : id_(id) {}
    HxCrypt::CCertName getIssuer() const override { return id_.issuer; }
    HxUtil::CMemBlob getSerialNumber() const override { return id_.serial; }

private:
    const RecipientCertID& id_;
};

std::unique_ptr<RecipientListSeed> NewSeed() {
    auto s = std::make_unique<RecipientListSeed>();
    uint8_t bytes[kSeedBytes];
    HxCrypt::generateRandom(bytes, kSeedBytes);
    s->seed.assign(bytes, kSeedBytes);
    HxUtil::Cleanse(bytes, sizeof bytes);
    return s;
}

std::unique_ptr<RecipientGroup> StoredGroup(const HxUtil::CMemBlob& der) {
    auto g = std::make_unique<RecipientGroup>();
    g->envelope = std::make_unique<HxCrypt::CMSEnvelopedData>(
        HxCrypt::CMSEnvelopedData::fromContentInfo(der));
    g->stored = der;
    return g;
}

} // namespace

RecipientList::RecipientList() : impl_(std::make_unique<CRecipientList>()) {
    impl_->seed = NewSeed();
}
RecipientList::RecipientList(std::unique_ptr<CRecipientList> impl) : impl_(std::move(impl)) {}
RecipientList::RecipientList(const RecipientList& o)
    : impl_(std::make_unique<CRecipientList>(*o.impl_)) {}
RecipientList& RecipientList::operator=(const RecipientList& o) {
    if (this != &o) {
        RecipientList copy(o);
        swap(copy);
    }
    return *this;
}
RecipientList::RecipientList(RecipientList&& o) noexcept = default;
RecipientList& RecipientList::operator=(RecipientList&& o) noexcept = default;
RecipientList::~RecipientList() = default;
void RecipientList::swap(RecipientList& o) noexcept {
    impl_.swap(o.impl_);
}

RecipientList RecipientList::FromEnvelopes(const std::vector<HxUtil::CMemBlob>& envelopes) {
    auto impl = std::make_unique<CRecipientList>();
    for (const auto& der : envelopes)
        impl->groups.push_back(StoredGroup(der));
    return RecipientList(std::move(impl));
}

RecipientList RecipientList::FromEnvelope(const HxUtil::IConstMem& envelope) {
    return FromEnvelopes({HxUtil::CMemBlob(envelope)});
}

RecipientList RecipientList::FromStructure(StructureParser::CSequence& groups,
                                           StructureParser::CMap& asMap) {
    RecipientList list;
    auto appendGroup = [&](StructureParser::CMap& group) {
        Permissions mask(PermissionsAll);
        if (group.Has("permissions")) {
            StructureParser::CMap p;
            group.GetMap("permissions", p);
            mask.PermissionsReadSetting(p);
        }
        if (!group.Has("userEntities")) return;
        StructureParser::CSequence entities;
        group.GetSequence("userEntities", entities);
        while (entities.HasMore()) {
            StructureParser::CMap e;
            entities.GetMap(e);
            auto [at, added] = list.Insert(UserEntity::FromMap(e));
            (void)added;
            list.SetPermissions(at, mask);
        }
    };
    while (groups.HasMore()) {
        StructureParser::CMap group;
        groups.GetMap(group);
        appendGroup(group);
    }
    appendGroup(asMap);
    if (list.impl_->recipients.empty())
        throw general_error(kParsingError, "CRecipientList", __LINE__);
    return list;
}

size_t RecipientList::size() {
    impl_->DeriveRecipients();
    return impl_->recipients.size();
}

RecipientList::IRecipient& RecipientList::at(size_t index) {
    impl_->DeriveRecipients();
    return *impl_->recipients.at(index);
}

std::pair<size_t, bool> RecipientList::Insert(const UserEntity& entity) {
    impl_->DeriveRecipients();
    auto& rs = impl_->recipients;
    if (entity.HasCertificate()) {
        RecipientCertID id = RecipientCertID::Of(entity.GetCertificate());
        for (size_t k = 0; k < rs.size(); ++k)
            if (rs[k]->IsIdentified() && rs[k]->GetCertID() == id) return {k, false};
    }
    auto r = std::make_unique<Recipient>();
    r->entity = entity;
    r->groups = &impl_->groups;
    rs.push_back(std::move(r));
    return {rs.size() - 1, true};
}

size_t RecipientList::HintCertificate(const HxCrypt::CCert& cert) {
    impl_->DeriveRecipients();
    RecipientCertID id = RecipientCertID::Of(cert);
    auto& rs = impl_->recipients;
    for (size_t k = 0; k < rs.size(); ++k) {
        if (rs[k]->entity || !rs[k]->id || !(*rs[k]->id == id)) continue;
        rs[k]->entity = UserEntity::FromCertificate(cert);
        rs[k]->id.reset();
        return k;
    }
    return rs.size();
}

void RecipientList::erase(size_t index) {
    impl_->DeriveRecipients();
    auto& rs = impl_->recipients;
    Recipient& r = *rs.at(index);
    if (r.group >= 0) {
        RecipientGroup& g = *impl_->groups[static_cast<size_t>(r.group)];
        if (g.envelope && r.IsIdentified()) {
            RecipientCertID id = r.GetCertID();
            g.envelope->removeRecipient(IdView(id));
            g.stored.reset();
            if (g.envelope->getRecipientIDsBegin() == g.envelope->getRecipientIDsEnd())
                g.envelope.reset();
        }
    }
    rs.erase(rs.begin() + static_cast<std::ptrdiff_t>(index));
}

bool RecipientList::IsUsable(size_t index) {
    return at(index).HasCertificate();
}

bool RecipientList::SetPermissions(size_t index, const Permissions& mask) {
    if (!IsUsable(index)) return false;
    Recipient& r = *impl_->recipients[index];
    auto& groups = impl_->groups;
    uint8_t code = mask.PermissionsToCode();
    if (r.HasPermissions() && r.GetPermissions().PermissionsToCode() == code) return true;
    int target = -1;
    for (size_t g = 0; g < groups.size(); ++g)
        if (groups[g]->permissions && groups[g]->permissions->PermissionsToCode() == code &&
            !groups[g]->envelope) {
            target = static_cast<int>(g);
            break;
        }
    if (target < 0) {
        auto g = std::make_unique<RecipientGroup>();
        g->permissions = mask;
        groups.push_back(std::move(g));
        target = static_cast<int>(groups.size() - 1);
    }
    if (r.group >= 0) {
        RecipientGroup& old = *groups[static_cast<size_t>(r.group)];
        if (old.envelope) {
            RecipientCertID id = r.GetCertID();
            old.envelope->removeRecipient(IdView(id));
            old.stored.reset();
        }
    }
    r.group = target;
    return true;
}

size_t RecipientList::GroupCount() const {
    return impl_->groups.size();
}
bool RecipientList::IsOpen() const {
    return impl_->seed != nullptr;
}

HxCrypt::CSecData RecipientList::GetSeed() const {
    if (!impl_->seed) throw HxUtil::CErr("CRecipientList", __LINE__);
    return impl_->seed->seed;
}

Permissions RecipientList::GetPermissions() const {
    return impl_->seed ? impl_->seed->granted : Permissions(PermissionsNone);
}

std::vector<HxUtil::CMemBlob> RecipientList::GetEnvelopes() {
    CRecipientList& l = *impl_;
    if (l.groups.empty()) {
        auto g = std::make_unique<RecipientGroup>();
        g->permissions = Permissions(PermissionsAll);
        l.groups.push_back(std::move(g));
        for (auto& r : l.recipients)
            r->group = 0;
    }
    for (size_t g = 0; g < l.groups.size(); ++g) {
        RecipientGroup& group = *l.groups[g];
        if (group.envelope) continue;
        for (auto& r : l.recipients)
            if (r->group == static_cast<int>(g) && r->HasCertificate())
                l.AddToEnvelope(group, r->GetCertificate(), group.permissions);
    }
    std::vector<HxUtil::CMemBlob> out;
    for (auto& g : l.groups)
        if (g->envelope) out.push_back(g->Der());
    return out;
}

HxUtil::CMemBlob RecipientList::GetEnvelope() {
    CRecipientList& l = *impl_;
    if (l.groups.empty()) {
        l.groups.push_back(std::make_unique<RecipientGroup>());
        for (auto& r : l.recipients)
            r->group = 0;
    }
    RecipientGroup& first = *l.groups[0];
    if (first.envelope) return first.Der();
    for (auto& r : l.recipients)
        if (r->HasCertificate()) l.AddToEnvelope(first, r->GetCertificate(), std::nullopt);
    return first.envelope ? first.Der() : HxUtil::CMemBlob();
}

bool RecipientList::Open(const CMSOpener& opener) {
    CRecipientList& l = *impl_;
    if (l.seed) return true;
    CMSOpenerResults results;
    int opened = -1;
    for (size_t g = 0; g < l.groups.size() && opened < 0; ++g) {
        if (!l.groups[g]->envelope) continue;
        CMSOpenerResults attempt;
        if (opener(l.groups[g]->Der(), attempt)) {
            opened = static_cast<int>(g);
            results.content = attempt.content;
            results.key = attempt.key;
            results.certificates = attempt.certificates;
        }
    }
    if (opened < 0) return false;
    uint32_t n = results.content.Size();
    if (n != 20 && n != 24) throw HxUtil::CErr("CRecipientList", __LINE__);
    auto seed = std::make_unique<RecipientListSeed>();
    seed->seed.assign(results.content.Data(), kSeedBytes);
    if (n == 24) seed->granted.PermissionsFromBytes(HxUtil::CMemBlob(results.content, 20, 4));
    seed->key = results.key;
    l.groups[static_cast<size_t>(opened)]->permissions = seed->granted;
    l.seed = std::move(seed);
    // The opener's own recipients get names.
    if (!results.certificates.IsEmpty())
        for (int32_t k = 0; k < 200 && results.certificates.HasKey(std::to_string(k).c_str()); ++k)
            try {
                HintCertificate(
                    HxCrypt::CCert(results.certificates.GetBinary(std::to_string(k).c_str())));
            } catch (const HxUtil::CErr&) {
            }
    // The other groups' permissions, through the shared key.
    if (l.seed->key.size()) {
        HxUtil::CMemBlob plainKey = l.seed->key.getData();
        HxCrypt::CSymmetricKey key(plainKey);
        HxUtil::DropSecret(plainKey);
        HxUtil::CMemBlob mine = l.seed->seed.getData();
        for (size_t g = 0; g < l.groups.size(); ++g) {
            RecipientGroup& group = *l.groups[g];
            if (static_cast<int>(g) == opened || !group.envelope || group.permissions) continue;
            try {
                HxCrypt::CMSEncryptedData content = group.envelope->getEncryptedContent();
                content.decrypt(key);
                HxUtil::CMemBlob octets = content.getContent().getData()->getData();
                if (octets.Size() == 24 &&
                    std::memcmp(octets.Data(), mine.Data(), kSeedBytes) == 0) {
                    Permissions p;
                    p.PermissionsFromBytes(HxUtil::CMemBlob(octets, 20, 4));
                    group.permissions = p;
                }
            } catch (const HxUtil::CErr&) {
            }
        }
    }
    return true;
}

StructureBuilder::Sequence* RecipientList::ToStructure(StructureBuilder::Builder& builder) {
    impl_->DeriveRecipients();
    CRecipientList& l = *impl_;
    std::unique_ptr<StructureBuilder::Sequence> seq(builder.NewSequence());
    auto groupMap = [&](int g) {
        std::unique_ptr<StructureBuilder::Sequence> entities(builder.NewSequence());
        bool any = false;
        for (auto& r : l.recipients) {
            if (r->group != g) continue;
            any = true;
            entities->AppendConstructed(r->entity ? r->entity->ToMap(builder) : builder.NewMap());
        }
        if (!any) return;
        std::unique_ptr<StructureBuilder::Map> map(builder.NewMap());
        map->PutConstructed("userEntities", entities.release());
        if (g >= 0 && l.groups[static_cast<size_t>(g)]->permissions)
            map->PutConstructed(
                "permissions",
                l.groups[static_cast<size_t>(g)]->permissions->PermissionsWriteSetting(builder));
        seq->AppendConstructed(map.release());
    };
    groupMap(-1);
    for (size_t g = 0; g < l.groups.size(); ++g)
        groupMap(static_cast<int>(g));
    return seq.release();
}

bool RecipientList::AllRecipientsIdentified() {
    for (size_t k = 0; k < size(); ++k)
        if (!impl_->recipients[k]->HasCertificate()) return false;
    return true;
}

void RecipientListCertInserter::Put(const HxUtil::CMemBlob& certificate) {
    HxCrypt::CCert cert(certificate);
    auto [at, added] = list_.Insert(UserEntity::FromCertificate(cert));
    (void)added;
    if (mask_) list_.SetPermissions(at, *mask_);
}

void RecipientListCertHinter::Put(const HxUtil::CMemBlob& certificate) {
    list_.HintCertificate(HxCrypt::CCert(certificate));
}
