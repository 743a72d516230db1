// Stream data encrypted and decrypted piece by piece: the coders against `openssl enc`, fed in
// pieces of every awkward size, knowing their result's length before they see the data, and
// refusing data that does not end as the cipher needs.
#include "PdfCryptTestSupport.h"

#include "pdf/CryptCoders.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace tarv::testing::pdf;
using tarv::pdf::StreamCoder;

namespace {

std::string Random(size_t n, uint32_t seed) {
    std::mt19937 r(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(r());
    return s;
}

// data through coder in pieces of the given size; the output's length is checked against what
// the coder announced before it saw any data.
std::string InPieces(StreamCoder& coder, std::string_view data, size_t piece) {
    const size_t announced = coder.Size();
    std::string out;
    for (size_t at = 0; at < data.size(); at += piece)
        coder.Update(data.substr(at, piece), out);
    coder.Final(out);
    EXPECT_EQ(out.size(), announced);
    return out;
}

// `openssl enc` with the key (and IV) over in; its output, or "failed".
std::string OpenSsl(const TempDir& tmp, const std::string& args, const std::string& in) {
    WriteFile(tmp / "in", in);
    RunResult r = Shell("openssl enc " + args + " -in " + tmp / "in" + " -out " + tmp / "out");
    return r.status == 0 ? ReadFile(tmp / "out") : "failed: " + r.out;
}

const size_t kSizes[] = {0, 1, 15, 16, 17, 31, 32, 33, 4096, (1u << 20) + 5};
const size_t kPieces[] = {1, 7, 16, 4099, size_t(1) << 21};

TEST(PdfStreamCoders, AesAgreesWithOpenSslWhateverThePieces) {
    TempDir tmp;
    for (size_t keyLength : {16, 32}) {
        const std::string key = Random(keyLength, 3);
        const std::string cipher = keyLength == 16 ? "-aes-128-cbc" : "-aes-256-cbc";
        for (size_t size : kSizes) {
            SCOPED_TRACE(cipher + " of " + std::to_string(size) + " bytes");
            const std::string plain = Random(size, static_cast<uint32_t>(size));
            // Ours, in pieces: openssl decrypts it (the IV in front).
            std::string ours = InPieces(*tarv::pdf::AesEncrypter(key, size), plain, 7);
            ASSERT_GE(ours.size(), 16u);
            EXPECT_EQ(
                OpenSsl(tmp, "-d " + cipher + " -K " + Hex(key) + " -iv " + Hex(ours.substr(0, 16)),
                        ours.substr(16)),
                plain);
            // openssl's, decrypted here in pieces of every size.
            const std::string iv = Random(16, 9);
            const std::string theirs =
                iv + OpenSsl(tmp, "-e " + cipher + " -K " + Hex(key) + " -iv " + Hex(iv), plain);
            for (size_t piece : kPieces) {
                SCOPED_TRACE("pieces of " + std::to_string(piece));
                auto coder = tarv::pdf::AesDecrypter(key, theirs.size(), tarv::pdf::TailOf(theirs));
                EXPECT_EQ(InPieces(*coder, theirs, piece), plain);
            }
        }
    }
}

TEST(PdfStreamCoders, Rc4AgreesWithOpenSslWhateverThePieces) {
    TempDir tmp;
    const std::string key = Random(16, 5);
    for (size_t size : kSizes) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        const std::string plain = Random(size, static_cast<uint32_t>(size) + 1);
        const std::string theirs =
            OpenSsl(tmp, "-rc4 -provider legacy -provider default -K " + Hex(key), plain);
        for (size_t piece : kPieces)
            EXPECT_EQ(InPieces(*tarv::pdf::Rc4Coder(key, size), plain, piece), theirs) << piece;
    }
}

TEST(PdfStreamCoders, AesDataThatDoesNotEndAsItShouldIsRefused) {
    const std::string key(16, '\x42');
    const std::string sealed = tarv::pdf::AesEncrypt(key, "thirteen byte"); // 3 bytes of padding
    auto refused = [&](std::string data) {
        try {
            tarv::pdf::AesDecrypt(key, data);
        } catch (const tarv::pdf::Error& e) {
            return e.code == tarv::pdf::kErrFilter;
        }
        return false;
    };
    // The IV's bytes change the plain text's last block byte for byte: the padding "03 03 03"
    // becomes, in turn, a wrong count, a count of 0, one above 16, and a run not all the same.
    const struct {
        size_t at;
        char flip;
    } garbled[] = {{15, 0x01}, {15, 0x03}, {15, 0x03 ^ 0x11}, {13, 0x01}, {14, 0x07}};
    for (auto g : garbled) {
        std::string data = sealed;
        data[g.at] ^= g.flip;
        EXPECT_TRUE(refused(data)) << g.at << " " << int(g.flip);
    }
    EXPECT_TRUE(refused(sealed.substr(0, 24))); // not whole blocks
    EXPECT_TRUE(refused(sealed + "x"));         // one byte more
    // Nothing at all, or an IV alone, is an empty value.
    EXPECT_EQ(tarv::pdf::AesDecrypt(key, ""), "");
    EXPECT_EQ(tarv::pdf::AesDecrypt(key, sealed.substr(0, 16)), "");
    // Fewer bytes than announced: the end is missing.
    auto coder = tarv::pdf::AesDecrypter(key, sealed.size(), tarv::pdf::TailOf(sealed));
    std::string out;
    coder->Update(std::string_view(sealed).substr(0, 16), out);
    EXPECT_THROW(coder->Final(out), tarv::pdf::Error);
    EXPECT_EQ(coder->Size(), 13u);
}

} // namespace
