// CMS content info and the id-data content, checked against what openssl cms writes.
#include "Asn1TestSupport.h"

#include <HxCrypt/CMS/CMSEncryptedData.h>
#include <HxCrypt/CMS/CMSEnvelopedData.h>
#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/Algorithms/OIDRows.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

using asn1test::Bytes;
using asn1test::FailureOf;
using asn1test::Hex;
using HxCrypt::CMSContentInfo;
using HxCrypt::CMSData;
using namespace HxCrypt::OIDRow;

namespace {

class Asn1ContentInfoTest : public asn1test::HostTest {};

std::string Encoded(const HxCrypt::ICodec& c) {
    return Hex(HxCrypt::EncodeToBlob(c));
}

// The complete element, 11 bytes with its header. The expected lengths count it: 30 0B holds it
// alone, and 30 12 adds the 7 bytes of A0 05 04 03 61 62 63.
const char* kIdData = "06 09 2A 86 48 86 F7 0D 01 07 01";

TEST_F(Asn1ContentInfoTest, EncodesAroundData) {
    // Empty data leaves out the [0] element altogether instead of writing an empty OCTET STRING.
    EXPECT_EQ(Encoded(CMSContentInfo(CMSData())), std::string("30 0B ") + kIdData);
    // With false the bytes are the content itself; with true, as further down, they are an encoded
    // OCTET STRING to be read.
    EXPECT_EQ(Encoded(CMSContentInfo(CMSData(Bytes("61 62 63"), false))),
              std::string("30 12 ") + kIdData + " A0 05 04 03 61 62 63");
    // A nested value is the content octets.
    const CMSData nested(new HxCrypt::CDumbCodec(Bytes("05 00")));
    EXPECT_EQ(Hex(nested.getData()), "05 00");
    EXPECT_EQ(Encoded(nested), "04 02 05 00");
    // Joined segments of a constructed OCTET STRING.
    EXPECT_EQ(Hex(CMSData(Bytes("24 80 04 01 61 04 02 62 63 00 00"), true).getData()), "61 62 63");
}

TEST_F(Asn1ContentInfoTest, TypedContentIsMadeOnce) {
    CMSContentInfo info(Bytes(std::string("30 12 ") + kIdData + " A0 05 04 03 61 62 63"));
    EXPECT_TRUE(info.getContentType().is(kData));
    EXPECT_EQ(Hex(info.getContent()), "04 03 61 62 63");
    CMSData* data = info.getData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Hex(data->getData()), "61 62 63");
    // The same pointer must come back, so the typed object is built at the first call and kept by
    // info.
    EXPECT_EQ(info.getData(), data);

    // A signed-data content stays raw until asked for by its own type.
    CMSContentInfo signedInfo(Bytes("30 0F 06 09 2A 86 48 86 F7 0D 01 07 02 A0 02 30 00"));
    EXPECT_EQ(Hex(signedInfo.getContent()), "30 00");
    // Asking for the wrong type throws and does not return null. The content is still readable by
    // its own type afterwards.
    const asn1test::Failure f = FailureOf([&] { signedInfo.getData(); });
    EXPECT_EQ(f.code, 0x22000014u);
    EXPECT_EQ(f.file, "TypeValue");
    auto* raw = signedInfo.getContentAs<HxCrypt::CDumbCodec>(kSignedData);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(Hex(raw->bytes()), "30 00");

    // Copies share until one is written.
    CMSContentInfo copy(info);
    // Goes through writableImpl so that the copy parts from info before the change; info must
    // still show the old bytes.
    copy.writableImpl().setValue(new CMSData(Bytes("78"), false));
    EXPECT_EQ(Hex(info.getData()->getData()), "61 62 63");
}

// openssl's signed and enveloped ContentInfos (testdata/asn1/cms) through their typed getters,
// and an encrypted content made here.
TEST_F(Asn1ContentInfoTest, SignedEnvelopedAndEncryptedContents) {
    for (const char* name : {"cms/signed.der", "cms/enveloped.der"}) {
        SCOPED_TRACE(name);
        const HxUtil::CMemBlob der = asn1test::FileBytes(asn1test::TestData(name));
        CMSContentInfo info(der);
        // One loop body serves both files; the content type decides which getter must work and
        // which must throw.
        const bool isSigned = info.getContentType().is(kSignedData);
        if (isSigned) {
            HxCrypt::CMSSignedData* sd = info.getSignedData();
            ASSERT_NE(sd, nullptr);
            EXPECT_EQ(info.getSignedData(), sd);
            EXPECT_FALSE(sd->getSignerInfosBegin() == sd->getSignerInfosEnd());
            EXPECT_EQ(FailureOf([&] { info.getEnvelopedData(); }).code, 0x22000014u);
            // Wrapping the parsed value again has to reproduce openssl's file byte for byte, so
            // nothing may be lost or reordered on the way.
            EXPECT_EQ(Encoded(CMSContentInfo(*sd)), Hex(der));
        } else {
            HxCrypt::CMSEnvelopedData* env = info.getEnvelopedData();
            ASSERT_NE(env, nullptr);
            EXPECT_EQ(info.getEnvelopedData(), env);
            EXPECT_EQ(FailureOf([&] { info.getSignedData(); }).code, 0x22000014u);
            EXPECT_EQ(Encoded(CMSContentInfo(*env)), Hex(der));
        }
        EXPECT_EQ(FailureOf([&] { info.getData(); }).code, 0x22000014u);
    }

    const HxCrypt::CSymmetricKey key(Bytes("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"));
    // The outer length 1D is 29: 11 bytes of identifier and an 18-byte OCTET STRING with 16 bytes
    // of parameter.
    const HxCrypt::CAlgorithmID aes(Bytes("30 1D 06 09 60 86 48 01 65 03 04 01 02 04 10 "
                                          "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF"));
    const HxCrypt::CMSEncryptedData made(CMSContentInfo(CMSData(Bytes("61 62 63"), false)), aes,
                                         key);
    // Goes through the encoding so that the object under test has only the encrypted form, which
    // is why isDecrypted must be false before the key is given.
    CMSContentInfo back(HxCrypt::EncodeToBlob(CMSContentInfo(made)));
    HxCrypt::CMSEncryptedData* encrypted = back.getEncryptedData();
    ASSERT_NE(encrypted, nullptr);
    EXPECT_FALSE(encrypted->isDecrypted());
    encrypted->decrypt(key);
    EXPECT_EQ(Hex(encrypted->getContent().getContent()), "04 03 61 62 63");
}

TEST_F(Asn1ContentInfoTest, ContentOctets) {
    // Raw bytes of a type other than data are wrapped in a SEQUENCE as the value, and
    // getContentOctets takes that header off again.
    const HxCrypt::CMSContentInfoImpl enveloped(HxCrypt::COID(kEnvelopedData), Bytes("02 01 00"));
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(*enveloped.getValue())), "30 03 02 01 00");
    EXPECT_EQ(Hex(enveloped.getContentOctets()), "02 01 00");
    const HxCrypt::CMSContentInfoImpl data(HxCrypt::COID(kData), Bytes("41 42"));
    EXPECT_EQ(Hex(data.getContentOctets()), "41 42");
    // A constructed OCTET STRING (streamed signed data) gives its segments joined, nested and
    // empty ones included, without their headers.
    const HxCrypt::CMSContentInfoImpl segmented(
        HxCrypt::COID(kData),
        new HxCrypt::CDumbCodec(Bytes("24 80 04 01 41 24 80 04 00 04 01 42 00 00 00 00")));
    // The first 00 00 closes the inner string and the second the outer one; the segments are 41,
    // an empty one and 42.
    EXPECT_EQ(Hex(segmented.getContentOctets()), "41 42");

    // Four ways to have no content: no value at all, default data, an empty primitive string and a
    // constructed string whose only segment is empty. The error code is shared, so the line is
    // what tells the causes apart.
    const struct {
        HxCrypt::CMSContentInfoImpl impl;
        int line;
    } empty[] = {
        {HxCrypt::CMSContentInfoImpl(), 66},
        {HxCrypt::CMSContentInfoImpl(HxCrypt::COID(kData), new CMSData()), 69},
        {HxCrypt::CMSContentInfoImpl(HxCrypt::COID(kData), new HxCrypt::CDumbCodec(Bytes("04 00"))),
         72},
        {HxCrypt::CMSContentInfoImpl(HxCrypt::COID(kData),
                                     new HxCrypt::CDumbCodec(Bytes("24 80 04 00 00 00"))),
         72},
    };
    for (const auto& c : empty) {
        const asn1test::Failure f = FailureOf([&] { c.impl.getContentOctets(); });
        EXPECT_EQ(f.code, 0x2200001cu);
        EXPECT_EQ(f.line, c.line);
    }
}

// openssl cms -data_create, in DER and in its streamed (indefinite-length) form.
TEST_F(Asn1ContentInfoTest, ReadsWhatOpensslWrites) {
    // Must be a writable array, because mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/cmsdataXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string in = std::string(dir) + "/in.txt";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before openssl reads it.
    std::ofstream(in) << "Hello, ContentInfo";
    for (const char* extra : {"", " -stream"}) {
        SCOPED_TRACE(extra);
        const std::string out = std::string(dir) + "/out.der";
        const std::string cmd =
            "openssl cms -data_create -in " + in + " -outform DER -out " + out + extra;
        // Needs an openssl command on the path; a non-zero exit status ends the test here.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        CMSContentInfo info(asn1test::FileBytes(out));
        ASSERT_NE(info.getData(), nullptr);
        const HxUtil::CMemBlob data = info.getData()->getData();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.Data()), data.Size()),
                  "Hello, ContentInfo");
        // Written again, it is the DER form openssl writes without streaming.
        const std::string der = std::string(dir) + "/der.der";
        ASSERT_EQ(std::system(
                      ("openssl cms -data_create -in " + in + " -outform DER -out " + der).c_str()),
                  0);
        // Holds for the streamed input too: its indefinite lengths and segments must not survive
        // into the new encoding.
        EXPECT_EQ(Encoded(CMSContentInfo(*info.getData())), Hex(asn1test::FileBytes(der)));
        // Removed in each pass, so the next one cannot read a stale file.
        std::remove(out.c_str());
        std::remove(der.c_str());
    }
    // The input goes last, since both passes read it, and before rmdir, which only removes an
    // empty directory.
    std::remove(in.c_str());
    rmdir(dir);
}

TEST_F(Asn1ContentInfoTest, AlgorithmCollections) {
    HxCrypt::CAlgorithmIDCollection algorithms;
    // The elements take 11 and 13 bytes, together 24 or 0x18. The first has a NULL parameter and
    // the second has none, so the round trip also checks that this difference is kept.
    const HxUtil::CMemBlob set =
        Bytes("31 18 30 09 06 05 2B 0E 03 02 1A 05 00 30 0B 06 09 60 86 48 01 65 03 04 02 01");
    BER::CDecoder d(set);
    ASN1::decodeSetOf(algorithms, d);
    ASSERT_EQ(algorithms.size(), 2u);
    EXPECT_TRUE(algorithms.front()->is(kSha1));
    EXPECT_TRUE(algorithms.back()->is(kSha256));
    EXPECT_EQ(Hex(BER::encodeToBlob(ASN1::encodeSetOf(algorithms))), Hex(set));
}

} // namespace
