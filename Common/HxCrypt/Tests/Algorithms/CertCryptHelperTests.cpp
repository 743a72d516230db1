// One-call digests, keyed digests and signature checks: chunking at 65535 bytes, sources in
// order, digests and HMACs against openssl, signatures that verify, tampered ones that don't,
// and how failures of the key reach the caller.
#include "CryptoTestSupport.h"

#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Keys/KeyPair.h>
#include <HxCrypt/Algorithms/OIDRows.h>

#include <vector>

using namespace cryptotest;
using HxCrypt::CAlgorithmID;
using HxCrypt::COID;
namespace Row = HxCrypt::OIDRow;

namespace {

// A memory source that records the chunk sizes it hands out.
class CountingSource : public HxUtil::IDataSource {
public:
    explicit CountingSource(const Bytes& bytes) : inner_(Blob(bytes)) {}
    // A rewind keeps the recorded sizes, so a second pass over the data would show up as further
    // entries in chunks.
    void Rewind() override { inner_.Rewind(); }
    bool HasMore() const override { return inner_.HasMore(); }
    // Records what was really handed out, not the maximum asked for, so the short last chunk is
    // visible too.
    HxUtil::CConstMem Next(uint32_t maximum) override {
        HxUtil::CConstMem chunk = inner_.Next(maximum);
        chunks.push_back(chunk.Size());
        return chunk;
    }
    std::vector<uint32_t> chunks;

private:
    HxUtil::CDataSource inner_;
};

// A key whose verification contexts cannot be made.
class FailingKey : public HxCrypt::IPublicKey {
public:
    explicit FailingKey(uint32_t code) : code_(code) {}
    HxUtil::CMemBlob encrypt(const HxUtil::IConstMem&) override { return {}; }
    std::unique_ptr<HxCrypt::IPublicKeyVerificationContext>
    createVerificationContext(const CAlgorithmID&) override {
        // Verification fails before there is a context to feed data to, with a code the test
        // chooses.
        throw HxUtil::SimpleException(code_, "test", __LINE__);
    }
    CAlgorithmID getAlgorithmID() const override { return CAlgorithmID(); }

private:
    uint32_t code_;
};

// args goes into the command unquoted so that it can hold several options, as "-sha256 -hmac key"
// does. openssl prints a label before the digest, which is why the last hex word of its output is
// taken.
std::string OpensslDigest(const std::string& args, const Bytes& data) {
    TempDir dir;
    WriteFile(dir.File("d"), data);
    return LastHexWord(Shell("openssl dgst " + args + " " + Quote(dir.File("d").string())));
}

class CertCryptHelperTest : public CryptoTest {};

} // namespace

TEST_F(CertCryptHelperTest, DigestsReadInChunksOf65535) {
    const CAlgorithmID sha256(COID(Row::kSha256));
    // The two sizes lie on either side of the chunk limit: 65535 bytes fit in one chunk and 65536
    // leave a single byte for a second. Comparing the full lists also rules out an extra empty
    // read at the end.
    for (const auto& [size, expected] : std::vector<std::pair<size_t, std::vector<uint32_t>>>{
             {65535, {65535}}, {65536, {65535, 1}}}) {
        const Bytes data = Pattern(size);
        CountingSource ranges(data);
        const HxUtil::CMemBlob a = HxCrypt::digestRanges(sha256, ranges);
        std::vector<uint32_t> seen = ranges.chunks;
        EXPECT_EQ(seen, expected) << size;
        CountingSource plain(data);
        EXPECT_EQ(Hex(HxCrypt::digest(sha256, plain)), Hex(a));
        EXPECT_EQ(Hex(a), OpensslDigest("-sha256", data));
    }
    HxUtil::CDataSource ab(Blob(Bytes{0x61, 0x62})), c(Blob(Bytes{0x63})),
        abc(Blob(Bytes{0x61, 0x62, 0x63}));
    // Several sources are digested as if they were one: "ab" followed by "c" must equal "abc",
    // with no separator or length between them.
    EXPECT_EQ(Hex(HxCrypt::digest(CAlgorithmID(COID(Row::kSha1)), ab, c)),
              Hex(HxCrypt::digest(CAlgorithmID(COID(Row::kSha1)), abc)));
    HxUtil::CDataSource x(Blob(Bytes{1})), y(Blob(Bytes{2})), z(Blob(Bytes{3})),
        xyz(Blob(Bytes{1, 2, 3}));
    EXPECT_EQ(Hex(HxCrypt::digest(CAlgorithmID(COID(Row::kMd5)), x, y, z)),
              Hex(HxCrypt::digest(CAlgorithmID(COID(Row::kMd5)), xyz)));
    const Bytes message = Pattern(1000, 7);
    HxUtil::CDataSource source(Blob(message));
    EXPECT_EQ(
        Hex(HxCrypt::hmac(CAlgorithmID(COID(Row::kSha256)), Blob(std::string("key")), source)),
        OpensslDigest("-sha256 -hmac key", message));
}

TEST_F(CertCryptHelperTest, SignaturesVerifyAndFailuresReachTheCaller) {
    HxCrypt::CKeyPair pair = HxCrypt::generateKeyPair(COID(Row::kRsaEncryption), 1024);
    const CAlgorithmID sha256(COID(Row::kSha256));
    // 70000 bytes need two chunks of at most 65535, so signing and verifying both cross a chunk
    // boundary.
    const Bytes data = Pattern(70000, 3);
    const HxUtil::CMemBlob signature = HxCrypt::signMemory(pair.privateKey, Blob(data), sha256);
    HxUtil::CDataSource again(Blob(data));
    // Comparing signatures directly works because this RSA signature has no random part; with a
    // randomised padding two signatures of the same data would differ.
    EXPECT_EQ(Hex(HxCrypt::signData(pair.privateKey, again, sha256)), Hex(signature));
    HxUtil::CDataSource whole(Blob(data));
    EXPECT_TRUE(HxCrypt::verifySignature(signature, whole, sha256, pair.publicKey));
    CountingSource ranges(data);
    ranges.Next(10); // read ahead: the ranges form rewinds
    EXPECT_TRUE(HxCrypt::verifyRangesSignature(signature, ranges, sha256, pair.publicKey));
    Bytes tampered = data;
    // The changed byte is the last one and lies in the second chunk. A check that stopped after
    // the first 65535 bytes would still accept the data.
    tampered[69999] ^= 1;
    HxUtil::CDataSource bad(Blob(tampered));
    EXPECT_FALSE(HxCrypt::verifySignature(signature, bad, sha256, pair.publicKey));

    // This code from the key is turned into a result of false, whereas the other code below
    // reaches the caller as an exception.
    FailingKey cancelled(0x10000014u);
    HxUtil::CDataSource s1(Blob(data));
    EXPECT_FALSE(HxCrypt::verifySignature(signature, s1, sha256, cancelled));
    FailingKey broken(0x22000005u);
    for (int form = 0; form < 2; ++form) {
        HxUtil::CDataSource s(Blob(data));
        const Failure f = Catch([&] {
            form ? HxCrypt::verifyRangesSignature(signature, s, sha256, broken)
                 : HxCrypt::verifySignature(signature, s, sha256, broken);
        });
        // The caller sees the general verification code, and the key's own code stays available as
        // the innermost one. Both forms must wrap it alike.
        EXPECT_EQ(f.code, HxCrypt::kVerifyFailure);
        EXPECT_EQ(f.innermost, 0x22000005u);
    }
}
