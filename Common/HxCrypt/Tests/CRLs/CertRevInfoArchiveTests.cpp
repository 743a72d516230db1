// The revocation-information archive: empty archives, sorting and duplicates of CRLs and
// OCSP responses, fields in any order, repeated fields, refused tags, and the other items'
// order, with an openssl CRL and OCSP response inside.
#include "CryptoTestSupport.h"

#include <HxCrypt/CRLs/RevInfoArchive.h>

using namespace cryptotest;

namespace {

std::filesystem::path Data(const std::string& path) {
    return TestDataDir() / path;
}

// Keeps the list's own order and renders each item as hex, so one comparison checks content, order
// and count together.
std::vector<std::string> Items(const HxCrypt::LTV::RawList& list) {
    std::vector<std::string> out;
    for (const HxCrypt::CDumbCodec* e : list)
        out.push_back(Hex(e->bytes()));
    return out;
}

std::string Encoded(const HxCrypt::ICodec& v) {
    return Hex(HxCrypt::EncodeToBlob(v));
}

class CertRevInfoArchiveTest : public CryptoTest {};

} // namespace

TEST_F(CertRevInfoArchiveTest, SortsAndDropsDuplicates) {
    HxCrypt::LTV empty;
    // A list with no items writes no field at all, so the empty archive is a SEQUENCE of length
    // zero and not one holding empty [0], [1] and [2] fields.
    EXPECT_EQ(Encoded(empty), "3000");
    HxCrypt::LTV readEmpty(Blob(FromHex("3000")));
    EXPECT_TRUE(readEmpty.crls().empty() && readEmpty.ocspResponses().empty() &&
                readEmpty.others().empty());

    const Bytes crl = ReadFile(Data("asn1/crl.der"));
    const Bytes ocsp = ReadFile(Data("ocsp/response.der"));
    HxCrypt::LTV ltv;
    ltv.crls().push_back(new HxCrypt::CDumbCodec(Blob(crl)));
    ltv.crls().push_back(new HxCrypt::CDumbCodec(Blob(FromHex("020101"))));
    ltv.crls().push_back(new HxCrypt::CDumbCodec(Blob(FromHex("3000"))));
    ltv.crls().push_back(new HxCrypt::CDumbCodec(Blob(crl)));
    ltv.crls().push_back(new HxCrypt::CDumbCodec(Blob(FromHex("020100"))));
    ltv.ocspResponses().push_back(new HxCrypt::CDumbCodec(Blob(ocsp)));
    // Encoding has to come before the check of the stored list, because it is the encoding that
    // sorts and drops duplicates. Five CRLs go in and four remain. The order fits shorter
    // encodings first, then octet by octet: 3000 precedes 020100 although 0x30 is greater than
    // 0x02, and 020100 precedes 020101.
    const std::string der = Encoded(ltv);
    const std::vector<std::string> sorted = {"3000", "020100", "020101", Hex(crl)};
    EXPECT_EQ(Items(ltv.crls()), sorted); // the stored list changed too
    HxCrypt::LTV back(Blob(FromHex(der)));
    EXPECT_EQ(Items(back.crls()), sorted);
    EXPECT_EQ(Items(back.ocspResponses()), std::vector<std::string>{Hex(ocsp)});
    EXPECT_EQ(Encoded(back), der);
    // openssl sees the CRL and the OCSP response inside.
    TempDir dir;
    WriteFile(dir.File("a.der"), FromHex(der));
    const std::string parsed =
        Shell("openssl asn1parse -inform DER -in " + Quote(dir.File("a.der").string()));
    EXPECT_NE(parsed.find("cont [ 0 ]"), std::string::npos);
    EXPECT_NE(parsed.find("cont [ 1 ]"), std::string::npos);
    // This name is openssl's text for an object identifier inside the response. It shows up only
    // if asn1parse can walk down into the response, so the response is stored as plain nested
    // structure and not wrapped in an OCTET STRING.
    EXPECT_NE(parsed.find("Basic OCSP Response"), std::string::npos) << parsed;
}

TEST_F(CertRevInfoArchiveTest, ReadsFieldsInAnyOrder) {
    // [1] before [0]; written back [0] first.
    HxCrypt::LTV swapped(Blob(FromHex("300d"
                                      "a1043002"
                                      "0500"
                                      "a0053003"
                                      "020105")));
    // The 13 content octets are a six-octet [1] around 0500 and a seven-octet [0] around 020105.
    // Neither is a real CRL or OCSP response: the archive keeps items as raw encodings and does
    // not look inside them.
    EXPECT_EQ(Items(swapped.crls()), std::vector<std::string>{"020105"});
    EXPECT_EQ(Encoded(swapped), "300d"
                                "a0053003"
                                "020105"
                                "a1043002"
                                "0500");
    // A second [0] replaces the first.
    HxCrypt::LTV twice(Blob(FromHex("300e"
                                    "a0053003"
                                    "020105"
                                    "a0053003"
                                    "020106")));
    EXPECT_EQ(Items(twice.crls()), std::vector<std::string>{"020106"});
    // Other items keep their order and duplicates.
    const std::string pair = "3005060100"
                             "0500";
    const std::string pair2 = "3003060101";
    // Sizes are halved because two hex digits make one octet: 7 + 7 + 5 = 19 octets of items give
    // the length 13 in hex, and the outer length is 21 + 2 = 23, or 17 in hex. A one-octet length
    // like this works only below 128.
    const std::string others =
        "30" + Hex(Bytes{uint8_t((pair.size() * 2 + pair2.size()) / 2)}) + pair + pair2 + pair;
    const std::string der = "30" + Hex(Bytes{uint8_t(others.size() / 2 + 2)}) + "a2" +
                            Hex(Bytes{uint8_t(others.size() / 2)}) + others;
    HxCrypt::LTV withOthers(Blob(FromHex(der)));
    EXPECT_EQ(withOthers.others().size(), 3u);
    EXPECT_EQ(Encoded(withOthers), der);
    // A clone is an archive of its own: changing it, or the original, leaves the other as it was.
    std::unique_ptr<HxCrypt::ICodec> clone(withOthers.clone());
    auto* copy = dynamic_cast<HxCrypt::LTV*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Encoded(*copy), der);
    ASSERT_EQ(copy->others().size(), 3u);
    EXPECT_NE(copy->others().front(), withOthers.others().front());
    // With the other items gone, [2] disappears from the encoding, and the one CRL gives 2 + 5 = 7
    // content octets.
    copy->others().clear();
    copy->crls().push_back(new HxCrypt::CDumbCodec(Blob(FromHex("020101"))));
    EXPECT_EQ(Encoded(*copy), "3007a0053003020101");
    EXPECT_EQ(Encoded(withOthers), der);
    HxCrypt::LTV original(Blob(FromHex(der)));
    std::unique_ptr<HxCrypt::ICodec> kept(original.clone());
    // Decoding replaces the whole value: the items read before are gone, not merged with the new
    // ones, while the clone taken earlier still holds them.
    original.decode(Blob(FromHex("3000")));
    EXPECT_EQ(Encoded(original), "3000");
    EXPECT_EQ(Encoded(*kept), der);
    // A tag above [2] fails and leaves the value as it was.
    const Failure f = Catch([&] { withOthers.decode(Blob(FromHex("3004a3023000"))); });
    // The outer code says that the archive could not be read, the innermost one gives the cause.
    // The unchanged encoding afterwards shows that a failed decode stores nothing of what it read.
    EXPECT_EQ(f.code, HxCrypt::kArchiveDecodeError);
    EXPECT_EQ(f.innermost, 0x10000001u);
    EXPECT_EQ(Encoded(withOthers), der);
    // Here the tag is 0x80, the primitive form of [0], where the fields accepted above carry the
    // constructed 0xa0. The constructor reports it with the same code as decode.
    EXPECT_EQ(Catch([] {
                  HxCrypt::LTV bad(Blob(FromHex("3004"
                                                "8002"
                                                "3000")));
              }).code,
              HxCrypt::kArchiveDecodeError);
}
