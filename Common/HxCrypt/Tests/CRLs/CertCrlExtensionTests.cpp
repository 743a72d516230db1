// CRL and CRL-entry extension values: reason codes in and out of range, CRL numbers kept as
// read, and both read from the CRL openssl made for the ASN.1 tests.
#include "CryptoTestSupport.h"

#include <HxCrypt/CRLs/CRLExtensions.h>
#include <HxCrypt/CMS/TypeValue.h>

using namespace cryptotest;

namespace {
class CertCrlExtensionTest : public CryptoTest {};
} // namespace

TEST_F(CertCrlExtensionTest, ReasonCodesZeroToTenButSeven) {
    for (int code = 0; code <= 12; ++code) {
        const Bytes der = {0x0a, 0x01, static_cast<uint8_t>(code)};
        const Failure f = Catch([&] {
            HxCrypt::ReasonCode r(Blob(der));
            EXPECT_EQ(r.code(), code);
            EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(r)), Hex(der));
        });
        const bool refused = code == 7 || code > 10;
        EXPECT_EQ(f.code, refused ? 0x21000003u : 0u) << code;
    }
    // A negative value and an INTEGER are refused; a failed decode keeps the old code.
    HxCrypt::ReasonCode r(HxCrypt::ReasonCode(9));
    EXPECT_EQ(Catch([&] { r.decode(Blob(FromHex("0a01ff"))); }).code, 0x21000003u);
    EXPECT_EQ(Catch([&] { r.decode(Blob(FromHex("020101"))); }).code, 0x21000003u);
    EXPECT_EQ(r.code(), 9);
}

TEST_F(CertCrlExtensionTest, CrlNumbersKeepTheirBytes) {
    const Bytes odd = FromHex("0203000010"); // not minimal, kept anyway
    HxCrypt::CRLNumber number(Blob(odd));
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(number)), Hex(odd));
    std::unique_ptr<HxCrypt::ICodec> copy(HxCrypt::DeltaCRLIndicator(Blob(odd)).clone());
    EXPECT_NE(dynamic_cast<HxCrypt::DeltaCRLIndicator*>(copy.get()), nullptr);
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(*copy)), Hex(odd));
    // The CRL number of the openssl CRL (openssl reads its crlnumber file "1000" as hex).
    const Bytes crl = ReadFile(TestDataDir() / "asn1" / "crl.der");
    const std::string hex = Hex(crl);
    const size_t at = hex.find("0603551d14"); // 2.5.29.20
    ASSERT_NE(at, std::string::npos);
    const size_t octets = hex.find("04", at + 10);
    const Bytes value = FromHex(hex.substr(octets + 4, 2 * (crl[octets / 2 + 1])));
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(HxCrypt::CRLNumber(Blob(value)))), "02021000");
}

namespace {
std::string FlagsHex(const HxCrypt::CRLReasonFlags& f) {
    return Hex(HxCrypt::EncodeToBlob(f));
}
} // namespace

TEST_F(CertCrlExtensionTest, ReasonFlagSetOperations) {
    const std::pair<int, const char*> codes[] = {
        {0, "03020780"}, {1, "03020640"}, {6, "03020102"},    {7, "030100"},
        {8, "030100"},   {9, "03020001"}, {10, "0303070080"},
    };
    for (const auto& [code, hex] : codes)
        EXPECT_EQ(FlagsHex(HxCrypt::CRLReasonFlags(code)), hex) << code;
    const HxCrypt::CRLReasonFlags all = HxCrypt::CRLReasonFlags::allReasons();
    EXPECT_EQ(FlagsHex(all), "030307ff80");
    const HxCrypt::CRLReasonFlags key(1);
    const HxCrypt::CRLReasonFlags aa(10);
    EXPECT_EQ(FlagsHex(key | aa), "0303074080");
    EXPECT_EQ(FlagsHex(aa | key), "0303074080");
    HxCrypt::CRLReasonFlags acc;
    acc |= key;
    acc |= aa;
    EXPECT_EQ(FlagsHex(acc), "0303074080");
    EXPECT_EQ(FlagsHex(all & key), "03020640");
    EXPECT_EQ(FlagsHex(key & aa), "03020700"); // the shorter operand's byte, normalised
    for (int code : {7, 8}) {
        EXPECT_TRUE(HxCrypt::CRLReasonFlags().contains(code));
        EXPECT_TRUE(key.contains(code));
    }
    EXPECT_TRUE(all.contains(10));
    EXPECT_FALSE(key.contains(10));
    EXPECT_TRUE((key | aa).contains(1));
    EXPECT_FALSE(aa.hasReasonsNotIn(all));
    BER::CBitString low;
    for (uint32_t bit = 0; bit <= 6; ++bit)
        BER::setBitStringBit(low, bit, true);
    EXPECT_TRUE(all.hasReasonsNotIn(HxCrypt::CRLReasonFlags(low)));
    EXPECT_FALSE(HxCrypt::CRLReasonFlags(low).hasReasonsNotIn(all));
    EXPECT_TRUE(key.hasReasonsNotIn(HxCrypt::CRLReasonFlags(0)));
    EXPECT_FALSE(HxCrypt::CRLReasonFlags().hasReasonsNotIn(HxCrypt::CRLReasonFlags()));
}

TEST_F(CertCrlExtensionTest, IssuingDistributionPoints) {
    HxCrypt::IssuingDistributionPoint idp;
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(idp)), "3000");
    idp.indirectCRL = true;
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(idp)), "30038401ff");
    // Any order reads; [1] FALSE is dropped when written back.
    HxCrypt::IssuingDistributionPoint read(Blob(FromHex("3009"
                                                        "8301"
                                                        "00"
                                                        "8201ff"
                                                        "810100")));
    EXPECT_TRUE(read.onlyContainsCACerts);
    EXPECT_FALSE(read.onlyContainsUserCerts);
    ASSERT_NE(read.onlySomeReasons, nullptr);
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(read)), "30068201ff830100");
    // A fullName with one URI, as openssl writes it.
    const std::string uri = "8610687474703a2f2f782e792f612e63726c"; // http://x.y/a.crl
    const std::string der = "3016a014a012" + uri;
    HxCrypt::IssuingDistributionPoint named(Blob(FromHex(der)));
    ASSERT_NE(named.distributionPoint, nullptr);
    ASSERT_EQ(named.distributionPoint->fullName().size(), 1u);
    EXPECT_EQ(HxUtil::ToString(named.distributionPoint->fullName().front()->getURI()),
              "http://x.y/a.crl");
    std::unique_ptr<HxCrypt::ICodec> copy(named.clone());
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(*copy)), der);
    // A tag above [5] is refused and the value stays as it was.
    EXPECT_EQ(Catch([&] { named.decode(Blob(FromHex("30038601ff"))); }).code, 0x21000003u);
    EXPECT_NE(named.distributionPoint, nullptr);
}
