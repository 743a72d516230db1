// The signature-validation extension codecs: dropped and defaulted fields, time forms and
// the NULL markers.
#include "Asn1TestSupport.h"
#include "VectorsTests.h"

#include <HxCrypt/Extensions/ValidationExtensions.h>

using asn1test::Bytes;
using asn1test::FailureOf;
using asn1test::Hex;
using vectors::Utf8;

namespace {

// Gives the exact encoded bytes as spaced upper-case hex, so each expectation below pins tags,
// lengths and values, not merely the decoded fields.
std::string Encoded(const HxCrypt::ICodec& c) {
    return Hex(HxCrypt::EncodeToBlob(c));
}

class ExtValidationTest : public asn1test::HostTest {};

TEST_F(ExtValidationTest, ValidityModelAndTimeStampLocation) {
    // chainModel with an info element: the identifier only is kept and written.
    const HxCrypt::CValidityModel chain(
        Bytes("30 0F 06 0A 2B 06 01 04 01 C0 6D 03 05 01 30 01 00"));
    EXPECT_TRUE(chain.isChainModel());
    EXPECT_FALSE(chain.isShellModel());
    // The info element is 3 bytes (30 01 00), so the sequence length falls from 0F (15) to 0C
    // (12). Its content, a lone 00, is no complete element, so it has to be skipped by its length.
    EXPECT_EQ(Encoded(chain), "30 0C 06 0A 2B 06 01 04 01 C0 6D 03 05 01");
    EXPECT_EQ(FailureOf([] {
                  HxCrypt::CValidityModel(
                      Bytes("30 11 06 0A 2B 06 01 04 01 C0 6D 03 05 02 05 00 05 00"));
              }).code,
              BER::kDecodeError);

    const HxCrypt::CTimeStamp location(Bytes("30 0A 02 01 01 86 05 68 3A 2F 2F 74"));
    EXPECT_EQ(location.getVersion(), 1);
    EXPECT_FALSE(location.requiresAuth());
    EXPECT_EQ(Utf8(location.getLocation().getURI()), "h://t");
    // The input has no flag and reads as false, yet the encoder writes the FALSE out: 3 more
    // bytes, 0A to 0D. Decoding and encoding again is therefore not byte for byte.
    EXPECT_EQ(Encoded(location), "30 0D 02 01 01 86 05 68 3A 2F 2F 74 01 01 00");
    EXPECT_TRUE(
        HxCrypt::CTimeStamp(Bytes("30 0D 02 01 01 86 05 68 3A 2F 2F 74 01 01 FF")).requiresAuth());
    // Tag 89 is context tag 9, past the last GeneralName choice, which is 8.
    EXPECT_EQ(FailureOf([] { HxCrypt::CTimeStamp(Bytes("30 08 02 01 01 89 03 61 62 63")); }).code,
              BER::kDecodeError);
}

TEST_F(ExtValidationTest, ArchiveInformationTimesAndMarkers) {
    HxCrypt::CArchiveRevInfo archive(Bytes("30 03 02 01 01"));
    EXPECT_EQ(archive.getVersion(), 1);
    EXPECT_EQ(FailureOf([&] { archive.decode(Bytes("30 06 02 01 07 05 00")); }).code,
              BER::kDecodeError);
    // A decode that throws leaves the object with its earlier value.
    EXPECT_EQ(archive.getVersion(), 1);
    EXPECT_EQ(Encoded(archive), "30 03 02 01 01");
    // UTCTime in, GeneralizedTime out.
    const HxCrypt::OCSPArchiveCutoff cutoff(Bytes("17 0D 32 34 30 31 30 32 30 33 30 34 30 35 5A"));
    // The two-digit year 24 becomes 2024, so the content grows from 13 to 15 bytes.
    EXPECT_EQ(Encoded(cutoff), "18 0F 32 30 32 34 30 31 30 32 30 33 30 34 30 35 5A");
    // A NULL must have no content; this one declares one byte.
    EXPECT_EQ(FailureOf([] { HxCrypt::OCSPNoCheck().decode(Bytes("05 01 00")); }).code,
              BER::kDecodeError);
    EXPECT_EQ(Encoded(HxCrypt::CQvklineCredential()), "05 00");
    // The caller owns the clone; the cast shows that the concrete type survives copying through
    // the base.
    std::unique_ptr<HxCrypt::ICodec> copy(HxCrypt::CQvklineCredential().clone());
    EXPECT_NE(dynamic_cast<HxCrypt::CQvklineCredential*>(copy.get()), nullptr);
}

} // namespace
