/*
 * Lays out the general digital-ID settings and the attribute certificates for both forms of
 * storage, the host cabinets and XML. The constructors pair each member with its cabinet path or
 * XML path, and the shared builders make the nodes. Attribute certificates need more: each is a
 * sub-cabinet whose key is the array's key, a colon and a certificate hash, so the array's load
 * takes the hash out of the key and its save builds the key from the hash.
 */
#include "RizOre/Settings/DigitalIDSettings.h"

#include "RizOre/Settings/SettingsText.h"

#include "SectionBuild.h"

#include <cctype>

using settings::BuildCabMembers;
using settings::BuildXMLMembers;

CabDigitalIDsGeneral::CabDigitalIDsGeneral(const std::string& key) : CabSetting(key) {
    BuildCabMembers(*this, *this,
                    {{"URL", "@RizOre/DefEnrollmentURL"},
                     {"DefDir", "@QvkHandler/DefDirectory"},
                     {"SigProv", "@QvkHandler/CredSign/CredProvider"},
                     {"DefSig", "@QvkHandler/CredSign/CertSHA1"},
                     {"EncryptProv", "@QvkHandler/CredCrypt/CredProvider"},
                     {"DefEncrypt", "@QvkHandler/CredCrypt/CertSHA1"}});
}

XMLDigitalIDsGeneral::XMLDigitalIDsGeneral(const std::string& name) : XMLTag(name) {
    BuildXMLMembers(*this, *this, false,
                    {{"URL", "Default/EnrollmentURL"},
                     {"DefDir", "Default/Directory"},
                     {"SigProv", "Default/Signing/Provider"},
                     {"DefSig", "Default/Signing/ID"},
                     {"EncryptProv", "Default/Encryption/Provider"},
                     {"DefEncrypt", "Default/Encryption/ID"}});
}

CabAttributeCertificate::CabAttributeCertificate(const std::string& key) : CabSetting(key) {
    BuildCabMembers(*this, *this,
                    {{"SelectedCertificate", "SelectedAttributeCerts"},
                     {"OtherCertificate", "OtherAttributeCerts"}});
    // Must supply the hash member, because load of the array sets it and save reads it, though no
    // cabinet entry stands for it.
    CreateGenericMembers(*this); // the hash is the entry's key, not a value of it
}

XMLAttributeCertificate::XMLAttributeCertificate(const std::string& name) : XMLTag(name) {
    BuildXMLMembers(*this, *this, false,
                    {{"AttributeCertificateKey", "ParentCertHash"},
                     {"SelectedCertificate", "Selected", "Cert"},
                     {"OtherCertificate", "Other", "Cert"}});
}

namespace {

// The 40 upper-case hex digits of a hash key; empty when it is no SHA-1 in hex.
std::string HashKey(std::string text) {
    if (text.size() != 40) return "";
    for (char& c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return "";
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

} // namespace

// The hash is not known yet, so the key ends at the colon until save completes it.
ISettingsValue* CabAttributeCertificateArray::appendNew() {
    return append(new CabAttributeCertificate(key + ":"));
}

// Walks all keys of the parent and takes those that start with the array's key and a colon, hold a
// cabinet and end in a valid hash; the rest are left alone.
void CabAttributeCertificateArray::load(CHxCab& parent) {
    for (int32_t i = 0; !parent.IsEmpty() && i < parent.NumKeys(); ++i) {
        const char* k = parent.GetKeyAt(i);
        const std::string name = k ? k : "";
        if (name.rfind(key + ":", 0) != 0 || !CabHasKeyOfType(parent, name, 8)) continue;
        const std::string hash = HashKey(name.substr(key.size() + 1));
        if (hash.empty()) continue;
        auto* entry = append(new CabAttributeCertificate(name));
        entry->load(parent);
        // Set after the entry has loaded, from the key and not from the cabinet's contents.
        entry->getAttributeCertificateKey()->setValue(hash);
    }
}

void CabAttributeCertificateArray::save(CHxCab& parent, const settings::SaveContext& context) {
    if (state == settings::kUnset) return;
    for (ISettingsValue* e : elements) {
        auto* cert = dynamic_cast<CabAttributeCertificate*>(e);
        if (!cert || !e->isSet() || !cert->getAttributeCertificateKey()) continue;
        const std::string hash = HashKey(cert->getAttributeCertificateKey()->getValue());
        if (hash.empty()) continue;
        cert->key = key + ":" + hash;
        const bool stored = CabHasKeyOfType(parent, cert->key, 8);
        // A plain set does not overwrite: only replace and delete touch an entry that is already
        // stored.
        if (e->state == settings::kSet && stored) continue; // the stored entry stays
        CHxCab entry = CopySubCab(parent, cert->key);
        // Both lists are dropped before the new ones are written, so a list missing from the new
        // value does not keep its old contents. Other keys of the entry survive, on delete as
        // well.
        for (const char* list : {"SelectedAttributeCerts", "OtherAttributeCerts"})
            if (!entry.IsEmpty() && entry.HasKey(list)) entry.RemoveKey(list);
        if (e->state != settings::kDelete)
            for (CabKey* list : cert->children)
                list->save(entry, context);
        // Nothing left to store: a holder without a cabinet and a cabinet without keys are treated
        // alike, and an entry that was stored is removed.
        if (entry.IsEmpty() || entry.NumKeys() == 0) {
            if (stored) parent.RemoveKey(cert->key.c_str());
            continue;
        }
        PutSubCab(parent, cert->key, entry);
    }
}
