// The small values the certificate viewer decodes: booleans, identifiers, directory strings,
// the monetary limit, subject directory attributes, and SEQUENCE OF written back.
#include "Asn1TestSupport.h"
#include "VectorsTests.h"

#include <HxCrypt/Extensions/CRLDP.h>
#include <HxCrypt/Extensions/ISISMTTAdmissions.h>
#include <HxCrypt/Extensions/ISISMTTSyntaxes.h>
#include <HxCrypt/Extensions/PolicyExtensions.h>
#include <HxCrypt/Extensions/QCStatements.h>

#include <functional>
#include <string>

using asn1test::Bytes;
using asn1test::FailureOf;
using asn1test::Hex;
using vectors::Utf8;

namespace {

class ViewerCodecTest : public asn1test::HostTest {};

TEST_F(ViewerCodecTest, ScalarValuesReadAndWriteBack) {
    // Booleans and identifiers are written back as read.
    for (const char* der : {"01 01 FF", "01 01 00"}) {
        EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(HxCrypt::CBooleanCodec(Bytes(der)))), der);
        EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(HxCrypt::LiabilityLimitationFlag(Bytes(der)))), der);
    }
    EXPECT_TRUE(HxCrypt::LiabilityLimitationFlag(Bytes("01 01 FF")).value());
    const HxCrypt::COIDCodec oid(Bytes("06 03 2A 03 04"));
    EXPECT_EQ(oid.toDotted(), "1.2.3.4");
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(oid)), "06 03 2A 03 04");

    // Every string type comes back as UTF8String; other tags and truncation are refused.
    struct Case {
        const char* der;
        const char* text; // null: refused
    } strings[] = {
        {"13 03 41 42 43", "ABC"},   // PrintableString
        {"16 02 61 40", "a@"},       // IA5String
        {"1E 04 00 C4 00 78", "Äx"}, // BMPString
        {"0C 02 C3 A9", "é"},        // UTF8String
        {"02 01 05", nullptr},       // INTEGER
        {"13 05 41 42", nullptr},    // truncated
        {"04 01 41", nullptr},       // OCTET STRING
    };
    for (const Case& c : strings) {
        for (const auto& make : std::initializer_list<
                 std::function<HxCrypt::CDirectoryString(const HxUtil::CMemBlob&)>>{
                 [](const HxUtil::CMemBlob& b) { return HxCrypt::CDirectoryString(b); },
                 [](const HxUtil::CMemBlob& b) { return HxCrypt::CRestrictionExtension(b); },
                 [](const HxUtil::CMemBlob& b) { return HxCrypt::CAdditionalInfoExtension(b); }}) {
            if (!c.text) {
                EXPECT_EQ(FailureOf([&] { make(Bytes(c.der)); }).code, BER::kDecodeError) << c.der;
                continue;
            }
            const HxCrypt::CDirectoryString value = make(Bytes(c.der));
            EXPECT_EQ(Utf8(value.text()), c.text) << c.der;
            const std::string back = Hex(HxCrypt::EncodeToBlob(value));
            EXPECT_EQ(back.substr(0, 2), "0C") << c.der;
            EXPECT_EQ(Utf8(HxCrypt::CDirectoryString(Bytes(back)).text()), c.text) << c.der;
        }
    }
}

TEST_F(ViewerCodecTest, MonetaryLimitReadsAStringCurrencyOnly) {
    struct Case {
        const char* der;
        const char* currency; // null: refused
        int32_t amount, exponent;
    } cases[] = {
        {"30 0B 13 03 45 55 52 02 01 64 02 01 00", "EUR", 100, 0},
        {"30 0C 13 03 55 53 44 02 02 00 FF 02 01 FE", "USD", 255, -2},
        // The numeric currency form is refused: the currency is read as a string.
        {"30 09 02 02 03 D2 02 01 64 02 01 00", nullptr, 0, 0},
        // An amount of five bytes does not fit.
        {"30 0F 13 03 45 55 52 02 05 01 00 00 00 00 02 01 00", nullptr, 0, 0},
        {"30 08 13 03 45 55 52 02 01 64", nullptr, 0, 0}, // no exponent
        {"31 0B 13 03 45 55 52 02 01 64 02 01 00", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        if (!c.currency) {
            EXPECT_NE(FailureOf([&] { HxCrypt::CMonetaryLimitExtension(Bytes(c.der)); }).code, 0u)
                << c.der;
            continue;
        }
        const HxCrypt::CMonetaryLimitExtension limit(Bytes(c.der));
        EXPECT_EQ(Utf8(limit.currency()), c.currency);
        EXPECT_EQ(limit.amount(), c.amount);
        EXPECT_EQ(limit.exponent(), c.exponent);
        // Read only: nothing is written.
        EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(limit)), "");
    }
}

TEST_F(ViewerCodecTest, SubjectDirectoryAttributesKeepEveryValueInOrder) {
    // countryOfCitizenship DE and FR, then gender M.
    const HxCrypt::CSubjectDirAttributesExtension attrs(
        Bytes("30 27 30 14 06 08 2B 06 01 05 05 07 09 04 31 08 13 02 44 45 13 02 46 52 30 0F 06 08 "
              "2B 06 01 05 05 07 09 03 31 03 13 01 4D"));
    std::vector<std::pair<HxCrypt::COID, HxUtil::CText>> list;
    attrs.getAttributes().getAttributeList(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].first.toDotted(), "1.3.6.1.5.5.7.9.4");
    EXPECT_EQ(Utf8(list[0].second), "DE");
    EXPECT_EQ(Utf8(list[1].second), "FR");
    EXPECT_EQ(Utf8(list[2].second), "M");
    for (const char* bad : {"30 05 30 03 06 01 2B", "31 00", "30 06 30 04 06 01 2B 31"})
        EXPECT_NE(FailureOf([&] { HxCrypt::CSubjectDirAttributesExtension(Bytes(bad)); }).code, 0u)
            << bad;
}

TEST_F(ViewerCodecTest, EmptySequenceOfIsWrittenAsAnEmptySequence) {
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(HxCrypt::CPolicyMappings())), "30 00");
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(HxCrypt::CrlDPExtension())), "30 00");
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(HxCrypt::CCodecSequenceOf<HxCrypt::CDirectoryString>())),
              "30 00");
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(HxCrypt::CCodecSequenceOf<HxCrypt::CProfessionInfo>())),
              "30 00");
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(HxCrypt::CCodecSequenceOf<HxCrypt::CAdmissions>())),
              "30 00");
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(HxCrypt::CCodecSequenceOf<HxCrypt::COIDCodec>())), "30 00");
    // Elements keep their order and their own encoding.
    const HxCrypt::CCodecSequenceOf<HxCrypt::COIDCodec> oids(
        Bytes("30 0A 06 03 2A 03 04 06 03 2B 06 01"));
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(oids)), "30 0A 06 03 2A 03 04 06 03 2B 06 01");
    const HxCrypt::CCodecSequenceOf<HxCrypt::CDirectoryString> texts(
        Bytes("30 07 13 02 41 42 16 01 43"));
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(texts)), "30 07 0C 02 41 42 0C 01 43");
    const HxCrypt::CPolicyMappings mappings(
        Bytes("30 0C 30 0A 06 03 2A 03 04 06 03 2A 03 05"));
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(mappings)), "30 0C 30 0A 06 03 2A 03 04 06 03 2A 03 05");
}

} // namespace
