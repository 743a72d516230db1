// Key-usage texts, e-mail attributes and the basic certificate profile test.
#include <RizOreDialogs/DialogUtils.h>

#include "StringTable.h"

#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Certificates/GeneralName.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Keys/PublicKey.h>

namespace {

namespace R = HxCrypt::OIDRow;

// The names of key-usage bits 0 to 8 (RFC 5280).
constexpr const char* kUsageNames[] = {
    "IDS_KeyUsage_digitalSignature", "IDS_KeyUsage_nonRepudiation", "IDS_KeyUsage_keyEncipherment",
    "IDS_KeyUsage_dataEncipherment", "IDS_KeyUsage_keyAgreement",   "IDS_KeyUsage_keyCertSign",
    "IDS_KeyUsage_cRLSign",          "IDS_KeyUsage_encipherOnly",   "IDS_KeyUsage_decipherOnly",
};

uint16_t StringID(const char* name) {
    return static_cast<uint16_t>(StringTableNumber(name));
}

// The separator goes in front of a name only when the text already holds something, so the caller
// must start from an empty text. Bits 0 and 5 give the digitalSignature name, the separator, then
// the keyCertSign name.
void AppendKeyUsageName(CHxText& text, uint32_t bit) {
    if (!text.IsEmpty()) text.Append(StringID("IDS_KeyUsage_separator"));
    text.Append(StringID(kUsageNames[bit]));
}

// No otherName, x400Address or ediPartyName among the names.
bool AltNamesArePlain(const HxCrypt::CGeneralNames* names) {
    // A certificate without the extension has no names to object to, so it passes.
    if (!names) return true;
    for (const HxCrypt::CGeneralName* n : *names) {
        const int32_t kind = n->type();
        if (kind == HxCrypt::CGeneralName::kOtherName ||
            kind == HxCrypt::CGeneralName::kX400Address ||
            kind == HxCrypt::CGeneralName::kEdiPartyName)
            return false;
    }
    return true;
}

} // namespace

void BuildKeyUsageText(const HxCrypt::CCert& certificate, CHxText& text) {
    // Whatever the caller's text held is dropped first, or AppendKeyUsageName would begin with a
    // separator.
    text.MakeEmpty();
    const auto* usage = HxCrypt::getCertExtension<HxCrypt::CUsageBits>(certificate);
    if (!usage) {
        text.LoadString(StringID("IDS_KeyUsage_none"));
        return;
    }
    // Ascending bits give the RFC order. An extension with none of the nine bits set leaves the
    // text empty; the "none" string is for a missing extension only.
    for (uint32_t bit = 0; bit < std::size(kUsageNames); ++bit)
        if (usage->isSet(bit)) AppendKeyUsageName(text, bit);
}

HxUtil::CText GetEmailAttributeText(const HxCrypt::CCertName& name) {
    return name.getAttributeText(HxCrypt::COID(R::kEmailAddress));
}

bool IsBasicProfileCertificate(const HxCrypt::CCert& certificate) {
    try {
        // The limit is inclusive: 1024 bits pass and 1025 fail.
        if (certificate.getPublicKey().getKeySizeInBits() > 1024) return false;
        if (!HxUtil::IsEmpty(GetEmailAttributeText(certificate.getSubject())) ||
            !HxUtil::IsEmpty(GetEmailAttributeText(certificate.getIssuer())))
            return false;
        return AltNamesArePlain(HxCrypt::getCertExtension<HxCrypt::CSubjectAltName>(
                   certificate, R::kSubjectAltName)) &&
               AltNamesArePlain(HxCrypt::getCertExtension<HxCrypt::CIssuerAltName>(
                   certificate, R::kIssuerAltName));
    } catch (...) {
        // An exception from reading the key, a name or an extension becomes a plain no, so callers
        // need no handler of their own.
        return false;
    }
}
