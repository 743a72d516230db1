// Certificate identifiers of openssl certificates encode as python3-asn1crypto's
// IssuerAndSerialNumber; copies share their value until one decodes; a failed decode leaves
// the value alone.
#include "PkiTestSupport.h"

#include <HxPKI/CertID.h>

#include <HxCrypt/Certificates/CertName.h>

using namespace pkitest;
using HxCrypt::CCert;
using HxCrypt::CCertID;

namespace {

class CertIDTest : public PkiTest {};

// The DER of IssuerAndSerialNumber as asn1crypto builds it from the certificate.
std::string Asn1cryptoIssuerSerial(const std::string& fixture) {
    const std::string script = R"(
import sys
from asn1crypto import cms, x509
c = x509.Certificate.load(open(sys.argv[1], 'rb').read())
print(cms.IssuerAndSerialNumber({'issuer': c.issuer, 'serial_number': c.serial_number}).dump().hex().upper())
)";
    std::string out = Shell(std::string(kPython) + " -c " + Quote(script) + " " +
                            Quote(Fixture(fixture).string()));
    while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back())))
        out.pop_back();
    return out;
}

HxUtil::CMemBlob FromHex(const std::string& hex) {
    HxUtil::CMemBlob out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.Append(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

TEST_F(CertIDTest, EncodesAsAsn1cryptoIssuerAndSerialNumber) {
    for (auto [fixture, serial] :
         {std::pair{"signer.der", "0080AB12"}, std::pair{"plain.der", "1234"}}) {
        const CCert cert(Load(fixture));
        const CCertID id(cert);
        EXPECT_EQ(Hex(id.getSerialNumber()), serial) << fixture;
        const std::string theirs = Asn1cryptoIssuerSerial(fixture);
        EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(id)), theirs) << fixture;

        CCertID decoded;
        decoded.decode(FromHex(theirs));
        EXPECT_EQ(Hex(decoded.getSerialNumber()), serial);
        EXPECT_TRUE(decoded.getIssuer() == cert.getIssuer());
        EXPECT_TRUE(HxCrypt::sameCertID(decoded, cert));
        std::unique_ptr<HxCrypt::ICodec> clone(decoded.clone());
        EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(*clone)), theirs);
    }
}

TEST_F(CertIDTest, EmptyIdentifier) {
    const CCertID empty;
    EXPECT_EQ(empty.getSerialNumber().Size(), 0u);
    EXPECT_TRUE(empty.getIssuer() == HxCrypt::CCertName());
}

TEST_F(CertIDTest, CopiesShareUntilOneDecodes) {
    const CCert signer(Load("signer.der")), plain(Load("plain.der"));
    CCertID a(signer);
    CCertID b(a);
    CCertID c(a);
    EXPECT_EQ(a.ShareCount(), 3);
    b.decode(HxCrypt::EncodeToBlob(CCertID(plain)));
    EXPECT_EQ(Hex(b.getSerialNumber()), "1234");
    EXPECT_EQ(Hex(a.getSerialNumber()), "0080AB12");
    EXPECT_EQ(Hex(c.getSerialNumber()), "0080AB12");
    EXPECT_EQ(a.ShareCount(), 2);
    HxUtil::CMemBlob serial = a.getSerialNumber();
    serial.Fill(0xFF);
    EXPECT_EQ(Hex(a.getSerialNumber()), "0080AB12") << "a copy of the octets";
}

TEST_F(CertIDTest, FailedDecodeLeavesTheValue) {
    const CCert signer(Load("signer.der")), policy(Load("policy.der"));
    CCertID id(signer);
    const std::string before = Hex(HxCrypt::EncodeToBlob(id));
    // Another issuer, read first, then a serial number that is not an INTEGER.
    const CCertID other(policy);
    const HxUtil::CMemBlob good = HxCrypt::EncodeToBlob(other);
    HxUtil::CMemBlob brokenSerial(good);
    brokenSerial.MakeUnique()[good.Size() - other.getSerialNumber().Size() - 2] = 0x04;
    const HxUtil::CMemBlob truncated(good, 0, good.Size() - 1);
    HxUtil::CMemBlob trailingNull(good), trailingZeros(good);
    trailingNull.Append(Blob(std::string("\x05\x00", 2)));
    trailingZeros.Append(Blob(std::string("\0\0", 2)));
    for (const HxUtil::CMemBlob* bad : std::initializer_list<const HxUtil::CMemBlob*>{
             &brokenSerial, &truncated, &trailingNull, &trailingZeros}) {
        EXPECT_NE(CodeOf([&] { id.decode(*bad); }), 0u);
        EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(id)), before);
    }
    id.decode(good);
    EXPECT_TRUE(id.getIssuer() == policy.getIssuer());
}

} // namespace
