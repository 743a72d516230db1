// Stream data encrypted and decrypted piece by piece: the coders against `openssl enc`, fed in
// pieces of every awkward size, knowing their result's length before they see the data, and
// refusing data that does not end as the cipher needs; and full saves that recode streams of
// sizes around the writer's block (1 MiB), judged by qpdf, after which the document reads the
// new bytes and lets go of the old ones.
#include "PdfCryptTestSupport.h"

#include "pdf/security/CryptCoders.h"
#include "pdf/model/Document.h"
#include "pdf/security/ObjectCrypt.h"
#include "pdf/model/SaveFile.h"
#include "pdf/model/SourceBytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace tarv::testing::pdf;
using tarv::pdf::Document;
using tarv::pdf::Kind;
using tarv::pdf::Object;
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

// Streams tagged 0 to 5 around the writer's block of 1 MiB, and one made in memory later.
const size_t kStreamSizes[] = {0, 1, (1u << 20) - 1, 1u << 20, (1u << 20) + 1, (3u << 20) + 17};
constexpr int64_t kMadeLater = 6;

std::string TaggedData(int64_t tag) {
    return Random(tag == kMadeLater ? (1u << 20) + 3 : kStreamSizes[tag],
                  static_cast<uint32_t>(100 + tag));
}

Object Tagged(int64_t tag) {
    auto dict = std::make_shared<tarv::pdf::Node>(Kind::Dict);
    dict->Put("Tag", Object::Int(tag));
    return Object::Stream(dict, TaggedData(tag));
}

// The tag of stream object num, or -1.
int64_t TagOf(Document& doc, uint32_t num) {
    const Object& o = doc.Get(num);
    const Object* t = o.kind == Kind::Stream ? tarv::pdf::DictFind(o, "Tag") : nullptr;
    return t && t->kind == Kind::Int ? t->i : -1;
}

class PdfStreamRecoding : public ::testing::Test {
protected:
    void SetUp() override {
        auto doc = Document::Create(true);
        // Held by the catalog: qpdf writes only what the trailer reaches.
        Object held = Object::Array();
        for (int64_t tag = 0; tag < kMadeLater; ++tag)
            held.Items().push_back(Object::Ref(doc->Add(Tagged(tag)), 0));
        doc->Root().node->Put("Held", held);
        tarv::pdf::SaveOptions full;
        full.full = true;
        tarv::pdf::SavedFile saved;
        ASSERT_EQ(tarv::pdf::SaveToPath(*doc, full, plain, saved), 0);
    }

    // qpdf's encryption of the plain file; the document opened with qpdf's file key, which it
    // reads with and (for a re-encryption) writes with.
    std::unique_ptr<Document> Sealed(const std::string& args, bool rewrite) {
        EXPECT_EQ(Shell("qpdf --allow-weak-crypto --object-streams=disable --compress-streams=n "
                        "--encrypt u o " +
                        args + " -- " + plain + " " + sealed)
                      .status,
                  0);
        const std::string key = QpdfFileKey(sealed);
        EXPECT_FALSE(key.empty());
        auto doc = Document::Open(std::make_shared<const std::string>(ReadFile(sealed)));
        const Object encrypt = *doc->Trailer().node->Find("Encrypt");
        auto keyed = [&] {
            auto c =
                std::make_shared<tarv::pdf::ObjectCrypt>(tarv::pdf::ReadCryptLayout(*doc, encrypt));
            for (const std::string& f : tarv::pdf::FiltersNeedingKeys(c->Layout()))
                c->SetKey(f, key);
            return c;
        };
        doc->Crypt().SetHandler(keyed());
        doc->DropLoaded();
        if (rewrite) {
            doc->Crypt().SetWriter(keyed(), encrypt.num);
        } else {
            doc->Trailer().node->Remove("Encrypt");
            doc->Touch(tarv::pdf::kTrailerOwner);
            doc->Crypt().SetWriter(nullptr, 0);
        }
        doc->Add(Tagged(kMadeLater));
        return doc;
    }

    // Every tagged stream read through the document, by tag.
    std::vector<std::string> ReadTagged(Document& doc) {
        std::vector<std::string> out(kMadeLater + 1, "missing");
        for (uint32_t num : doc.ObjectNumbers())
            if (int64_t tag = TagOf(doc, num); tag >= 0)
                out.at(tag) = doc.StreamRaw(doc.Get(num), num);
        return out;
    }

    void ExpectAllTagged(const std::vector<std::string>& got) {
        for (int64_t tag = 0; tag <= kMadeLater; ++tag)
            EXPECT_TRUE(got.at(tag) == TaggedData(tag))
                << "tag " << tag << ": " << got.at(tag).size() << " bytes";
    }

    TempDir tmp;
    std::string plain = tmp / "plain.pdf", sealed = tmp / "sealed.pdf", out = tmp / "out.pdf";
};

const char* kQpdfCiphers[] = {"128 --use-aes=y", "256", "128 --use-aes=n"};

TEST_F(PdfStreamRecoding, DecryptedCopiesHoldEveryStreamAsItWas) {
    for (const char* args : kQpdfCiphers) {
        SCOPED_TRACE(args);
        auto doc = Sealed(args, false);
        tarv::pdf::SaveOptions full;
        full.full = true;
        tarv::pdf::SavedFile saved;
        saved.keep = false; // a copy: nothing of it stays in memory
        ASSERT_EQ(tarv::pdf::SaveToPath(*doc, full, out, saved), 0);
        EXPECT_TRUE(saved.added.empty());
        RunResult check = Shell("qpdf --check " + out);
        EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos)
            << check.out;
        auto copy = Document::Open(std::make_shared<const std::string>(ReadFile(out)));
        EXPECT_EQ(copy->Trailer().node->Find("Encrypt"), nullptr);
        ExpectAllTagged(ReadTagged(*copy));
    }
}

// Re-encrypted under the same key with fresh IVs: qpdf decrypts every stream of the new file;
// the document then reads the new bytes where they lie and drops the old ones.
TEST_F(PdfStreamRecoding, ReencryptedFilesReadByQpdfAndByTheRebasedDocument) {
    for (const char* args : kQpdfCiphers) {
        SCOPED_TRACE(args);
        auto doc = Sealed(args, true);
        const std::vector<std::string> before = ReadTagged(*doc); // every stream loaded
        ExpectAllTagged(before);
        std::weak_ptr<const tarv::pdf::SourceBytes> old = doc->Source();
        tarv::pdf::SaveOptions full;
        full.full = true;
        tarv::pdf::SavedFile saved;
        ASSERT_EQ(tarv::pdf::SaveToPath(*doc, full, out, saved), 0);
        RunResult check = Shell("qpdf --password=u --check " + out);
        EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos)
            << check.out;
        for (uint32_t num : doc->ObjectNumbers()) {
            int64_t tag = TagOf(*doc, num);
            if (tag < 0) continue;
            Shell("qpdf --password=u --show-object=" + std::to_string(num) + " --raw-stream-data " +
                  out + " > " + tmp / "data");
            EXPECT_TRUE(ReadFile(tmp / "data") == TaggedData(tag)) << "tag " << tag;
        }
        // A full save keeps the file it wrote, none of its bytes.
        EXPECT_TRUE(saved.added.empty());
        ASSERT_GE(saved.fd, 0);
        const auto& r = saved.result;
        doc->Rebase(tarv::pdf::SourceBytes::Map(saved.fd, out), r.written, r.xrefOffset,
                    r.xrefStream, r.end, true);
        EXPECT_TRUE(old.expired()); // no stream reads the old bytes any more
        for (uint32_t num : doc->ObjectNumbers()) {
            const int64_t tag = TagOf(*doc, num);
            if (tag < 0 || tag == kMadeLater) continue;
            EXPECT_FALSE(doc->Get(num).node->body.isOwned) << "tag " << tag;
        }
        ExpectAllTagged(ReadTagged(*doc));
    }
}

} // namespace
