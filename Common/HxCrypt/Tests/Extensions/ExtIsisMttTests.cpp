// The ISIS-MTT readers: optional authorities, naming authorities and profession fields, the
// empty encodings of the read-only values, and the declaration of majority written back.
#include "Asn1TestSupport.h"
#include "VectorsTests.h"

#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/Attributes/DirectoryAttributes.h>
#include <HxCrypt/Extensions/ISISMTTAdmissions.h>
#include <HxCrypt/Extensions/ISISMTTSyntaxes.h>

#include <memory>
#include <optional>
#include <string>

using asn1test::Bytes;
using asn1test::FailureOf;
using asn1test::Hex;
using HxUtil::CMemBlob;
using vectors::Utf8;

namespace {

// One element of the given tag around the children (short-form length).
std::string Tlv(const std::string& tag, const std::string& body = "") {
    const CMemBlob bytes = Bytes(body);
    const uint8_t length = static_cast<uint8_t>(bytes.Size());
    // Tlv("13", "31 32 33") gives "13 03 31 32 33", and an empty body gives "30 00" with no
    // trailing space. The length is a single byte, so a body must stay below 128 bytes to be valid
    // DER.
    return tag + " " + Hex(CMemBlob(&length, 1)) + (bytes.Size() ? " " + Hex(bytes) : "");
}

// Profession items holding "Lawyer", and a URI general name "a:b" (made after the host is up).
std::string Items() {
    return Tlv("30", Tlv("0C", "4C 61 77 79 65 72"));
}
std::string Uri() {
    return Tlv("86", "61 3A 62");
}

class ExtIsisMttTest : public asn1test::HostTest {};

TEST_F(ExtIsisMttTest, AdmissionSyntaxLayers) {
    // No admission authority at the top; an Admissions with only professionInfos.
    const std::string info = Tlv("30", Items() + " " + Tlv("13", "31 32 33"));
    // From the inside out, the four wrappers around info are the list of professionInfos, the
    // Admissions, contentsOfAdmissions and the outer syntax. One wrapper more or less would shift
    // each layer and the decode would read the wrong element.
    const HxCrypt::CAdmissionExtension bare(
        Bytes(Tlv("30", Tlv("30", Tlv("30", Tlv("30", info))))));
    EXPECT_FALSE(bare.admissionAuthority());
    ASSERT_EQ(bare.contentsOfAdmissions().size(), 1u);
    const HxCrypt::CAdmissions& admissions = *bare.contentsOfAdmissions().front();
    EXPECT_FALSE(admissions.admissionAuthority());
    EXPECT_FALSE(admissions.namingAuthority());
    const HxCrypt::CProfessionInfo& profession = *admissions.professionInfos().front();
    EXPECT_EQ(Utf8(profession.professionItems().front()->text()), "Lawyer");
    EXPECT_TRUE(profession.professionOIDs().empty());
    EXPECT_EQ(Utf8(*profession.registrationNumber()), "123");
    EXPECT_FALSE(profession.addProfessionInfo());
    // The value is read-only: encoding it gives an empty blob, not an empty SEQUENCE, so a decoded
    // admission cannot be written back.
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(bare)), "");

    // Everything present.
    const std::string naming =
        Tlv("30", "06 02 2A 03 " + Tlv("16", "68 3A 2F 2F 6E") + " " + Tlv("13", "4E 41"));
    // The fields follow the order of the type: naming authority under [0], items, two OIDs,
    // registration number "9" and an OCTET STRING as addProfessionInfo.
    const std::string full =
        Tlv("30", Tlv("A0", naming) + " " + Items() + " " + Tlv("30", "06 01 2A 06 01 2B") + " " +
                      Tlv("13", "39") + " " + Tlv("04", "AB"));
    // The authority is a bare general name at the top level, but inside an Admissions it is
    // wrapped in [0], with the naming authority in [1]. The tags are needed there because both
    // fields are optional.
    const HxCrypt::CAdmissionExtension rich(
        Bytes(Tlv("30", Uri() + " " +
                            Tlv("30", Tlv("30", Tlv("A0", Uri()) + " " + Tlv("A1", naming) + " " +
                                                    Tlv("30", full))))));
    EXPECT_EQ(Utf8(rich.admissionAuthority()->getURI()), "a:b");
    const HxCrypt::CAdmissions& a = *rich.contentsOfAdmissions().front();
    EXPECT_EQ(Utf8(a.admissionAuthority()->getURI()), "a:b");
    EXPECT_EQ(a.namingAuthority()->id().toDotted(), "1.2.3");
    EXPECT_EQ(Utf8(a.namingAuthority()->url()), "h://n");
    EXPECT_EQ(Utf8(a.namingAuthority()->text().text()), "NA");
    const HxCrypt::CProfessionInfo& p = *a.professionInfos().front();
    EXPECT_TRUE(p.namingAuthority());
    EXPECT_EQ(p.professionOIDs().size(), 2u);
    // The accessor gives the content of the OCTET STRING, AB, without the 04 01 header.
    EXPECT_EQ(Hex(*p.addProfessionInfo()), "AB");
    // A copy is deep.
    const HxCrypt::CAdmissionExtension copy(rich);
    EXPECT_EQ(Utf8(copy.contentsOfAdmissions().front()->namingAuthority()->url()), "h://n");
}

TEST_F(ExtIsisMttTest, NamingAuthorityAndLeftovers) {
    const HxCrypt::CNamingAuthority textOnly(Bytes(Tlv("30", Tlv("0C", "41"))));
    // A missing id or url is not an error; it reads as an empty OID or empty text, so callers have
    // to test for emptiness.
    EXPECT_TRUE(textOnly.id().toDotted().empty());
    EXPECT_EQ(Utf8(textOnly.url()), "");
    EXPECT_EQ(Utf8(textOnly.text().text()), "A");
    // Missing professionItems; an element after addProfessionInfo.
    EXPECT_EQ(FailureOf([] { HxCrypt::CProfessionInfo(Bytes("30 00")); }).code, BER::kDecodeError);
    // 04 00 is an empty but valid addProfessionInfo. The NULL after it belongs to no field, so the
    // whole value is refused.
    EXPECT_EQ(FailureOf([&] {
                  HxCrypt::CProfessionInfo(Bytes(Tlv("30", Items() + " 04 00 05 00")));
              }).code,
              BER::kDecodeError);
}

TEST_F(ExtIsisMttTest, ProcurationMonetaryLimitAndMajority) {
    // A directory name is [4] around a full Name, here a single common name "P". The extra layer
    // is there because Name is itself a CHOICE and cannot be tagged implicitly.
    const std::string dirName =
        Tlv("A4", Tlv("30", Tlv("31", Tlv("30", "06 03 55 04 03 " + Tlv("0C", "50")))));
    // The string types differ on purpose: PrintableString 44 45 reads as "DE", and the two-byte
    // BMPString unit 00 58 comes back as the UTF-8 text "X".
    const HxCrypt::CProcurationExtension third(
        Bytes(Tlv("30", Tlv("A1", Tlv("13", "44 45")) + " " + Tlv("A2", Tlv("1E", "00 58")) + " " +
                            Tlv("A3", dirName))));
    EXPECT_EQ(Utf8(*third.country()), "DE");
    EXPECT_EQ(Utf8(third.typeOfSubstitution()->text()), "X");
    EXPECT_EQ(third.thirdPerson()->type(), HxCrypt::CGeneralName::kDirectoryName);
    EXPECT_FALSE(third.certRef());
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(third)), "");
    // An IssuerSerial shares the [3] wrapper with the third person's general name. The inner tag
    // tells them apart: 30 for the issuer and serial pair, A4 for the directory name above.
    const std::string issuerSerial = Tlv("30", Tlv("30", Uri()) + " 02 01 07");
    const HxCrypt::CProcurationExtension cert(Bytes(Tlv("30", Tlv("A3", issuerSerial))));
    EXPECT_FALSE(cert.country());
    EXPECT_FALSE(cert.typeOfSubstitution());
    ASSERT_TRUE(cert.certRef());
    EXPECT_EQ(Hex(cert.certRef()->getSerialNumber()), "07");
    EXPECT_FALSE(cert.thirdPerson());
    // Read again into the same value, the other choice leaves nothing of the first; a
    // malformed IssuerSerial is refused.
    HxCrypt::CProcurationExtension reused(cert);
    reused.decode(Bytes(Tlv("30", Tlv("A3", dirName))));
    EXPECT_TRUE(reused.thirdPerson());
    EXPECT_FALSE(reused.certRef());
    // The inner SEQUENCE holds serial 7 but no issuer names. The check asks for some failure code
    // rather than a particular one.
    EXPECT_NE(
        FailureOf([] { HxCrypt::CProcurationExtension(Bytes("30 07 A3 05 30 03 02 01 07")); }).code,
        0u);
    // Country and substitution type may be missing, but the [3] element is required, so an empty
    // SEQUENCE fails.
    EXPECT_EQ(FailureOf([] { HxCrypt::CProcurationExtension(Bytes("30 00")); }).code,
              BER::kDecodeError);

    // A restriction read from BMPString is written as UTF8String.
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(HxCrypt::CRestrictionExtension(Bytes("1E 02 00 41")))),
              "0C 01 41");

    const HxCrypt::CMonetaryLimitExtension limit(
        Bytes(Tlv("30", Tlv("13", "45 55 52") + " 02 02 27 10 02 01 01")));
    EXPECT_EQ(Utf8(limit.currency()), "EUR");
    // 27 10 is 0x2710 = 10000. Amount and exponent stay separate numbers; with exponent 1 the
    // limit stands for 10000 * 10^1 = 100000 EUR.
    EXPECT_EQ(limit.amount(), 10000);
    EXPECT_EQ(limit.exponent(), 1);
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(limit)), "");

    // Tag [0] replaces the INTEGER tag, and its content 0x12 is 18.
    EXPECT_EQ(*HxCrypt::CDeclarationOfMajorityExtension(Bytes("80 01 12")).notYoungerThan(), 18);
    const HxCrypt::CDeclarationOfMajorityExtension atCountry(Bytes(Tlv("A1", Tlv("13", "44 45"))));
    // The BOOLEAN is missing from the encoding, and its default is true; the next case writes 01
    // 01 00 to get false.
    EXPECT_TRUE(*atCountry.fullAge());
    EXPECT_EQ(Utf8(*atCountry.country()), "DE");
    EXPECT_FALSE(*HxCrypt::CDeclarationOfMajorityExtension(
                      Bytes(Tlv("A1", "01 01 00 " + Tlv("13", "44 45"))))
                      .fullAge());
    EXPECT_TRUE(HxCrypt::CDeclarationOfMajorityExtension(
                    Bytes(Tlv("82", "31 39 37 30 30 31 30 31 31 32 30 30 30 30 5A")))
                    .dateOfBirth());
    // A tag past [2], an untagged INTEGER, and [0] wrapped around a whole INTEGER instead of
    // replacing its tag. All three must fail as a bad choice, not as a general decode error.
    for (const char* other : {"83 01 00", "02 01 12", "A0 03 02 01 12"}) {
        const auto failure =
            FailureOf([&] { HxCrypt::CDeclarationOfMajorityExtension(Bytes(other)); });
        EXPECT_EQ(failure.code, HxCrypt::CDeclarationOfMajorityExtension::kBadChoice) << other;
        // The position recorded in the failure is compared too, so a different reported position
        // fails this test even when the code is right.
        EXPECT_EQ(failure.file + ":" + std::to_string(failure.line), "CertExtensions:1472")
            << other;
    }
}

TEST_F(ExtIsisMttTest, DeclarationOfMajorityValueSetsReadAndWriteBack) {
    const std::string birth = "82 0F 31 39 37 30 30 31 30 31 31 32 30 30 30 30 5A";
    // Expected reading of one value set. An empty optional or a null country means that the
    // accessor must hold nothing, not a default.
    struct Case {
        std::string valueSet;
        std::optional<int32_t> age;
        std::optional<bool> fullAge;
        const char* country;
        bool birth;
    };
    const Case cases[] = {
        {"31 03 80 01 12", 18, {}, nullptr, false},
        {"31 06 A1 04 13 02 44 45", {}, true, "DE", false},
        {"31 09 A1 07 01 01 00 13 02 44 45", {}, false, "DE", false},
        {Tlv("31", birth), {}, {}, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valueSet);
        const HxCrypt::CDeclarationOfMajorityAttr attr(Bytes(c.valueSet));
        const HxCrypt::CDeclarationOfMajorityExtension value = attr.getValue();
        EXPECT_EQ(value.notYoungerThan(), c.age);
        EXPECT_EQ(value.fullAge(), c.fullAge);
        // "-" stands for a missing country on both sides, so a missing one is not mistaken for an
        // empty one.
        EXPECT_EQ(value.country() ? Utf8(*value.country()) : "-", c.country ? c.country : "-");
        EXPECT_EQ(value.dateOfBirth().has_value(), c.birth);
        EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(attr)), Hex(Bytes(c.valueSet)));
        const std::unique_ptr<HxCrypt::ICodec> copy(attr.clone());
        // The clone is encoded through the ICodec base, so it must carry the choice to write as
        // well as the fields.
        EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(*copy)), Hex(Bytes(c.valueSet)));
    }
    // The SET must hold a value; an empty one is refused on reading.
    EXPECT_EQ(FailureOf([] { HxCrypt::CDeclarationOfMajorityAttr(Bytes("31 00")); }).code,
              BER::kDecodeError);
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(HxCrypt::CDeclarationOfMajorityExtension())), "");
    // Read again with another choice: the earlier parts stay, the choice read last is written.
    HxCrypt::CDeclarationOfMajorityAttr twice(Bytes("31 06 A1 04 13 02 44 45"));
    twice.decode(Bytes(Tlv("31", birth)));
    // Unlike CProcurationExtension, which clears the other choice on a reread, this type keeps the
    // old country. A filled accessor therefore does not prove which choice will be written.
    EXPECT_EQ(Utf8(*twice.getValue().country()), "DE");
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(twice)), Hex(Bytes(Tlv("31", birth))));
}

TEST_F(ExtIsisMttTest, AttributeValueSets) {
    // Two restrictions, written sorted as UTF8String, equal values once.
    const HxCrypt::CRestrictionAttr two(Bytes("31 0A 1E 02 00 42 13 01 41 13 01 41"));
    // Reading keeps input order and duplicates: "B", "A", "A" are three entries with "B" first.
    // Sorting and merging happen on writing, which leaves "A" and "B" in six bytes.
    EXPECT_EQ(two.size(), 3u);
    std::unique_ptr<HxUtil::IIterator<const HxCrypt::CRestrictionAttr::Element>> it(two.begin());
    EXPECT_EQ(Utf8(it->Get().text()), "B");
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(two)), "31 06 0C 01 41 0C 01 42");
    // Read-only values write an empty SET; a single-valued SET with two values fails.
    const HxCrypt::CMonetaryLimitAttr limit(
        Bytes(Tlv("31", Tlv("30", Tlv("13", "45 55 52") + " 02 01 01 02 01 00"))));
    EXPECT_EQ(limit.getValue().amount(), 1);
    // The attribute still writes its SET wrapper, whereas the extension form of the same limit
    // encodes to nothing at all.
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(limit)), "31 00");
    // The two values are identical, yet they still count as two and are refused rather than
    // merged.
    EXPECT_EQ(FailureOf([] {
                  HxCrypt::CQcEuLimitValueAttr(Bytes("31 10 30 06 02 01 01 02 01 00 30 06 02 01 "
                                                     "01 02 01 00"));
              }).code,
              BER::kDecodeError);
    // The URI sits directly under [3], so this is a procuration with a third person and neither
    // country nor substitution type.
    const HxCrypt::CProcurationAttr proc(Bytes(Tlv("31", Tlv("30", Tlv("A3", Uri())))));
    EXPECT_EQ(proc.size(), 1u);
}

} // namespace
