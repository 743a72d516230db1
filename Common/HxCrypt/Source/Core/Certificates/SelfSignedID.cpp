// The self-signed digital-ID builder.
#include "BlobWipe.h"
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Certificates/CertFactory.h>
#include <HxCrypt/Extensions/CodecSequenceOf.h>
#include <HxCrypt/Certificates/GeneralName.h>
#include <HxCrypt/Keys/KeyPair.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Extensions/PolicyExtensions.h>
#include <HxCrypt/Certificates/SelfSignedID.h>
#include <HxCrypt/Extensions/ValidationExtensions.h>

#include <Jq_TimeImpl.h>

#include <memory>

namespace HxCrypt {

namespace {

using HxUtil::CCab;
using HxUtil::CText;

// The subject attributes by specification key, in the order they are written.
struct NameKey {
    const char* key;
    uint32_t row;
};
// The table order is the order of the attributes in the subject, so moving a row changes the
// encoded name of new certificates.
constexpr NameKey kNameKeys[] = {
    {"cn", OIDRow::kCommonName},
    {"o", OIDRow::kOrganizationName},
    {"ou", OIDRow::kOrganizationalUnitName},
    {"e", OIDRow::kEmailAddress},
    {"c", OIDRow::kCountryName},
    {"name", OIDRow::kName},
    {"sn", OIDRow::kSurname},
    {"givenName", OIDRow::kGivenName},
    {"initials", OIDRow::kInitials},
    {"generationQualifier", OIDRow::kGenerationQualifier},
    {"dnQualifier", OIDRow::kDnQualifier},
    {"l", OIDRow::kLocalityName},
    {"st", OIDRow::kStateOrProvinceName},
    {"title", OIDRow::kTitle},
    {"serialNumber", OIDRow::kSerialNumber},
    {"dc", OIDRow::kDomainComponent},
    {"pseudonym", OIDRow::kPseudonym},
    {"businessCategory", OIDRow::kBusinessCategory},
    {"street", OIDRow::kStreetAddress},
    {"postalCode", OIDRow::kPostalCode},
    {"postalAddress", OIDRow::kPostalAddress},
    {"placeOfBirth", OIDRow::kPlaceOfBirth},
    {"gender", OIDRow::kGender},
    {"countryOfCitizenship", OIDRow::kCountryOfCitizenship},
    {"countryOfResidence", OIDRow::kCountryOfResidence},
    {"nameAtBirth", OIDRow::kNameAtBirth},
};

struct AltKey {
    const char* key;
    uint32_t row;
};
// These keys are looked up in the "oRDN" cabinet beside the subject keys, not in the outer
// specification, despite their prefix.
constexpr AltKey kAltKeys[] = {
    {"certspec:altcn", OIDRow::kCommonName},
    {"certspec:alto", OIDRow::kOrganizationName},
    {"certspec:altou", OIDRow::kOrganizationalUnitName},
};

bool IsText(const CCab& cab, const char* key) {
    // An absent key ends here, before its type is asked for.
    if (!cab.KnownKey(key)) return false;
    const CCab::Type t = cab.GetType(key);
    return t == CCab::kText || t == CCab::kString;
}

CText TextOf(const CCab& cab, const char* key) {
    // Call only after IsText has accepted the key: whatever is not kText is read as a string.
    return cab.GetType(key) == CCab::kText ? cab.GetText(key) : CText(cab.GetString(key));
}

bool FlagOr(const CCab& cab, const char* key, bool absent) {
    // The default stands in only for a missing key; a key that is present and false stays false.
    return cab.KnownKey(key) ? cab.GetBool(key) : absent;
}

// The marker extension of this plug-in's digital IDs: OrvaneArc.1.1.10, value NULL.
COID MarkerOID() {
    return COID(OIDRow::kPrivateArc_1_1_10);
}

// PolicyInformation { policyIdentifier, policyQualifiers } for "oCPS".
void AddPolicy(const CCab& cps, IExtensions& extensions) {
    // Both qualifiers are optional and independent, so the policy may carry none, one or two of
    // them. The caller has already checked that "oid" is text.
    CPolicyQualifiers qualifiers;
    if (IsText(cps, "url"))
        qualifiers.push_back(
            new CTVPair(COID(OIDRow::kIdQtCps), CCPSQualifier(TextOf(cps, "url"))));
    if (IsText(cps, "notice"))
        qualifiers.push_back(
            new CTVPair(COID(OIDRow::kIdQtUnotice), CUserNoticeQualifier(TextOf(cps, "notice"))));
    CCertificatePolicies policies;
    policies.push_back(new CTVPair(COID(TextOf(cps, "oid")), qualifiers));
    extensions.add(COID(OIDRow::kCertificatePolicies), false, policies);
}

// The same otherName general names in a subjectAltName and an issuerAltName.
void AddAltNames(const CCab& rdn, IExtensions& extensions) {
    CSubjectAltName subjectAlt;
    CIssuerAltName issuerAlt;
    for (const AltKey& k : kAltKeys) {
        if (!IsText(rdn, k.key)) continue;
        const CText text = TextOf(rdn, k.key);
        if (HxUtil::IsEmpty(text)) continue;
        // An otherName value sits under an explicit [0]: the text "Ann" becomes A0 05 0C 03 41 6E
        // 6E, a UTF8String inside the tag.
        const HxUtil::CMemBlob value = BER::encodeToBlob(
            BER::newExplicitTagger(BER::newTextEncoder(text, BER::kTagUTF8String), 0));
        const CGeneralName name{CTVPair(COID(k.row), value)};
        // Each list gets an object of its own, so the two extensions share no element.
        subjectAlt.push_back(new CGeneralName(name));
        issuerAlt.push_back(new CGeneralName(name));
    }
    // Both lists are filled in step, so testing one covers both. With no alternative text neither
    // extension is added, as GeneralNames must hold at least one name.
    if (subjectAlt.empty()) return;
    extensions.add(COID(OIDRow::kSubjectAltName), false, subjectAlt);
    extensions.add(COID(OIDRow::kIssuerAltName), false, issuerAlt);
}

} // namespace

// The random bytes as the content of a minimal unsigned INTEGER; all zeros give 1, since a
// serial number is positive.
HxUtil::CMemBlob positiveSerial(const HxUtil::IConstMem& random) {
    // Encoding and reading back does the trimming: 00 00 8F 01 loses its surplus zeros but keeps
    // one, giving 00 8F 01, because a leading 8F alone would read as negative. Ten input bytes
    // thus give at most eleven, within the twenty octets X.509 profiles allow for a serial number.
    const HxUtil::CMemBlob der = BER::encodeToBlob(BER::newUnsignedIntegerEncoder(random));
    BER::CDecoder d(der);
    HxUtil::CMemBlob out = d.readIntegerBytes();
    if (out.Size() == 1 && out.Data()[0] == 0) return HxUtil::CMemBlob("\x01", 1);
    return out;
}

SelfSignedID buildSelfSignedCert(const CCab& spec) {
    const int32_t bits = spec.KnownKey("certspec:keysize") ? spec.GetInt("certspec:keysize") : 1024;
    // A negative size is turned into 1 before the cast, since -1 would otherwise become 4294967295
    // bits; zero is passed on as it is.
    CKeyPair pair = generateKeyPair(COID(OIDRow::kRsaEncryption), uint32_t(bits < 0 ? 1 : bits));

    const CCab rdn = spec.GetCab("oRDN");
    CCertName name;
    // An empty text is no attribute: a directory string is never empty.
    for (const NameKey& k : kNameKeys)
        if (IsText(rdn, k.key) && !HxUtil::IsEmpty(TextOf(rdn, k.key)))
            name.addAttribute(COID(k.row), TextOf(rdn, k.key));

    // The name and private key given here are the issuer's. The same name and the matching public
    // key go to createCertificate below as the subject's, and that makes the certificate
    // self-signed.
    std::unique_ptr<CCertFactoryImpl> factory(
        createCertFactory(name, pair.privateKey, CAlgorithmID(SHA1WithRSAParams())));
    // A reference into the factory, so the extensions must be added before createCertificate runs
    // and the factory must outlive their use.
    IExtensions& extensions = factory->getExtensions();

    // Bit 0 is digitalSignature and bit 3 keyEncipherment. Both are on unless the specification
    // turns them off, and together they give the octet 0x90.
    CUsageBits usage;
    if (FlagOr(spec, "certspec:signing", true)) usage.setBit(0, true);
    if (FlagOr(spec, "certspec:encrypt", true)) usage.setBit(3, true);
    extensions.add(COID(OIDRow::kKeyUsage), false, usage);
    extensions.add(MarkerOID(), false, CQvklineCredential());
    // A policy is added only when "oCPS" is a cabinet with a textual "oid"; anything else is
    // passed over without an error.
    if (spec.KnownKey("oCPS") && spec.GetType("oCPS") == CCab::kCab) {
        const CCab cps = spec.GetCab("oCPS");
        if (IsText(cps, "oid")) AddPolicy(cps, extensions);
    }
    AddAltNames(rdn, extensions);

    // Ten random bytes, made a positive and minimal INTEGER.
    const HxUtil::CMemBlob serial = positiveSerial(RandomBlob(10));
    // Read once, so that both ends of the validity period count from the same instant.
    const HxUtil::CTime now;
    const HxUtil::CMemBlob der =
        createCertificate(*factory, pair.publicKey, name, serial, now, addYears(now, 5));

    SelfSignedID id;
    id.certificate = CCert(der).getEncoded();
    // The encoded key lies in an ordinary blob only until the CSecData is built from it. The wipe
    // has to come after that, because it destroys the bytes the CSecData is made from.
    HxUtil::CMemBlob key = pair.privateKey.getEncoded();
    id.privateKey = CSecData(key);
    WipeBlob(key);
    return id;
}

bool PasswordTimeout::expired() const {
    // A timeout of zero, or no recorded use, counts as expired, so the password is then asked for
    // again each time this is consulted.
    if (timeout_ == 0 || !lastUse_) return true;
    // The seconds are added to a local time, and the comparison is strict: last use at 12:00:00
    // with a timeout of 300 is still valid at 12:05:00 and expired at 12:05:01.
    HxUtil::CTime deadline(*lastUse_);
    Jq_TimeAddSeconds(const_cast<CHxDate*>(deadline.Date()), timeout_);
    return deadline < HxUtil::CTime();
}

} // namespace HxCrypt
