// Digest and HMAC contexts, checked against openssl and nettle-hash.
#include "CryptoTestSupport.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Algorithms/DigestContext.h>

#include <map>
#include <sstream>

using namespace cryptotest;
using HxCrypt::CAlgorithmID;
using HxCrypt::CDigestContext;

namespace {

// Feeds digest and HMAC contexts fixed and generated inputs and compares the hex results with
// openssl, nettle-hash or literal vectors. Most tests are driven by the kDigests table:
// Algorithm() turns a row's hex into an identifier, and Digest() runs a new context over the data
// in pieces. Tests that call a tool first write the data to a temporary directory, then match
// output lines to inputs by position, so file order matters. Later tests cover reuse of one
// context, repeated rounds and the choice of digest from a signature identifier.
class Digests : public CryptoTest {};

// The table's hex is spaced by DER element. In SHA-1's "3009 06052b0e03021a 0500" the sequence
// length 9 is 7 bytes of identifier plus 2 of NULL parameters.
CAlgorithmID Algorithm(const std::string& hex) {
    return CAlgorithmID(Blob(FromHex(hex)));
}

struct DigestCase {
    const char* name;
    const char* algorithm;   // AlgorithmIdentifier DER
    const char* opensslName; // null: checked another way
    uint32_t size;
};

// Other tests pick rows by index, for example 2 for MD2 and 3 for SHA-256, so a new row belongs at
// the end.
const DigestCase kDigests[] = {
    {"SHA-1", "3009 06052b0e03021a 0500", "sha1", 20},
    {"MD5", "300c 06082a864886f70d0205 0500", "md5", 16},
    {"MD2", "300c 06082a864886f70d0202 0500", nullptr, 16},
    {"SHA-256", "300d 0609608648016503040201 0500", "sha256", 32},
    {"SHA-384", "300d 0609608648016503040202 0500", "sha384", 48},
    {"SHA-512", "300d 0609608648016503040203 0500", "sha512", 64},
    {"RIPEMD-160", "3009 06052b24030201 0500", "ripemd160", 20},
};

// Inputs at the block boundaries of every digest, and one of 1 MiB.
std::vector<Bytes> Inputs() {
    std::vector<Bytes> inputs;
    // With 64-byte blocks, 55 bytes still leave room for the padding byte and 8-byte length, while
    // 56 need another block. SHA-384 and SHA-512 have 128-byte blocks and a 16-byte length, which
    // moves that step to 111 and 112. MD2 works in 16-byte blocks, hence 15, 16 and 17.
    for (size_t n : {0, 1, 15, 16, 17, 55, 56, 63, 64, 65, 111, 112, 127, 128, 129, 1000})
        inputs.push_back(Pattern(n, uint32_t(n) + 3));
    inputs.push_back(Pattern(1 << 20, 99));
    return inputs;
}

// The chunk must not be zero, or the loop would never advance on non-empty data. Sixteen bytes in
// chunks of 7 go in as 7, 7 and 2; empty data reaches final() without an update.
std::string Digest(const CAlgorithmID& algorithm, const Bytes& data, size_t chunk) {
    CDigestContext context(algorithm);
    for (size_t at = 0; at < data.size(); at += chunk) {
        size_t n = std::min(chunk, data.size() - at);
        context.update(HxUtil::CConstMem(data.data() + at, uint32_t(n)));
    }
    return Hex(context.final());
}

// The tool's output lines, one per file, in the order of the files.
std::vector<std::string> ToolDigests(const std::string& command,
                                     const std::vector<std::string>& files) {
    std::string cmd = command;
    for (const auto& f : files)
        cmd += " " + Quote(f);
    std::istringstream out(Shell(cmd));
    std::vector<std::string> digests;
    std::string line;
    while (std::getline(out, line))
        digests.push_back(line);
    return digests;
}

TEST_F(Digests, EveryRowAgreesWithTheTools) {
    TempDir dir;
    const std::vector<Bytes> inputs = Inputs();
    std::vector<std::string> files;
    for (size_t i = 0; i < inputs.size(); ++i) {
        // The index in the name ties file i to inputs[i], and the list keeps that order for the
        // command line.
        files.push_back(dir.File("in" + std::to_string(i)).string());
        WriteFile(files.back(), inputs[i]);
    }
    for (const DigestCase& row : kDigests) {
        std::vector<std::string> expected;
        if (row.opensslName) {
            // The -r format puts the digest first on the line, so the text before the first space
            // is the digest.
            std::string cmd = std::string("openssl dgst -") + row.opensslName + " -r";
            for (const std::string& line : ToolDigests(cmd, files))
                expected.push_back(line.substr(0, line.find(' ')));
        } else {
            // MD2, which openssl lacks: nettle-hash, from nettle-bin (scripts/packages.txt).
            ASSERT_TRUE(HaveTool("nettle-hash")) << "install nettle-bin (scripts/setup)";
            for (const std::string& line : ToolDigests("nettle-hash -a md2", files)) {
                // The digest lies between the first colon and the last space. Passing it through
                // FromHex and Hex then gives it the same form as the context's result.
                std::string hex = line.substr(line.find(':') + 1);
                hex = hex.substr(0, hex.rfind(' '));
                expected.push_back(Hex(FromHex(hex)));
            }
        }
        // This has to stop the test, because a failed tool gives fewer lines and the loop below
        // indexes expected[i].
        ASSERT_EQ(expected.size(), inputs.size()) << row.name;
        CAlgorithmID algorithm = Algorithm(row.algorithm);
        for (size_t i = 0; i < inputs.size(); ++i) {
            // One more than the size puts all data into a single update and keeps the chunk above
            // zero for the empty input.
            EXPECT_EQ(Digest(algorithm, inputs[i], inputs[i].size() + 1), expected[i])
                << row.name << " input " << inputs[i].size();
            // Pieces of 7 never line up with the 16, 64 or 128-byte blocks, so partial blocks must
            // carry over between updates. The 1 MiB input takes 4099 instead, which needs 256
            // updates rather than 149797.
            const size_t piece = inputs[i].size() > 1000 ? 4099 : 7;
            EXPECT_EQ(Digest(algorithm, inputs[i], piece), expected[i])
                << row.name << " in pieces of " << piece << ", input " << inputs[i].size();
        }
        EXPECT_EQ(CDigestContext(algorithm).digestSize(), row.size);
    }
}

TEST_F(Digests, MD2MatchesTheRFC1319Suite) {
    const std::pair<std::string, std::string> suite[] = {
        {"", "8350e5a3e24c153df2275c9f80692773"},
        {"a", "32ec01ec4a6dac72c0ab96fb34c0b5d1"},
        {"abc", "da853b0d3f88d99b30283a69e6ded6bb"},
        {"message digest", "ab4f496bfb2a530b219ff33031fe06b0"},
        {"abcdefghijklmnopqrstuvwxyz", "4e8ddff3650292ab5a4108c3aa47940b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "da33def2a42df13975352846c30338cd"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "d5976f79d83d3a0dc9806c3c66f3efd8"},
    };
    CAlgorithmID md2 = Algorithm(kDigests[2].algorithm);
    // In pieces of 3, the sixth piece covers bytes 15 to 17 and so straddles MD2's first block
    // boundary.
    for (const auto& [text, digest] : suite)
        EXPECT_EQ(Digest(md2, Bytes(text.begin(), text.end()), 3), digest) << text;
}

TEST_F(Digests, FreshContextsDigestTheEmptyInput) {
    for (const DigestCase& row : kDigests) {
        CAlgorithmID algorithm = Algorithm(row.algorithm);
        const std::string empty = Digest(algorithm, {}, 1);
        CDigestContext context(algorithm);
        EXPECT_EQ(Hex(context.final()), empty) << row.name;
        context.update(HxUtil::CMemBlob());
        EXPECT_EQ(Hex(context.final()), empty) << row.name;
        // This text is longer than a 32-byte digest but shorter than a 48-byte one, so finalInto
        // must shrink the buffer for some rows and grow it for SHA-384 and SHA-512.
        HxUtil::CMemBlob into = Blob(std::string("long enough to be cut back to size.........."));
        context.finalInto(into);
        EXPECT_EQ(Hex(into), empty) << row.name;
    }
}

TEST_F(Digests, ContextsAreReusableAfterFinal) {
    CAlgorithmID sha256 = Algorithm(kDigests[3].algorithm);
    CDigestContext context(sha256);
    context.update(Blob(std::string("first")));
    // Called for its reset; if the state survived, the next result would be the digest of
    // "firstabc".
    context.final();
    context.update(Blob(std::string("abc")));
    EXPECT_EQ(Hex(context.final()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Rounds of a derivation: the value replaced by its digest, again and again, in one context;
// whatever was fed before is dropped and the context is fresh afterwards.
TEST_F(Digests, RoundsEqualRepeatedDigests) {
    for (const DigestCase& row : kDigests) {
        CAlgorithmID algorithm = Algorithm(row.algorithm);
        const std::string start = Digest(algorithm, Pattern(70, 4), 70);
        // expected[r] is the value after r rounds, with the untouched start at index 0.
        std::vector<std::string> expected{start};
        for (int r = 0; r < 5; ++r)
            expected.push_back(Digest(algorithm, FromHex(expected.back()), 64));
        CDigestContext context(algorithm);
        for (uint32_t rounds : {0u, 1u, 2u, 5u}) {
            // Even zero rounds must discard this text: the value stays as it was, yet the final()
            // below gives the digest of empty input.
            context.update(Blob(std::string("dropped")));
            HxUtil::CMemBlob value = Blob(FromHex(start));
            context.digestRounds(value, rounds);
            EXPECT_EQ(Hex(value), expected[rounds]) << row.name << " " << rounds;
            EXPECT_EQ(Hex(context.final()), Digest(algorithm, {}, 1)) << row.name;
        }
        // The value must be as long as the digest; one byte less, such as 15 for MD5, is refused.
        HxUtil::CMemBlob shorter = Blob(Pattern(row.size - 1, 2));
        Failure f = Catch([&] { context.digestRounds(shorter, 1); });
        EXPECT_EQ(f.code, 0x21000015u) << row.name;
        EXPECT_EQ(f.innermost, 0x10000008u) << row.name;
    }
}

TEST_F(Digests, UpdateUInt32FeedsBigEndianBytes) {
    CAlgorithmID sha1 = Algorithm(kDigests[0].algorithm);
    CDigestContext context(sha1);
    context.updateUInt32(1);
    // In the opposite byte order the context would have been fed 01 00 00 00 and the digests would
    // differ.
    EXPECT_EQ(Hex(context.final()), Digest(sha1, {0, 0, 0, 1}, 4));
}

TEST_F(Digests, SignatureAlgorithmsSelectTheirDigest) {
    // sha1WithRSAEncryption without parameters digests with SHA-1 and reports SHA-1.
    CDigestContext context(Algorithm("300b 06092a864886f70d010105"));
    EXPECT_EQ(context.getAlgorithmID(), Algorithm(kDigests[0].algorithm));
    EXPECT_EQ(context.digestSize(), 20u);
    CDigestContext sha256(Algorithm("300d 06092a864886f70d01010b 0500"));
    EXPECT_EQ(sha256.digestSize(), 32u);
    // md4 has no row.
    Failure f = Catch([] { CDigestContext md4(Algorithm("300c 06082a864886f70d0204 0500")); });
    EXPECT_EQ(f.code, 0x22000005u);
}

TEST_F(Digests, HMACAgreesWithOpenssl) {
    TempDir dir;
    const Bytes data = Pattern(3000, 5);
    const std::string file = dir.File("data").string();
    WriteFile(file, data);
    const std::pair<const char*, const char*> rows[] = {
        {"SHA1", kDigests[0].algorithm},   {"SHA256", kDigests[3].algorithm},
        {"SHA384", kDigests[4].algorithm}, {"SHA512", kDigests[5].algorithm},
        {"MD5", kDigests[1].algorithm},    {"RIPEMD160", kDigests[6].algorithm},
    };
    // HMAC hashes a key longer than the digest's block and pads a shorter one with zeros. A
    // 65-byte key is therefore hashed for SHA-1 but padded for SHA-512, whose change comes between
    // 128 and 129.
    for (size_t keyLength : {0, 20, 64, 65, 128, 129, 200}) {
        const Bytes key = Pattern(keyLength, 11);
        for (const auto& [name, algorithm] : rows) {
            std::string expected =
                Shell(std::string("openssl mac -digest ") + name + " -macopt hexkey:" + Hex(key) +
                      " -in " + Quote(file) + " HMAC");
            // The HMAC context takes the identifier of the plain digest, not one of an HMAC
            // algorithm.
            HxCrypt::CHMACContext mac(Algorithm(algorithm), Blob(key));
            mac.update(HxUtil::CConstMem(data.data(), 1000));
            mac.update(HxUtil::CConstMem(data.data() + 1000, 2000));
            EXPECT_EQ(Hex(mac.final()), Hex(FromHex(expected))) << name << " key " << keyLength;
        }
    }
}

} // namespace
