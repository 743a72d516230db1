// Type-value pairs, attribute sets with and without encoding caching, versions and the
// generic collection codecs.
#include "Asn1TestSupport.h"

#include <HxCrypt/ASN1/Collection.h>
#include <HxCrypt/ASN1/Version.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Certificates/TVPair.h>
#include <HxCrypt/CMS/TypeValue.h>

using asn1test::Bytes;
using asn1test::FailureOf;
using asn1test::Hex;
using HxCrypt::COID;

namespace {

class Asn1PairTest : public asn1test::HostTest {};

HxUtil::CMemBlob Encode(const HxCrypt::ICodec& c) {
    return HxCrypt::EncodeToBlob(c);
}

HxUtil::CMemBlob EncodeSet(const HxCrypt::CTVPairSet& s) {
    return BER::encodeToBlob(s.encode());
}

void DecodeSet(HxCrypt::CTVPairSet& s, const char* hex) {
    const HxUtil::CMemBlob der = Bytes(hex);
    BER::CDecoder d(der);
    s.decode(d);
}

std::string ValueHex(const HxCrypt::ITVPair& p) {
    return p.getValue() ? Hex(Encode(*p.getValue())) : "none";
}

TEST_F(Asn1PairTest, PairWithAndWithoutValue) {
    const HxCrypt::CTVPair bare(Bytes("30 05 06 03 55 04 03"));
    EXPECT_TRUE(bare.getType().is(HxCrypt::OIDRow::kCommonName));
    EXPECT_EQ(bare.getValue(), nullptr);
    EXPECT_EQ(Hex(Encode(bare)), "30 05 06 03 55 04 03");

    const HxCrypt::CTVPair pair(Bytes("30 08 06 03 55 04 03 13 01 78"));
    auto* raw = dynamic_cast<const HxCrypt::CDumbCodec*>(pair.getValue());
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(Hex(raw->bytes()), "13 01 78");
    EXPECT_EQ(Hex(Encode(pair)), "30 08 06 03 55 04 03 13 01 78");

    // Copies share until one is written.
    HxCrypt::CTVPair copy(pair);
    copy.setValue(new HxCrypt::CDumbCodec(Bytes("05 00")));
    EXPECT_EQ(ValueHex(copy), "05 00");
    EXPECT_EQ(ValueHex(pair), "13 01 78");

    // Anything after the value is refused, wrapped by the pair's codec.
    const asn1test::Failure f =
        FailureOf([] { HxCrypt::CTVPair(Bytes("30 09 06 03 55 04 03 05 00 05 00")); });
    EXPECT_EQ(f.code, 0x2100001du);
    EXPECT_EQ(f.line, 75);
    EXPECT_EQ(f.causeCode, 0x21000003u);
}

// A pair of one fixed type refuses another type.
class FixedPair : public ASN1::ITypeValuePair {
public:
    COID getType() const override { return COID(HxCrypt::OIDRow::kSha1); }
    BER::CEncoderRef getValue() const override { return BER::newNullEncoder(); }
    void decodeValue(BER::CDecoder& d) override { d.readNull(); }
};

TEST_F(Asn1PairTest, FixedTypePairs) {
    FixedPair pair;
    EXPECT_EQ(Hex(BER::encodeToBlob(pair.encode())), "30 09 06 05 2B 0E 03 02 1A 05 00");
    const HxUtil::CMemBlob good = Bytes("30 09 06 05 2B 0E 03 02 1A 05 00");
    BER::CDecoder ok(good);
    EXPECT_EQ(FailureOf([&] { pair.decode(ok); }).code, 0u);
    const HxUtil::CMemBlob other = Bytes("30 05 06 03 55 04 03");
    BER::CDecoder bad(other);
    const asn1test::Failure f = FailureOf([&] { pair.decode(bad); });
    EXPECT_EQ(f.code, 0x2100001du);
    EXPECT_EQ(f.causeCode, 0x10000001u);
}

TEST_F(Asn1PairTest, SetsAreKeyedAndOrderedByType) {
    HxCrypt::CTVPairSet set;
    set.set(COID(HxCrypt::OIDRow::kContentType), new HxCrypt::CDumbCodec(Bytes("05 00")));
    set.set(COID(HxCrypt::OIDRow::kCommonName), new HxCrypt::CDumbCodec(Bytes("13 01 61")));
    set.set(COID(HxCrypt::OIDRow::kCommonName), new HxCrypt::CDumbCodec(Bytes("13 01 62")));
    EXPECT_EQ(set.size(), 2u);
    // 2.5.4.3 (three octets) before 1.2.840.113549.1.9.3 (nine).
    auto it = set.begin();
    EXPECT_TRUE(it->getType().is(HxCrypt::OIDRow::kCommonName));
    EXPECT_EQ(ValueHex(*it), "13 01 62");
    ++it;
    EXPECT_TRUE(it->getType().is(HxCrypt::OIDRow::kContentType));
    ++it;
    EXPECT_TRUE(it == set.end());

    EXPECT_TRUE(set.find(COID(HxCrypt::OIDRow::kSurname)) == set.end());
    EXPECT_EQ(ValueHex(*set.find(COID(Bytes("55 04 03")))), "13 01 62");

    // Valueless pairs of 2.5.4.6 and 2.5.4.3: the SET follows the whole encodings.
    HxCrypt::CTVPairSet bare;
    bare.set(COID(HxCrypt::OIDRow::kCountryName), nullptr);
    bare.set(COID(HxCrypt::OIDRow::kCommonName), nullptr);
    EXPECT_EQ(Hex(EncodeSet(bare)), "31 0E 30 05 06 03 55 04 03 30 05 06 03 55 04 06");

    // A copy is independent.
    HxCrypt::CTVPairSet copy(set);
    copy.find(COID(HxCrypt::OIDRow::kCommonName))
        ->setValue(new HxCrypt::CDumbCodec(Bytes("13 01 63")));
    EXPECT_EQ(ValueHex(*set.find(COID(HxCrypt::OIDRow::kCommonName))), "13 01 62");
    EXPECT_EQ(ValueHex(*copy.find(COID(HxCrypt::OIDRow::kCommonName))), "13 01 63");

    // Types are keys: a writable entry keeps its type, a read-only one cannot change.
    EXPECT_EQ(FailureOf([&] { copy.begin()->setType(COID(HxCrypt::OIDRow::kSurname)); }).code,
              0x22000014u);
    EXPECT_EQ(FailureOf([&] { copy.begin()->setType(COID(HxCrypt::OIDRow::kCommonName)); }).code,
              0u);
    const HxCrypt::CTVPairSet& ro = copy;
    EXPECT_EQ(FailureOf([&] { const_cast<HxCrypt::ITVPair&>(*ro.begin()).setValue(nullptr); }).code,
              0x10000001u);
    EXPECT_EQ(FailureOf([&] { const_cast<HxCrypt::ITVPair&>(*ro.begin()).getValue(); }).code,
              0x10000001u);
    EXPECT_NE(static_cast<const HxCrypt::ITVPair&>(*ro.begin()).getValue(), nullptr);
}

TEST_F(Asn1PairTest, DecodedSetsReplaceTheirEntries) {
    HxCrypt::CTVPairSet set;
    set.set(COID(HxCrypt::OIDRow::kSurname), nullptr);
    DecodeSet(set, "31 0A 30 08 06 03 55 04 03 13 01 78");
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(ValueHex(*set.find(COID(HxCrypt::OIDRow::kCommonName))), "13 01 78");
    // An element that is not a pair is refused with the set's code.
    const asn1test::Failure f = FailureOf([&] { DecodeSet(set, "31 03 02 01 05"); });
    EXPECT_EQ(f.code, 0x2100001du);
    EXPECT_EQ(f.line, 112);
}

TEST_F(Asn1PairTest, CachedEncodingSurvivesUntilAChange) {
    // Two attributes in the reverse of DER order.
    const char* der = "31 14 30 09 06 03 55 04 06 13 02 44 45 30 07 06 03 55 04 03 05 00";
    const char* sorted = "31 14 30 07 06 03 55 04 03 05 00 30 09 06 03 55 04 06 13 02 44 45";
    HxCrypt::CTVPairSetWithEncodingCaching set;
    DecodeSet(set, der);
    EXPECT_EQ(Hex(EncodeSet(set)), Hex(Bytes(der)));

    // The typed reading a getter installs keeps the bytes that were signed.
    auto entry = set.find(COID(HxCrypt::OIDRow::kCommonName));
    entry->installTypedValue(new HxCrypt::CNullParams());
    EXPECT_TRUE(set.hasCachedEncoding());
    EXPECT_EQ(Hex(EncodeSet(set)), Hex(Bytes(der)));

    // A change through a writable iterator drops them.
    entry->setValue(new HxCrypt::CDumbCodec(Bytes("05 00")));
    EXPECT_FALSE(set.hasCachedEncoding());
    EXPECT_EQ(Hex(EncodeSet(set)), Hex(Bytes(sorted)));

    // So does set().
    DecodeSet(set, der);
    set.set(COID(HxCrypt::OIDRow::kCommonName), new HxCrypt::CDumbCodec(Bytes("05 00")));
    EXPECT_EQ(Hex(EncodeSet(set)), Hex(Bytes(sorted)));
}

TEST_F(Asn1PairTest, TypedValuesAreMadeOnceAndChecked) {
    HxCrypt::CTVPair pair(COID(HxCrypt::OIDRow::kData), Bytes("04 03 61 62 63"));
    HxCrypt::CMSData* data = HxCrypt::getTypedValue<HxCrypt::CMSData>(pair, HxCrypt::OIDRow::kData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Hex(data->getData()), "61 62 63");
    EXPECT_EQ(HxCrypt::getTypedValue<HxCrypt::CMSData>(pair, HxCrypt::OIDRow::kData), data);
    const asn1test::Failure f = FailureOf(
        [&] { HxCrypt::getTypedValue<HxCrypt::CMSData>(pair, HxCrypt::OIDRow::kSignedData); });
    EXPECT_EQ(f.code, 0x22000014u);
    EXPECT_EQ(f.file, "TypeValue");
    EXPECT_EQ(f.line, 169);
    HxCrypt::CTVPair empty(Bytes("30 0B 06 09 2A 86 48 86 F7 0D 01 07 01"));
    EXPECT_EQ(HxCrypt::getTypedValue<HxCrypt::CMSData>(empty, HxCrypt::OIDRow::kData), nullptr);
}

// --- versions and collections ---

class FixedVersion : public ASN1::IVersionDefault<1l> {};
class RangedVersion : public ASN1::IVersionRange<1l, 3l> {
public:
    long getVersion() const override { return v; }
    void setVersion(long version) override { v = version; }
    long v = 1;
};

TEST_F(Asn1PairTest, Versions) {
    FixedVersion fixed;
    EXPECT_EQ(Hex(BER::encodeToBlob(fixed.encodeVersion())), "02 01 01");
    const HxUtil::CMemBlob zero = Bytes("02 01 00"), four = Bytes("02 01 04"),
                           two = Bytes("02 01 02");
    BER::CDecoder d0(zero);
    asn1test::Failure f = FailureOf([&] { fixed.decodeVersion(d0); });
    EXPECT_EQ(f.code, 0x22000013u);
    EXPECT_EQ(f.line, 266);

    RangedVersion ranged;
    ranged.v = 4;
    f = FailureOf([&] { ranged.encodeVersion(); });
    EXPECT_EQ(f.code, 0x22000013u);
    EXPECT_EQ(f.line, 285);
    BER::CDecoder d4(four);
    f = FailureOf([&] { ranged.decodeVersion(d4); });
    EXPECT_EQ(f.line, 294);
    BER::CDecoder d2(two);
    ranged.decodeVersion(d2);
    EXPECT_EQ(ranged.v, 2);
}

class OneValue : public ASN1::ISetOfOne<> {
public:
    BER::CEncoderRef encode() const override { return BER::newEncodedEncoder(value); }
    void decode(BER::CDecoder& d) override { value = d.readEncoded(); }
    HxUtil::CMemBlob value;
};

TEST_F(Asn1PairTest, Collections) {
    OneValue one;
    const HxUtil::CMemBlob single = Bytes("31 03 02 01 01"), two = Bytes("31 06 02 01 01 02 01 02");
    BER::CDecoder ds(single);
    one.decodeSet(ds);
    EXPECT_EQ(Hex(BER::encodeToBlob(one.encodeSet())), "31 03 02 01 01");
    BER::CDecoder dt(two);
    EXPECT_EQ(FailureOf([&] { one.decodeSet(dt); }).code, 0x21000003u);

    HxCrypt::CCollectionOf<HxCrypt::CAnything, ASN1::IAnything> items;
    EXPECT_EQ(BER::contentLength(ASN1::encodeSequenceOf(items)), 0u);
    EXPECT_EQ(Hex(BER::encodeToBlob(ASN1::encodeSequenceOf(items))), "30 00");
    const HxUtil::CMemBlob seq = Bytes("30 06 02 01 05 02 01 03");
    BER::CDecoder d(seq);
    ASN1::decodeSequenceOf(items, d);
    EXPECT_EQ(items.size(), 2u);
    EXPECT_EQ(Hex(BER::encodeToBlob(ASN1::encodeSequenceOf(items))), "30 06 02 01 05 02 01 03");
    EXPECT_EQ(Hex(BER::encodeToBlob(ASN1::encodeSetOf(items))), "31 06 02 01 03 02 01 05");
    // A copy owns copies of the elements.
    HxCrypt::CCollectionOf<HxCrypt::CAnything, ASN1::IAnything> copy(items);
    EXPECT_EQ(copy.size(), 2u);
    EXPECT_NE(copy.front(), items.front());
}

} // namespace

namespace {

// A value whose codec reports the user's cancel.
struct Cancelling : HxCrypt::ICodec {
    BER::CEncoderRef encode() const override {
        throw HxUtil::SimpleException(0x10000014u, "test", 1);
    }
    void decode(const HxUtil::IConstMem&) override {
        throw HxUtil::SimpleException(0x10000014u, "test", 2);
    }
    ICodec* clone() const override { return new Cancelling(*this); }
};

// The cancel passes through the codecs unwrapped; other failures are wrapped.
TEST_F(Asn1PairTest, CancelIsNeverWrapped) {
    HxCrypt::CTVPair pair(COID(HxCrypt::OIDRow::kCommonName), Cancelling());
    asn1test::Failure f = FailureOf([&] { pair.encode(); });
    EXPECT_EQ(f.code, 0x10000014u);
    EXPECT_EQ(f.file, "test");

    HxCrypt::CTVPairImpl impl(COID(HxCrypt::OIDRow::kCommonName), new Cancelling());
    const HxUtil::CMemBlob der = Bytes("30 07 06 03 55 04 03 05 00");
    BER::CDecoder d(der);
    f = FailureOf([&] { impl.asTypeValuePair().decode(d); });
    EXPECT_EQ(f.code, 0x10000014u);
    EXPECT_EQ(f.line, 2);

    HxCrypt::CTVPairSet set;
    set.set(COID(HxCrypt::OIDRow::kCommonName), new Cancelling());
    EXPECT_EQ(FailureOf([&] { set.encode(); }).code, 0x10000014u);
}

} // namespace
