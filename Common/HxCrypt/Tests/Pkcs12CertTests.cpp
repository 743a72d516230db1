// Certificates passed as certificates through PKCS#12 bags and the key-pair collection: a
// certificate made by openssl comes back with openssl's DER bytes, and a file written from
// the collection is read by openssl.
#include "CryptoTestSupport.h"
#include "Pkcs12TestSupport.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/PKCS12/PFXKeyPairCollection.h>
#include <optional>

using namespace cryptotest;
using namespace pkcs12test;
using namespace HxCrypt;

namespace {

class Pkcs12Cert : public CryptoTest {
protected:
    void SetUp() override {
        CryptoTest::SetUp();
        const std::string d = dir.Path().string();
        Shell("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + Quote(d + "/k.pem") +
              " -subj /CN=Bagged -days 30 -out " + Quote(d + "/c.pem") + " 2>&1");
        Shell("openssl x509 -in " + Quote(d + "/c.pem") + " -outform DER -out " +
              Quote(d + "/c.der"));
        Shell("openssl pkcs8 -topk8 -nocrypt -in " + Quote(d + "/k.pem") + " -outform DER -out " +
              Quote(d + "/k.p8.der"));
        holder.emplace(Blob(ReadFile(dir.File("c.pem")))); // PEM in, DER out
        key = ReadFile(dir.File("k.p8.der"));
    }
    // cmp of the certificate's bytes against openssl's DER.
    void ExpectOpenSSLBytes(const CCert& c, const std::string& name) {
        HxUtil::CMemBlob der = c.getEncoded();
        WriteFile(dir.File(name), Bytes(der.Data(), der.Data() + der.Size()));
        EXPECT_EQ(ShellStatus("cmp " + Quote(dir.File("c.der").string()) + " " +
                              Quote(dir.File(name).string())),
                  0)
            << name;
    }
    TempDir dir;
    std::optional<CCert> holder; // made once the host runs
    const CCert& Cert() const { return *holder; }
    Bytes key;
};

TEST_F(Pkcs12Cert, ACertificateBagHoldsTheCertificate) {
    PFXCertBag bag(Cert());
    ExpectOpenSSLBytes(bag.getCert(), "bag.der");
    // Encoded and decoded again, and in a safe bag.
    PFXCertBag again(EncodeToBlob(bag));
    ExpectOpenSSLBytes(again.getCert(), "again.der");
    PFXSafeBag safe(again);
    PFXCertBag* inside = safe.valueAs<PFXCertBag>(OIDRow::kCertBag);
    ASSERT_NE(inside, nullptr);
    ExpectOpenSSLBytes(inside->getCert(), "safe.der");
    EXPECT_EQ(Hex(inside->getCertificate()), Hex(ReadFile(dir.File("c.der"))));
}

TEST_F(Pkcs12Cert, TheCollectionTakesAndGivesCertificatesAndOpenSSLReadsItsFile) {
    PFXKeyPairCollection file(Password("bag-pass"));
    auto pair = file.addCredential(Cert(), CAlgorithmID(PBEWithSHAAnd40BitRC2Params()),
                                   CPrivateKey(Blob(key)),
                                   CAlgorithmID(PBEWithSHAAnd3KeyTripleDESParams()));
    ExpectOpenSSLBytes(file.getCertificate(*pair), "added.der");
    const Bytes p12 = ToBytes(file.encode());
    WriteFile(dir.File("out.p12"), p12);
    const std::string info =
        Shell("openssl pkcs12 -info -legacy -nodes -in " + Quote(dir.File("out.p12").string()) +
              " -passin pass:bag-pass 2>&1");
    EXPECT_NE(info.find("subject=CN"), std::string::npos) << info;
    EXPECT_NE(info.find("Bagged"), std::string::npos) << info;

    PFXKeyPairCollection reopened(Blob(p12), Password("bag-pass"));
    ASSERT_EQ(reopened.keyPairs().size(), 1u);
    ExpectOpenSSLBytes(reopened.getCertificate(reopened.keyPairs().front()), "reopened.der");
    EXPECT_EQ(Hex(reopened.getCertificateDER(reopened.keyPairs().front())),
              Hex(ReadFile(dir.File("c.der"))));
}

} // namespace
