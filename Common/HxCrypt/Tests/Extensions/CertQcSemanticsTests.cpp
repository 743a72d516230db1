// SemanticsInformation of qualified statements: both fields, either one, a fresh value on
// every decode, and refused leftovers.
#include "CryptoTestSupport.h"

#include <HxCrypt/Extensions/CertQcSemantics.h>

using namespace cryptotest;

namespace {
class CertQcSemanticsTest : public CryptoTest {};

std::string Encoded(const HxCrypt::ICodec& v) {
    return Hex(HxCrypt::EncodeToBlob(v));
}
} // namespace

TEST_F(CertQcSemanticsTest, ReadsAndWritesBothFields) {
    // id-etsi-qcs-semanticsId-Natural (0.4.0.194121.1.1) and one URI authority.
    const std::string oid = "0607"
                            "04008bec490101";
    const std::string names = "300a8608687474703a2f2f78";
    const std::string der = "3015" + oid + names;
    HxCrypt::CSemanticsInfo both(Blob(FromHex(der)));
    EXPECT_TRUE(both.hasSemanticsIdentifier);
    EXPECT_EQ(both.semanticsIdentifier.toDotted(), "0.4.0.194121.1.1");
    ASSERT_TRUE(both.hasNameRegistrationAuthorities);
    ASSERT_EQ(both.nameRegistrationAuthorities.size(), 1u);
    EXPECT_EQ(HxUtil::ToString(both.nameRegistrationAuthorities.front()->getURI()), "http://x");
    EXPECT_EQ(Encoded(both), der);
    std::unique_ptr<HxCrypt::ICodec> copy(both.clone());
    EXPECT_EQ(Encoded(*copy), der);

    // Decoding a value with only the identifier drops the old authorities.
    both.decode(Blob(FromHex("3009" + oid)));
    EXPECT_TRUE(both.hasSemanticsIdentifier);
    EXPECT_FALSE(both.hasNameRegistrationAuthorities);
    EXPECT_TRUE(both.nameRegistrationAuthorities.empty());
    EXPECT_EQ(Encoded(both), "3009" + oid);
    both.decode(Blob(FromHex("300c" + names)));
    EXPECT_FALSE(both.hasSemanticsIdentifier);
    EXPECT_EQ(Encoded(both), "300c" + names);
    EXPECT_EQ(Encoded(HxCrypt::CSemanticsInfo(Blob(FromHex("3000")))), "3000");

    // Leftovers are refused and the value stays as it was.
    EXPECT_EQ(Catch([&] { both.decode(Blob(FromHex("30030101ff"))); }).code, 0x21000003u);
    EXPECT_EQ(Encoded(both), "300c" + names);
}
