// Preference contexts and their composition.
#include <HxPKI/PrefContext.h>

#include "Internal.h"

#include "Jq_PrefsImpl.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Extensions/PolicyExtensions.h>
#include <HxCrypt/Extensions/QCStatements.h>
#include <HxCrypt/Extensions/ValidationExtensions.h>
#include <HxUtil/CabPath.h>
#include <HxUtil/Encoding.h>
#include <HxUtil/Text.h>

#include <cstring>
#include <optional>

namespace HxPKI {

using HxUtil::CCab;
using HxUtil::STLBasicString;

namespace {

const char* const kNoFunction = "no fcn available";

// An entry of a cabinet read as one type; the default, an empty text or an empty cabinet when
// it is absent or of another type.
struct Typed {
    // Borrowed: the cabinet must outlive this object.
    const CCab* cab;
    STLBasicString key;

    // The key is checked before its type is asked for.
    bool Is(CCab::Type type) const { return cab->KnownKey(key) && cab->GetType(key) == type; }
    bool Known() const { return cab->KnownKey(key); }
    // Nothing is converted: an integer 1 read as a boolean gives the default. GetRevCheckTrust
    // depends on this to tell the two types apart.
    bool Bool(bool def) const { return Is(CCab::kBool) ? cab->GetBool(key) : def; }
    int32_t Int(int32_t def) const { return Is(CCab::kInt) ? cab->GetInt(key) : def; }
    STLBasicString Text() const {
        if (Is(CCab::kString)) return cab->GetString(key);
        if (Is(CCab::kText)) return HxUtil::ToString(cab->GetText(key));
        return {};
    }
    // A copy of the sub-cabinet (GetCab itself hands out a view).
    CCab Cab() const {
        if (!Is(CCab::kCab)) return CCab();
        const CCab view = cab->GetCab(key);
        return CCab(view);
    }
};

// Where (section, key) stands in a cabinet of section cabinets.
struct Located {
    // Stays empty when the section is absent or is not a cabinet.
    std::optional<CCab> holder;
    STLBasicString leaf;

    Located(const CCab& root, const char* section, const char* key) {
        if (!root.KnownKey(section) || root.GetType(section) != CCab::kCab) return;
        const CCab sectionCab = root.GetCab(section);
        holder = HxUtil::FindKeyHolder(sectionCab, key, leaf);
    }
    bool Found() const { return holder && holder->KnownKey(leaf); }
    // Valid only after Found() is true, as it dereferences holder. The result points into this
    // object, so the Located must be kept while the Typed is used.
    Typed At() const { return Typed{&*holder, leaf}; }
};

} // namespace

// The answer for a context that does not override ToText.
STLBasicString IPrefContext::ToText() const {
    return kNoFunction;
}

// --- the wrapper ---

CPrefContext::CPrefContext(const IPrefContext& context) : held_(context.Clone()) {}
// The held context is cloned, so two wrappers share no state; an empty wrapper copies to an empty
// one.
CPrefContext::CPrefContext(const CPrefContext& other)
    : HxUtil::CBase(), IPrefContext(), held_(other.held_ ? other.held_->Clone() : nullptr) {}
CPrefContext& CPrefContext::operator=(const CPrefContext& other) {
    if (this != &other) {
        // Cloning comes before the swap, so an exception leaves this wrapper unchanged. The former
        // context is deleted with copy.
        CPrefContext copy(other);
        Swap(copy);
    }
    return *this;
}
CPrefContext::~CPrefContext() {
    delete held_;
}
void CPrefContext::Swap(CPrefContext& other) noexcept {
    std::swap(held_, other.held_);
}

bool CPrefContext::HasPref(const char* s, const char* k) const {
    // An empty wrapper has no preferences, and the getters below answer the default or an empty
    // value.
    return held_ && held_->HasPref(s, k);
}
bool CPrefContext::GetBool(const char* s, const char* k, bool def) const {
    return held_ ? held_->GetBool(s, k, def) : def;
}
int32_t CPrefContext::GetInt(const char* s, const char* k, int32_t def) const {
    return held_ ? held_->GetInt(s, k, def) : def;
}
STLBasicString CPrefContext::GetText(const char* s, const char* k) const {
    return held_ ? held_->GetText(s, k) : STLBasicString();
}
CCab CPrefContext::GetCab(const char* s, const char* k) const {
    return held_ ? held_->GetCab(s, k) : CCab();
}
void CPrefContext::ResetCertificates() {
    if (held_) held_->ResetCertificates();
}
void CPrefContext::PushCertificate(const HxCrypt::IBaseCert& cert) {
    if (held_) held_->PushCertificate(cert);
}
CPrefContext* CPrefContext::Clone() const {
    return new CPrefContext(*this);
}
STLBasicString CPrefContext::ToText() const {
    return held_ ? held_->ToText() : STLBasicString();
}

// --- the host's preferences ---

bool DefaultPrefContext::HasPref(const char* s, const char* k) const {
    return Jq_PrefsHasKey(s, k);
}
bool DefaultPrefContext::GetBool(const char* s, const char* k, bool def) const {
    return Jq_PrefsGetBool(s, k, def);
}
int32_t DefaultPrefContext::GetInt(const char* s, const char* k, int32_t def) const {
    return Jq_PrefsGetInt(s, k, def);
}
STLBasicString DefaultPrefContext::GetText(const char* s, const char* k) const {
    return Jq_PrefsGetString(s, k);
}
CCab DefaultPrefContext::GetCab(const char* s, const char* k) const {
    return Jq_PrefsGetCab(s, k);
}
STLBasicString DefaultPrefContext::DumpDefaults() const {
    return GetDefaultsCab().DumpToString();
}
CCab DefaultPrefContext::GetDefaultsCab() const {
    return Jq_PrefsCopyAll();
}

// --- a cabinet of overrides ---

bool CabPrefContext::HasPref(const char* s, const char* k) const {
    // A key counts as present whatever its type, so HasPref can be true where a getter still
    // answers its default.
    return Located(cab_, s, k).Found();
}
bool CabPrefContext::GetBool(const char* s, const char* k, bool def) const {
    const Located at(cab_, s, k);
    return at.Found() ? at.At().Bool(def) : def;
}
int32_t CabPrefContext::GetInt(const char* s, const char* k, int32_t def) const {
    const Located at(cab_, s, k);
    return at.Found() ? at.At().Int(def) : def;
}
STLBasicString CabPrefContext::GetText(const char* s, const char* k) const {
    const Located at(cab_, s, k);
    return at.Found() ? at.At().Text() : STLBasicString();
}
CCab CabPrefContext::GetCab(const char* s, const char* k) const {
    const Located at(cab_, s, k);
    return at.Found() ? at.At().Cab() : CCab();
}
STLBasicString CabPrefContext::ToText() const {
    return cab_.DumpToString();
}

// --- the validity model of the chain ---

namespace {
// Null arguments are ruled out first because strcmp does not accept them.
bool IsValidityModelKey(const char* s, const char* k) {
    return s && k && std::strcmp(s, "Orvane_Validation") == 0 &&
           std::strcmp(k, "ValidityModel") == 0;
}
} // namespace

bool ValidityModelCertificatePrefContext::HasPref(const char* s, const char* k) const {
    // Nothing is answered until a pushed certificate has carried the extension, so other contexts
    // can supply the model until then.
    return known_ && IsValidityModelKey(s, k);
}
int32_t ValidityModelCertificatePrefContext::GetInt(const char* s, const char* k,
                                                    int32_t def) const {
    return HasPref(s, k) ? model_ : def;
}
void ValidityModelCertificatePrefContext::ResetCertificates() {
    known_ = false;
    // This value is not handed out: while known_ is false, GetInt returns the caller's default.
    model_ = 999;
}
void ValidityModelCertificatePrefContext::PushCertificate(const HxCrypt::IBaseCert& cert) {
    const auto* model =
        HxCrypt::getCertExtension<HxCrypt::CValidityModel>(cert, HxCrypt::OIDRow::kValidityModel);
    // A certificate without the extension leaves the model of an earlier one in force until a
    // reset.
    if (!model) return;
    known_ = true;
    // The chain model is answered as 1, any other as 0.
    model_ = model->isChainModel() ? 1 : 0;
}

// --- preferences of the pushed certificates ---

STLBasicString CertStackPrefContext::OIDKey(const HxUtil::IConstText& dotted) {
    // The dotted text itself is turned into hex, not the encoded identifier; keys under
    // "CustomCertPrefs" must be written the same way.
    return HexText(HxUtil::ToBytesZ(dotted, 22));
}

namespace {
// The first identifier of the extension's pairs whose key the preferences hold.
template <class T>
STLBasicString FirstListedType(const HxCrypt::IBaseCert& cert, uint32_t row, const CCab& prefs) {
    const T* list = nullptr;
    try {
        list = HxCrypt::getCertExtension<T>(cert, row);
    } catch (const HxUtil::SimpleException& e) {
        // This one code goes on to the caller instead of being taken for an unreadable extension.
        if (e.Code() == 0x10000014u) throw;
        return {}; // an extension that does not decode names nothing
    }
    if (!list) return {};
    // The certificate's own order decides: if the preferences hold both its second and third
    // identifier, the second is used.
    for (const HxCrypt::CTVPair* pair : *list) {
        const STLBasicString key = CertStackPrefContext::OIDKey(pair->getType().toText());
        if (prefs.KnownKey(key)) return key;
    }
    return {};
}
} // namespace

// Chooses the one entry of prefs that applies to a certificate, the most specific first: the SHA-1
// identifier of its public key, then a certificate policy, then a QC statement. Only one key is
// returned, so a match on the public key hides entries for the policies. Empty means that no entry
// applies.
STLBasicString CertStackPrefContext::CertKey(const HxCrypt::IBaseCert& cert, const CCab& prefs) {
    if (cert.isPublicKeyCert()) {
        const STLBasicString key =
            HexText(cert.getPublicKey().computeKeyIdentifier(HxCrypt::SHA1AlgorithmID()));
        if (prefs.KnownKey(key)) return key;
    }
    STLBasicString key = FirstListedType<HxCrypt::CCertificatePolicies>(
        cert, HxCrypt::OIDRow::kCertificatePolicies, prefs);
    if (key.empty())
        key = FirstListedType<HxCrypt::CQCStatements>(cert, HxCrypt::OIDRow::kIdPeQcStatements,
                                                      prefs);
    return key;
}

void CertStackPrefContext::PushCertificate(const HxCrypt::IBaseCert& cert) {
    // Ageing comes before the new entries are added, so an entry has age 0 for the certificate
    // that brought it and 1 for the next one pushed. It happens even when this certificate has no
    // preferences of its own.
    for (auto& [key, list] : map_) {
        for (auto it = list.begin(); it != list.end();) {
            ++it->age;
            const Typed end{&it->cab, "End"};
            // End is the last age at which an entry applies: with End 1 it survives age 1 and is
            // erased on reaching 2. Without an integer End it does not expire by age.
            const bool expired = end.Is(CCab::kInt) &&
                                 static_cast<int64_t>(end.Int(0)) < static_cast<int64_t>(it->age);
            it = expired ? list.erase(it) : std::next(it);
        }
    }

    // Read straight from the host's preferences, so overrides in a composition do not affect which
    // entries a certificate brings.
    const CCab prefs = DefaultPrefContext().GetCab("HxPKI", "CustomCertPrefs");
    const STLBasicString certKey = CertKey(cert, prefs);
    if (certKey.empty()) return;
    // The nesting is section, then key, then entries numbered from 0; values that are not cabinets
    // are skipped on each level.
    const CCab sections = Typed{&prefs, certKey}.Cab();
    for (auto s = sections.Begin(); !(s == sections.End()); ++s) {
        if (s->second != CCab::kCab) continue;
        const CCab keys = sections.GetCab(s->first);
        for (auto k = keys.Begin(); !(k == keys.End()); ++k) {
            if (k->second != CCab::kCab) continue;
            const CCab entries = keys.GetCab(k->first);
            auto& list = map_[Key(s->first.str(), k->first.str())];
            // Counting stops at the first missing number: with 0, 1 and 3 present, 3 is not read.
            for (unsigned long i = 0; entries.KnownKey(HxUtil::CCabKey(i)); ++i) {
                const Typed e{&entries, HxUtil::CCabKey(i).str()};
                // Adding at the front puts later entries ahead: entry 1 is tried before entry 0,
                // and those of a newer certificate before those of an older one.
                if (e.Is(CCab::kCab)) list.push_front(CertStackPrefContext::Entry{0, e.Cab()});
            }
        }
    }
}

// Finds the first entry in force for a key, or null. The returned pointer leads into map_ and must
// not be kept past the next PushCertificate, which may erase the entry.
const CertStackPrefContext::Entry* CertStackPrefContext::Match(const char* section,
                                                               const char* key) const {
    const STLBasicString whole(key ? key : "");
    const auto colon = whole.find(':');
    const STLBasicString prefix = whole.substr(0, colon);
    // Only the first colon splits: "A:B:C" is looked up under "A", and the entry must then hold
    // the key "B:C". Without a colon any entry in force will do.
    const STLBasicString rest =
        colon == STLBasicString::npos ? STLBasicString() : whole.substr(colon + 1);
    auto it = map_.find(Key(section ? section : "", prefix));
    if (it == map_.end()) return nullptr;
    for (const Entry& e : it->second) {
        const int32_t start = Typed{&e.cab, "Start"}.Int(0);
        // With Start 1 an entry skips the certificate that brought it and applies from the next
        // one on; a missing Start counts as 0. The comparison is made in 64 bits with sign, so a
        // negative Start is met at once.
        if (static_cast<int64_t>(e.age) >= start && (rest.empty() || e.cab.KnownKey(rest)))
            return &e;
    }
    return nullptr;
}

bool CertStackPrefContext::HasPref(const char* s, const char* k) const {
    return Match(s, k) != nullptr;
}
bool CertStackPrefContext::GetBool(const char* s, const char* k, bool def) const {
    const Entry* e = Match(s, k);
    // A matching entry whose "Value" is absent or of another type still gives the default.
    return e ? Typed{&e->cab, "Value"}.Bool(def) : def;
}
int32_t CertStackPrefContext::GetInt(const char* s, const char* k, int32_t def) const {
    const Entry* e = Match(s, k);
    return e ? Typed{&e->cab, "Value"}.Int(def) : def;
}
STLBasicString CertStackPrefContext::GetText(const char* s, const char* k) const {
    const Entry* e = Match(s, k);
    return e ? Typed{&e->cab, "Value"}.Text() : STLBasicString();
}
CCab CertStackPrefContext::GetCab(const char* s, const char* k) const {
    const Entry* e = Match(s, k);
    return e ? Typed{&e->cab, "Value"}.Cab() : CCab();
}

STLBasicString CertStackPrefContext::ToText() const {
    STLBasicString out = "<CertStackPrefList>\n";
    for (const auto& [key, list] : map_)
        for (const Entry& e : list)
            out += e.cab.DumpToString();
    return out + "</CertStackPrefList>";
}

// --- the composition ---

PrefContextComposition::PrefContextComposition() = default;

PrefContextComposition::PrefContextComposition(const PrefContextComposition& other)
    : HxUtil::CBase(), IPrefContext() {
    // The destructor does not run for an object whose constructor throws, so the clones made so
    // far are freed here.
    try {
        for (const IPrefContext* c : other.list_)
            PushBack(*c);
        if (other.certStack_) certStack_ = new CertStackPrefContext(*other.certStack_);
        // A new object serves as well as a copy, since this context reads the host's preferences
        // on each call.
        if (other.defaults_) defaults_ = new DefaultPrefContext();
    } catch (...) {
        Clear();
        throw;
    }
}

PrefContextComposition::~PrefContextComposition() {
    Clear();
}

void PrefContextComposition::Clear() noexcept {
    // The pointers are nulled and the list emptied, so Clear may run again on the same object.
    delete std::exchange(defaults_, nullptr);
    delete std::exchange(certStack_, nullptr);
    for (IPrefContext* c : list_)
        delete c;
    list_.clear();
}

void PrefContextComposition::Insert(bool front, const IPrefContext& context) {
    // The composition owns a clone; the caller keeps its context, and later changes to it do not
    // show here.
    IPrefContext* copy = context.Clone();
    try {
        list_.insert(front ? list_.begin() : list_.end(), copy);
    } catch (...) {
        // The list did not take the clone, so it has to be freed before the exception goes on.
        delete copy;
        throw;
    }
}

void PrefContextComposition::PushFront(const IPrefContext& context) {
    Insert(true, context);
}

void PrefContextComposition::PushBack(const IPrefContext& context) {
    Insert(false, context);
}

// Takes ownership of stack and deletes the one held before; null just removes it.
void PrefContextComposition::SetCertStack(CertStackPrefContext* stack) {
    delete std::exchange(certStack_, stack);
}
void PrefContextComposition::SetDefaults(DefaultPrefContext* defaults) {
    delete std::exchange(defaults_, defaults);
}

// Fixes the precedence: the list from front to back, then the certificate stack, then the host's
// preferences. The first context that has the key answers alone; if its value is of another type,
// the getters give the default and do not ask the next context.
const IPrefContext* PrefContextComposition::Answering(const char* s, const char* k) const {
    for (const IPrefContext* c : list_)
        if (c->HasPref(s, k)) return c;
    if (certStack_ && certStack_->HasPref(s, k)) return certStack_;
    if (defaults_ && defaults_->HasPref(s, k)) return defaults_;
    return nullptr;
}

bool PrefContextComposition::HasPref(const char* s, const char* k) const {
    return Answering(s, k) != nullptr;
}
bool PrefContextComposition::GetBool(const char* s, const char* k, bool def) const {
    const IPrefContext* c = Answering(s, k);
    return c ? c->GetBool(s, k, def) : def;
}
int32_t PrefContextComposition::GetInt(const char* s, const char* k, int32_t def) const {
    const IPrefContext* c = Answering(s, k);
    return c ? c->GetInt(s, k, def) : def;
}
STLBasicString PrefContextComposition::GetText(const char* s, const char* k) const {
    const IPrefContext* c = Answering(s, k);
    return c ? c->GetText(s, k) : STLBasicString();
}
CCab PrefContextComposition::GetCab(const char* s, const char* k) const {
    const IPrefContext* c = Answering(s, k);
    return c ? c->GetCab(s, k) : CCab();
}

void PrefContextComposition::ResetCertificates() {
    // Both certificate calls reach the list and the stack, whose answers depend on what was
    // pushed; the host's preferences are not told.
    for (IPrefContext* c : list_)
        c->ResetCertificates();
    if (certStack_) certStack_->ResetCertificates();
}
void PrefContextComposition::PushCertificate(const HxCrypt::IBaseCert& cert) {
    for (IPrefContext* c : list_)
        c->PushCertificate(cert);
    if (certStack_) certStack_->PushCertificate(cert);
}

STLBasicString PrefContextComposition::ToText() const {
    STLBasicString out = "<CompositionList>";
    for (const IPrefContext* c : list_)
        out += "\n" + c->ToText();
    if (certStack_) out += "<CertStack>\n" + certStack_->ToText() + "</CertStack>";
    if (defaults_) out += "<DefaultPrefs>\n" + defaults_->DumpDefaults() + "</DefaultPrefs>";
    return out + "</CompositionList>";
}

void AddCertPrefs(PrefContextComposition& composition, const IPrefContext& context) {
    // At the front of the list, the context overrides everything already in the composition.
    composition.PushFront(context);
}
void AppendPrefContext(PrefContextComposition& composition, const IPrefContext& context) {
    // The context yields to those already listed but still comes before the certificate stack and
    // the host's preferences.
    composition.PushBack(context);
}

// Builds the standard composition, which the caller owns. The order of the three steps does not
// affect lookups, because Answering sets the precedence.
PrefContextComposition* PrefContext::Create() {
    auto* composition = new PrefContextComposition();
    try {
        composition->SetDefaults(new DefaultPrefContext());
        composition->SetCertStack(new CertStackPrefContext());
        // The validity model sits in the list, so a model found in a pushed certificate overrides
        // the host's setting.
        composition->PushBack(CPrefContext(ValidityModelCertificatePrefContext()));
    } catch (...) {
        // Parts already handed over are freed with the composition.
        delete composition;
        throw;
    }
    return composition;
}

} // namespace HxPKI
