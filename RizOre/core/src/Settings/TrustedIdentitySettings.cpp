/*
 * Moves trusted identities between the settings and the address book, and packs the trust members
 * of an identity into one integer. Loading exports the wanted book entries into a temporary
 * cabinet and reads the identities from there; saving looks up each certificate in the book and
 * removes or imports entries according to the element's state. The book is reached through
 * BookUse, which takes it from gSource if an acquire function is set there and otherwise from the
 * global layer.
 */
#include "RizOre/Settings/TrustedIdentitySettings.h"

#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/Settings/CabArrays.h"

#include "SectionBuild.h"

#include <HxCrypt/Certificates/Cert.h>

#include <algorithm>

namespace {

TrustedIdentityBookSource gSource;

struct Bit {
    const char* member;
    int32_t bit;
};
// Composing and applying the flags both walk this table, so a new row takes effect in both
// directions.
const Bit kTrustBits[] = {{"TrustForSign", 0x40},          {"TrustForCertify", 0x02},
                          {"TrustForDynamic", 0x04},       {"TrustForJS", 0x10},
                          {"TrustForCrossDomain", 0x80},   {"TrustForExternalStream", 0x100},
                          {"TrustForSilentPrint", 0x200},  {"TrustForWebLink", 0x400},
                          {"TrustForDataInjection", 0x800}, {"TrustForScriptInjection", 0x1000}};

// A use of the layer's book when it offers the operations; none is left taken otherwise.
ITrustedIdentityBook* LayerBook() {
    CRizOreGlobal* global = GetRizOreGlobal();
    IQvkAddressBook* held = global ? global->GetAddressBook() : nullptr;
    auto* book = dynamic_cast<ITrustedIdentityBook*>(held);
    // A held book of another type was still acquired, so it is given back here; BookUse sees null
    // and does not release it again.
    if (held && !book) global->ReleaseAddressBook();
    return book;
}
void ReleaseLayerBook() {
    if (CRizOreGlobal* global = GetRizOreGlobal()) global->ReleaseAddressBook();
}

// One use of the book, released on every way out.
class BookUse {
public:
    BookUse() : book(gSource.acquire ? gSource.acquire() : LayerBook()) {}
    ~BookUse() {
        // A source's release runs even when its acquire returned null, so it has to cope with
        // that.
        if (gSource.release)
            gSource.release();
        else if (!gSource.acquire && book)
            ReleaseLayerBook();
    }
    BookUse(const BookUse&) = delete;
    BookUse& operator=(const BookUse&) = delete;
    ITrustedIdentityBook* book;
};

// The identity as a contact data set without its "Certs": the book reads the certificate
// from the setting's own bytes.
CHxCab ContactWithoutCertificate(CabTrustedIdentity& identity, const settings::SaveContext& context) {
    CHxCab contact;
    contact.EnsureCab();
    // CertFile is stored at Certs/0, which puts it under the top-level child Certs that is skipped
    // here.
    for (CabKey* child : identity.children)
        if (child->key != "Certs") child->save(contact, context);
    return contact;
}

} // namespace

TrustedIdentityBookSource SetTrustedIdentityBookSource(TrustedIdentityBookSource source) {
    // The former source is returned so that a caller can put it back afterwards.
    TrustedIdentityBookSource old = gSource;
    gSource = source;
    return old;
}

bool ITrustedIdentity::isTrustedForSystemOperations() {
    for (const char* name : {"TrustForCrossDomain", "TrustForExternalStream", "TrustForSilentPrint",
                             "TrustForWebLink", "TrustForDataInjection", "TrustForScriptInjection"})
        if (auto* b = memberAs<BoolSetting>(name); b && b->isSet() && b->getValue()) return true;
    return false;
}

int32_t CabTrustSettings::composeTrustFlags() {
    // 0x20 is present whatever the members say, and the array's load requires it. With
    // TrustForSign and TrustForJS on, the result is 0x20 | 0x40 | 0x10 = 0x70.
    int32_t flags = 0x20;
    for (const Bit& b : kTrustBits)
        if (auto* v = dynamic_cast<BoolSetting*>(identity.getMember(b.member));
            v && v->isSet() && v->getValue())
            flags |= b.bit;
    return flags;
}

void CabTrustSettings::applyTrustFlags(int32_t flags) {
    // Clear bits are written as 0 and not skipped: 0x62 turns on TrustForSign and TrustForCertify
    // and gives the other listed members 0.
    for (const Bit& b : kTrustBits)
        if (auto* v = dynamic_cast<BoolSetting*>(identity.getMember(b.member)))
            v->setValue((flags & b.bit) ? 1 : 0);
}

void CabTrustSettings::save(CHxCab& parent, const settings::SaveContext&) {
    parent.EnsureCab();
    parent.PutInt(key.c_str(), composeTrustFlags());
}

void CabTrustSettings::load(CHxCab& parent) {
    if (CabHasKeyOfType(parent, key, 1)) applyTrustFlags(parent.GetInt(key.c_str(), 0));
}

CabTrustedIdentity::CabTrustedIdentity(const std::string& key) : CabSetting(key) {
    settings::BuildCabMembers(*this, *this,
                              {{"CertFile", "Certs/0"},
                               {"CMSFile", "CMS/Certs/0"},
                               {"PolicyDesc", "Policy/0/PolicyUFName"},
                               {"PolicyOIDs", "Policy/0/PolicyOID"}});
    // The trust node finds these members through getMember and passes over null values, so without
    // this step no trust would be read or composed.
    CreateGenericMembers(*this); // the trusts, which only the trust node reads and writes
    settings::AddCabValue(*this, "Trust/0", new CabTrustSettings(*this));
}

XMLTrustedIdentity::XMLTrustedIdentity(const std::string& name) : XMLTag(name) {
    // Each trust has its own element in the file, while the preferences keep them together in the
    // single Trust/0 integer.
    settings::BuildXMLMembers(
        *this, *this, true,
        {{"CertFile", "Certificate"},
         {"CMSFile", "CMS/Certificate"},
         {"TrustForSign", "Trust/Root"},
         {"TrustForCertify", "Trust/CertifiedDocuments"},
         {"TrustForDynamic", "Trust/DynamicContent"},
         {"TrustForJS", "Trust/JavaScript"},
         {"TrustForCrossDomain", "Trust/SystemOperations/CrossDomain"},
         {"TrustForExternalStream", "Trust/SystemOperations/ExternalStream"},
         {"TrustForSilentPrint", "Trust/SystemOperations/SilentPrint"},
         {"TrustForWebLink", "Trust/SystemOperations/WebLink"},
         {"TrustForDataInjection", "Trust/SystemOperations/DataInjection"},
         {"TrustForScriptInjection", "Trust/SystemOperations/ScriptInjection"},
         {"PolicyDesc", "PolicyRestrictions/Description"},
         {"PolicyOIDs", "PolicyRestrictions/CertificatePolicies", "OID"}});
}

ISettingsValue* CabTrustedIdentityArray::appendNew() {
    return append(new CabTrustedIdentity(settings::DecimalKey(count())));
}

void CabTrustedIdentityArray::load(CHxCab&) {
    CHxCab collection;
    {
        // The inner scope releases the book before the elements are loaded from the exported
        // copies.
        BookUse use;
        if (!use.book) return;
        size_t n = 0;
        for (const ITrustedIdentityBook::Entry& e : use.book->Entries()) {
            // Trust 0x60 passes, 0x40 lacks the required bit, and exactly 0x68 is left out
            // although it has the bit.
            if (e.type != 1 || !(e.trust & 0x20) || e.trust == 0x68) continue;
            CHxCab exported = use.book->ExportEntry(e.id);
            if (exported.IsEmpty()) continue;
            // n grows only for exported entries, so the keys run from 0 without gaps and the loop
            // below can rebuild them from NumKeys.
            PutSubCab(collection, settings::DecimalKey(n++), exported);
        }
    }
    for (int32_t i = 0, n = collection.NumKeys(); i < n; ++i)
        append(new CabTrustedIdentity(settings::DecimalKey(static_cast<size_t>(i))))->load(collection);
}

void CabTrustedIdentityArray::save(CHxCab&, const settings::SaveContext& context) {
    if (state == settings::kUnset) return;
    // The book is opened only when there are identities to give it.
    const bool anything = std::any_of(elements.begin(), elements.end(), [](ISettingsValue* e) {
        auto* identity = dynamic_cast<CabTrustedIdentity*>(e);
        return identity && identity->getCertFile() && identity->getCertFile()->isSet() &&
               identity->getCertFile()->getValue().Size() != 0;
    });
    if (!anything) return;
    BookUse use;
    if (!use.book) return;
    for (ISettingsValue* e : elements) {
        auto* identity = dynamic_cast<CabTrustedIdentity*>(e);
        if (!identity || !identity->getCertFile() || !identity->getCertFile()->isSet()) continue;
        const HxUtil::CMemBlob der = identity->getCertFile()->getValue(); // shared, not copied
        if (der.Size() == 0) continue;
        const CHxCab contact = ContactWithoutCertificate(*identity, context);
        std::string found;
        {
            // If decoding throws, BookUse still releases the book, but changes made for identities
            // earlier in the loop are not undone here.
            const HxCrypt::CCert cert(der); // a certificate that does not decode raises
            found = use.book->FindCertificate(cert.getEncoded());
        }
        // Replace removes the found entry and then imports the new one, delete stops after the
        // removal, and set imports without removing. With no match found, replace acts as a plain
        // import.
        if (!found.empty() && (e->state == settings::kReplace || e->state == settings::kDelete))
            use.book->RemoveEntry(found);
        if (e->state == settings::kSet || e->state == settings::kReplace)
            use.book->ImportCertificate(der, contact);
    }
}
