// PKCS#1 DigestInfo and PKCS#8 PrivateKeyInfo / EncryptedPrivateKeyInfo codecs.
#include "CryptoTestSupport.h"

#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Keys/DigestInfo.h>
#include <HxCrypt/PKCS1/DigestInfo.h>
#include <HxCrypt/PKCS8/PrivateKeyInfo.h>
#include <HxUtil/Exception.h>

#include <functional>
#include <string>

using namespace cryptotest;

namespace {

class Structures : public CryptoTest {};

// Implementations over raw codecs, as a test sees the fields.
struct DigestInfo : PKCS1::IDigestInfo {
    HxCrypt::CDumbCodec algorithm;
    HxUtil::CMemBlob value;
    HxCrypt::ICodec& digestAlgorithm() override { return algorithm; }
    HxUtil::CMemBlob digest() const override { return value; }
    void setDigest(const HxUtil::IConstMem& d) override { value = d; }
};

struct PrivateKeyInfo : PKCS8::IPrivateKeyInfo {
    HxCrypt::CDumbCodec algorithm, attributeSet;
    HxUtil::CMemBlob key;
    HxCrypt::ICodec& privateKeyAlgorithm() override { return algorithm; }
    HxUtil::CMemBlob privateKey() const override { return key; }
    void setPrivateKey(const HxUtil::IConstMem& k) override { key = k; }
    HxCrypt::ICodec& attributes() override { return attributeSet; }
};

struct EncryptedKeyInfo : PKCS8::IEncryptedPrivateKeyInfo {
    HxCrypt::CDumbCodec algorithm;
    HxUtil::CMemBlob data;
    HxCrypt::ICodec& encryptionAlgorithm() override { return algorithm; }
    HxUtil::CMemBlob encryptedData() const override { return data; }
    void setEncryptedData(const HxUtil::IConstMem& d) override { data = d; }
};

const std::string kSha1 = "3009 06052b0e03021a 0500";
const std::string kDigest = "0414 00112233445566778899aabbccddeeff00112233";

Failure DecodeDigestInfo(const std::string& hex, bool strict, DigestInfo* out = nullptr) {
    DigestInfo local;
    DigestInfo& info = out ? *out : local;
    return Catch([&] {
        BER::CDecoder reader(Blob(FromHex(hex)));
        info.decode(reader, strict);
    });
}

TEST_F(Structures, DigestInfoRoundTripsInBothLengthForms) {
    DigestInfo definite, indefinite;
    EXPECT_EQ(DecodeDigestInfo("3021" + kSha1 + kDigest, true, &definite).code, 0u);
    EXPECT_EQ(DecodeDigestInfo("3080" + kSha1 + kDigest + "0000", true, &indefinite).code, 0u);
    EXPECT_EQ(Hex(definite.algorithm.bytes()), Hex(FromHex(kSha1)));
    EXPECT_EQ(Hex(indefinite.value), Hex(definite.value));
    EXPECT_EQ(Hex(BER::encodeToBlob(indefinite.encode())), Hex(FromHex("3021" + kSha1 + kDigest)));
}

// The DigestInfo an RSA signature carries names a known digest with NULL parameters, whether
// the caller's identifier had them or not (openssl refuses the form without); an unknown
// algorithm keeps its own form.
TEST_F(Structures, ASignaturesDigestInfoNamesItsDigestWithNullParameters) {
    const std::string digest = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    const std::string sha256 = "0609608648016503040201";
    struct Case {
        const char* what;
        std::string algorithm, expected;
    } cases[] = {
        {"without parameters", "300b" + sha256, "3031300d" + sha256 + "05000420" + digest},
        {"with NULL", "300d" + sha256 + "0500", "3031300d" + sha256 + "05000420" + digest},
        {"unknown", "3005060329010a", "302930050603" "29010a" "0420" + digest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HxCrypt::CAlgorithmID algorithm(Blob(FromHex(c.algorithm)));
        EXPECT_EQ(Hex(HxCrypt::EncodeSignatureDigestInfo(algorithm, Blob(FromHex(digest)))),
                  Hex(FromHex(c.expected)));
    }
}

TEST_F(Structures, StrictDigestInfoAllowsNothingAfterIt) {
    struct Case {
        std::string hex;
        uint32_t strictCause, laxCause;
    } cases[] = {
        {"3021" + kSha1 + kDigest + "00", 0x22000019, 0},
        {"3021" + kSha1 + kDigest + "0102030405", 0x22000019, 0},
        {"3024" + kSha1 + kDigest + "020100", 0x22000019, 0x21000003}, // a third element
    };
    for (const Case& c : cases) {
        Failure strict = DecodeDigestInfo(c.hex, true), lax = DecodeDigestInfo(c.hex, false);
        EXPECT_EQ(strict.code, 0x21000007u) << c.hex;
        EXPECT_EQ(strict.innermost, c.strictCause) << c.hex;
        EXPECT_EQ(lax.code, c.laxCause ? 0x21000007u : 0u) << c.hex;
        EXPECT_EQ(lax.innermost, c.laxCause) << c.hex;
    }
}

const std::string kRsa = "300d 06092a864886f70d0101010500";

Failure DecodeKeyInfo(const std::string& hex, PrivateKeyInfo* out = nullptr) {
    PrivateKeyInfo local;
    PrivateKeyInfo& info = out ? *out : local;
    return Catch([&] {
        BER::CDecoder reader(Blob(FromHex(hex)));
        info.decode(reader);
    });
}

TEST_F(Structures, PrivateKeyInfoVersionAndAttributes) {
    PrivateKeyInfo withAttributes, without;
    const std::string attrs = "a00f 300d 06032a0304 3106 0404 deadbeef";
    ASSERT_EQ(DecodeKeyInfo("3028 020100" + kRsa + "0403 010203" + attrs, &withAttributes).code,
              0u);
    // The [0] field reaches the attribute codec as a universal SET.
    EXPECT_EQ(Hex(withAttributes.attributeSet.bytes()),
              Hex(FromHex("310f 300d 06032a0304 3106 0404 deadbeef")));
    EXPECT_EQ(Hex(withAttributes.key), "010203");
    EXPECT_EQ(Hex(BER::encodeToBlob(withAttributes.encode())),
              Hex(FromHex("3028 020100" + kRsa + "0403 010203" + attrs)));

    ASSERT_EQ(DecodeKeyInfo("3017 020100" + kRsa + "0403 010203", &without).code, 0u);
    EXPECT_EQ(without.attributeSet.bytes().Size(), 0u);
    EXPECT_EQ(Hex(BER::encodeToBlob(without.encode())),
              Hex(FromHex("3017 020100" + kRsa + "0403 010203")));

    Failure v1 = DecodeKeyInfo("3017 020101" + kRsa + "0403 010203");
    EXPECT_EQ(v1.code, 0x2100000cu);
    EXPECT_EQ(v1.innermost, 0x21000003u);
    Failure set = DecodeKeyInfo("3019 020100" + kRsa + "0403 010203 3100");
    EXPECT_EQ(set.code, 0x2100000cu);
}

TEST_F(Structures, PrivateKeyInfoOfOpensslKeysRoundTrips) {
    for (const char* name : {"rsa1024.p8.der", "dsa1024.p8.der"}) {
        Bytes der = ReadFile(Fixture(name));
        PrivateKeyInfo info;
        Failure f = DecodeKeyInfo(Hex(der), &info);
        ASSERT_EQ(f.code, 0u) << name << " " << std::hex << f.innermost;
        EXPECT_EQ(ToBytes(BER::encodeToBlob(info.encode())), der) << name;
    }
}

TEST_F(Structures, EncryptedPrivateKeyInfoLeavesTheReaderAfterIt) {
    Bytes der = ReadFile(Fixture("rsa1024.PBE-SHA1-3DES.der"));
    Bytes input = der;
    input.insert(input.end(), {0x05, 0x00, 0xff});
    EncryptedKeyInfo info;
    BER::CDecoder reader(Blob(input));
    info.decode(reader);
    EXPECT_EQ(reader.bytesLeft(), 3u);
    EXPECT_EQ(ToBytes(BER::encodeToBlob(info.encode())), der);
    EXPECT_GT(info.data.Size(), 600u);
}

// Where each codec reports a failure: the outer code's source and line, and the first cause's.
struct Position {
    uint32_t code = 0;
    std::string file, causeFile;
    int line = 0, causeLine = 0;
};

Position PositionOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const HxUtil::SimpleException& e) {
        Position p{e.Code(), e.File() ? e.File() : "", "", e.Line(), 0};
        if (auto* inner = dynamic_cast<const HxUtil::SimpleException*>(&e.Innermost());
            inner && inner != &e) {
            p.causeFile = inner->File() ? inner->File() : "";
            p.causeLine = inner->Line();
        }
        return p;
    }
    return {};
}

[[noreturn]] void Refuse() {
    throw HxUtil::SimpleException(0x10000001, "test", 1);
}
struct RefusingDigestInfo : DigestInfo {
    HxCrypt::ICodec& digestAlgorithm() override { Refuse(); }
};
struct RefusingKeyInfo : PrivateKeyInfo {
    HxCrypt::ICodec& privateKeyAlgorithm() override { Refuse(); }
};
struct RefusingEncryptedKeyInfo : EncryptedKeyInfo {
    HxCrypt::ICodec& encryptionAlgorithm() override { Refuse(); }
};

TEST_F(Structures, CodecFailuresNameTheirSourceAndLine) {
    auto decode = [](auto& info, const std::string& hex) {
        return [&info, hex] {
            BER::CDecoder reader(Blob(FromHex(hex)));
            info.decode(reader);
        };
    };
    DigestInfo digestInfo;
    RefusingDigestInfo refusingDigest;
    PrivateKeyInfo keyInfo;
    RefusingKeyInfo refusingKey;
    EncryptedKeyInfo encrypted;
    RefusingEncryptedKeyInfo refusingEncrypted;
    struct Case {
        const char* what;
        std::function<void()> run;
        uint32_t code;
        const char* file;
        int line;
        const char* causeFile;
        int causeLine;
    } cases[] = {
        {"DigestInfo encode", [&] { refusingDigest.encode(); }, 0x21000006, "PKCS1", 46, "test", 1},
        {"DigestInfo trailing bytes",
         [&] {
             BER::CDecoder reader(Blob(FromHex("3021" + kSha1 + kDigest + "00")));
             digestInfo.decode(reader, true);
         },
         0x21000007, "PKCS1", 69, "PKCS1", 65},
        {"PrivateKeyInfo encode", [&] { refusingKey.encode(); }, 0x2100000b, "PKCS8", 66, "test", 1},
        {"PrivateKeyInfo version 1", decode(keyInfo, "3017 020101" + kRsa + "0403 010203"),
         0x2100000c, "PKCS8", 94, "PKCS8", 36},
        {"EncryptedPrivateKeyInfo encode", [&] { refusingEncrypted.encode(); }, 0x2100000b,
         "PKCS8", 112, "test", 1},
        {"EncryptedPrivateKeyInfo of an INTEGER", decode(encrypted, "020100"), 0x2100000c, "PKCS8",
         130, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Position p = PositionOf(c.run);
        EXPECT_EQ(p.code, c.code);
        EXPECT_EQ(p.file, c.file);
        EXPECT_EQ(p.line, c.line);
        if (c.causeFile) {
            EXPECT_EQ(p.causeFile, c.causeFile);
            EXPECT_EQ(p.causeLine, c.causeLine);
        }
    }
}

} // namespace
