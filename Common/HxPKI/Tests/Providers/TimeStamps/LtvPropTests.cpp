// The long-term-validation provider: the room it reserves and what it archives within the
// budget, as one table; archives of real CRLs and OCSP responses (openssl ca -gencrl, openssl
// ocsp) read by python3-asn1crypto as a RevocationInfoArchival, sorted and without
// duplicates; and the archive handed back into the evidence lists.
#include "RevocationTestSupport.h"

#include <HxPKI/AttrWrappers.h>
#include <HxPKI/CertGraphImpl.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/Providers/LTVProp.h>
#include <HxPKI/SPIUtils.h>

#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/DataSource.h>

#include <memory>
#include <sstream>

using namespace pkitest;

namespace {

// A DER element of exactly n bytes (n >= 4): a SEQUENCE whose contents are filled from the
// seed.
HxUtil::CMemBlob Value(uint32_t n, uint8_t seed) {
    // The header grows with the contents: two bytes up to n = 129, three up to 258 and four
    // beyond. Value(60, 1) starts 30 3A, and Value(400, 7) starts 30 82 01 8C for its 396 bytes of
    // contents.
    HxUtil::CMemBlob der;
    der.Append(static_cast<uint8_t>(0x30));
    if (n - 2 < 0x80) {
        der.Append(static_cast<uint8_t>(n - 2));
    } else if (n - 3 < 0x100) {
        der.Append(static_cast<uint8_t>(0x81));
        der.Append(static_cast<uint8_t>(n - 3));
    } else {
        der.Append(static_cast<uint8_t>(0x82));
        der.Append(static_cast<uint8_t>((n - 4) >> 8));
        der.Append(static_cast<uint8_t>((n - 4) & 0xff));
    }
    // The size is read before the append, so the first content byte of Value(60, 1) is 1 + 2 = 3
    // and the bytes count up from there, wrapping at 256. Values of one size with different seeds
    // therefore differ, and the two 1000-byte CRLs of one row are not duplicates. The contents are
    // filler, not nested DER; the outer header alone is meaningful.
    while (der.Size() < n)
        der.Append(static_cast<uint8_t>(seed + der.Size()));
    return der;
}

// The revocation data of one graph, in the order it is appended. The order matters under a tight
// budget, where earlier values are taken first.
struct Evidence {
    std::vector<HxUtil::CMemBlob> crls, ocsp;
};

// Adds to what the results already hold and clears nothing, so each case needs a fresh graph.
void Fill(HxPKI::ICertGraph& graph, const Evidence& e) {
    for (const auto& v : e.crls)
        HxPKI::SPIUtils::AppendCRL(graph.GetResults(), v);
    for (const auto& v : e.ocsp)
        HxPKI::SPIUtils::AppendOCSP(graph.GetResults(), v);
}

// Lengths in archive order. Values of equal size look the same here: the row with two 1000-byte
// CRLs shows that one was kept, not which one.
std::vector<uint32_t> Sizes(const HxCrypt::LTV::RawList& list) {
    std::vector<uint32_t> out;
    for (const HxCrypt::CDumbCodec* v : list)
        out.push_back(v->bytes().Size());
    return out;
}

// A list is a nested record with the keys "0", "1" and so on, read in that order. A missing list
// reads as empty, so a case in which nothing was appended can expect {}.
std::vector<std::string> List(HxUtil::CCab cab, const char* key) {
    std::vector<std::string> out;
    if (!cab.KnownKey(key)) return out;
    const HxUtil::CCab list = cab.GetCab(key);
    for (uint32_t i = 0; i < list.NumKeys(); ++i)
        out.push_back(Hex(list.GetBinary(std::to_string(i).c_str())));
    return out;
}

// The tests call the provider directly, without registering it. Of the base fixture they need the
// running host and its settings sections.
class LtvProp : public revtest::RevocationTest {
protected:
    void SetUp() override {
        RevocationTest::SetUp();
        provider_ = std::make_unique<HxCrypt::LTVProp>();
        context_ = std::make_unique<HxPKI::Context>();
        prefs_.reset(HxPKI::PrefContext::Create());
    }
    // Undoes SetUp backwards: the provider's objects have to be gone before the base fixture takes
    // the host down.
    void TearDown() override {
        prefs_.reset();
        context_.reset();
        provider_.reset();
        RevocationTest::TearDown();
    }
    std::unique_ptr<HxCrypt::LTVProp> provider_;
    std::unique_ptr<HxPKI::Context> context_;
    std::unique_ptr<HxPKI::PrefContextComposition> prefs_;
};

} // namespace

TEST_F(LtvProp, SizesAndBudgetsAsOneTable) {
    struct Case {
        const char* name;
        // A unit is 1024 bytes, so 1 stands for a budget of 1024 bytes of evidence, not counting
        // headers.
        int32_t units;   // "MaxRevInfoArchiveSize"; 0: the default (1500)
        Evidence signer; // the signer's graph
        Evidence nested; // one sub-graph
        // The smaller of the summed sizes and the budget, plus 64 bytes for the headers: 60 + 40 +
        // 64 = 164, while 2000 bytes against a budget of 1024 give 1088.
        uint32_t reserved;
        // Archive order is by size, not the order of taking. In the last row 700 is taken first
        // and leaves 324, 500 does not fit, 300 does, and the archive lists 300 before 700.
        std::vector<uint32_t> crls, ocsp; // archived, in archive order
    };
    // The same bytes in both graphs: the estimate adds them per result, 400 + 400 + 64 = 864, and
    // the duplicate drops out just in the archive. The estimate may be too high but not too low.
    const HxUtil::CMemBlob shared = Value(400, 7);
    const Case cases[] = {
        {"nothing", 0, {}, {}, 64, {}, {}},
        {"100 bytes under the default budget",
         0,
         {{Value(60, 1)}, {Value(40, 2)}},
         {},
         164,
         {60},
         {40}},
        {"one CRL in two results counts twice, archived once",
         0,
         {{shared}, {}},
         {{shared}, {}},
         864,
         {400},
         {}},
        {"evidence beyond the budget: the budget and the headers",
         1,
         {{Value(1000, 1), Value(1000, 2)}, {}},
         {},
         1024 + 64,
         {1000},
         {}},
        {"evidence filling the budget", 1, {{Value(1024, 3)}, {}}, {}, 1024 + 64, {1024}, {}},
        {"the walk shares one budget, early values win",
         1,
         {{Value(700, 1)}, {}},
         {{Value(500, 2), Value(300, 3)}, {}},
         1024 + 64,
         {300, 700},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HxUtil::CCab section = Section(HxCrypt::LTVProp::kID);
        // The rows share one host, so the setting of the row before has to go for a 0 to mean the
        // default.
        section.Remove("MaxRevInfoArchiveSize");
        if (c.units) section.PutInt("MaxRevInfoArchiveSize", c.units);
        HxPKI::CertGraphImpl graph;
        Fill(graph, c.signer);
        // Handed over as a raw pointer and not deleted here; the graph has it from AddSubGraph on.
        auto* sub = new HxPKI::CertGraphImpl();
        Fill(*sub, c.nested);
        graph.AddSubGraph(sub);
        EXPECT_EQ(provider_->GetMaxSize(*context_, *prefs_, &graph), c.reserved);
        // Same context, preferences and graph as for the estimate above; the size check below
        // makes sense just for such a pair of calls.
        const HxUtil::CMemBlob attribute = provider_->CreateAttribute(*context_, *prefs_, &graph);
        EXPECT_LE(attribute.Size(), c.reserved) << "the attribute fits the room reserved";
        const HxCrypt::LTV archive(HxPKI::SPIUtils::UnwrapAttribute(attribute));
        EXPECT_EQ(Sizes(archive.crls()), c.crls);
        EXPECT_EQ(Sizes(archive.ocspResponses()), c.ocsp);
        // Without evidence there is still an attribute, holding an empty SEQUENCE (30 00) rather
        // than nothing.
        if (c.crls.empty() && c.ocsp.empty()) {
            EXPECT_EQ(Hex(HxPKI::SPIUtils::UnwrapAttribute(attribute)), "3000");
        }
    }

    // One result against a budget of 1,500 bytes: the 1000-byte CRL, not the 700-byte one
    // after it, and the 300-byte OCSP response.
    HxPKI::CertGraphImpl graph;
    Fill(graph, {{Value(1000, 1), Value(700, 2)}, {Value(300, 3)}});
    // Passed in and lowered by AddRevInfo: 1500 - 1000 = 500, the 700-byte CRL is passed over
    // without ending the walk, and 500 - 300 = 200 is left.
    uint32_t remaining = 1500;
    HxCrypt::LTV archive;
    HxCrypt::LTVProp::AddRevInfo(graph, remaining, archive);
    EXPECT_EQ(Sizes(archive.crls()), std::vector<uint32_t>{1000});
    EXPECT_EQ(Sizes(archive.ocspResponses()), std::vector<uint32_t>{300});
    EXPECT_EQ(remaining, 200u);
    // The plain sum 1000 + 700 + 300, whatever the budget admitted.
    EXPECT_EQ(HxCrypt::LTVProp::RevInfoSize(graph), 2000u);
}

TEST_F(LtvProp, ArchivesReadInAsn1cryptoSortedWithoutDuplicates) {
    // Three CRLs of the CA (the one of the PKI and two forged with other times) and two OCSP
    // responses of its responder; the signer's result and a nested one share some.
    const std::string spec = R"({"issuer": ")" + revtest::PKI().Path("ca.pem") + R"(", "key": ")" +
                             revtest::PKI().Path("ca.key") + R"(", "this_update": ")";
    // The spec stops inside the open quote of "this_update"; each call closes it with its own
    // dates, which makes the CRLs differ.
    const auto crl2 = revtest::PKI().Forge(
        "crl", spec + revtest::Day(-2) + R"(", "next_update": ")" + revtest::Day(5) + "\"}",
        "two.crl");
    const auto crl3 = revtest::PKI().Forge(
        "crl", spec + revtest::Day(-3) + R"(", "next_update": ")" + revtest::Day(50) + "\"}",
        "three.crl");
    const std::string dir = revtest::PKI().File("ca.pem").parent_path().string();
    for (const char* leaf : {"good", "revoked"})
        tarv::testing::RunShell("cd " + tarv::testing::ShellQuote(dir) +
                                " && openssl ocsp -issuer ca.pem -cert " + leaf +
                                ".pem -no_nonce -reqout " + leaf +
                                ".req && openssl ocsp -index ocsp-index.txt -rsigner "
                                "responder.pem -rkey responder.key -CA ca.pem -reqin " +
                                leaf + ".req -respout " + leaf + ".resp -ndays 5 >/dev/null 2>&1");
    const HxUtil::CMemBlob crl1 = revtest::Der("ca.crl.der");
    const HxUtil::CMemBlob two(crl2.data(), static_cast<uint32_t>(crl2.size()));
    const HxUtil::CMemBlob three(crl3.data(), static_cast<uint32_t>(crl3.size()));
    // Each response is made once and its bytes reused in both graphs. Signing again could give
    // other bytes, and then it would not be a duplicate.
    const HxUtil::CMemBlob good = revtest::Der("good.resp"), revoked = revtest::Der("revoked.resp");

    HxPKI::CertGraphImpl graph;
    // crl1 and good come back in the sub-graph: seven values go in, and five are expected in the
    // archive.
    Fill(graph, {{three, crl1}, {revoked, good}});
    auto* sub = new HxPKI::CertGraphImpl();
    Fill(*sub, {{crl1, two}, {good}});
    graph.AddSubGraph(sub);
    const HxUtil::CMemBlob attribute = provider_->CreateAttribute(*context_, *prefs_, &graph);
    const HxUtil::CMemBlob der = HxPKI::SPIUtils::UnwrapAttribute(attribute);
    revtest::PKI().Write("archive.der", std::vector<uint8_t>(der.Data(), der.Data() + der.Size()));
    // The script prints a line with kind, length and SHA-1 for each value in archive order, then
    // the count of other entries, so one text comparison covers content, order and duplicates.
    const std::string out =
        tarv::testing::RunShell("/usr/bin/python3 -c " + tarv::testing::ShellQuote(R"(
import hashlib, sys
from asn1crypto import pdf
a = pdf.RevocationInfoArchival.load(open(sys.argv[1], "rb").read())
for name in ("crl", "ocsp"):
    for v in a[name]:
        v.native  # every value parses as its type
        b = v.dump()
        print(name, len(b), hashlib.sha1(b).hexdigest())
print("other", len(a["other_rev_info"]) if a["other_rev_info"].native else 0)
)") + " " + tarv::testing::ShellQuote(revtest::PKI().Path("archive.der")));

    // The expected order: by length, then by bytes; each value once.
    auto line = [](const char* kind, const HxUtil::CMemBlob& v) {
        HxUtil::CDataSource s(v);
        std::string sha = Hex(HxCrypt::digest(HxCrypt::SHA1AlgorithmID(), s));
        // Python's hexdigest prints lower case, and the two texts are compared as they are.
        for (char& ch : sha)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return std::string(kind) + " " + std::to_string(v.Size()) + " " + sha;
    };
    // Sorts but does not drop duplicates; the caller names each value once.
    auto sorted = [&](const char* kind, std::vector<HxUtil::CMemBlob> values) {
        std::sort(values.begin(), values.end(),
                  [](const HxUtil::CMemBlob& a, const HxUtil::CMemBlob& b) {
                      if (a.Size() != b.Size()) return a.Size() < b.Size();
                      return std::lexicographical_compare(a.Data(), a.Data() + a.Size(), b.Data(),
                                                          b.Data() + b.Size());
                  });
        std::string text;
        for (const auto& v : values)
            text += line(kind, v) + "\n";
        return text;
    };
    EXPECT_EQ(out,
              sorted("crl", {crl1, two, three}) + sorted("ocsp", {good, revoked}) + "other 0\n");
}

// The archive is made from one graph and checked against another, as in signing and later
// verifying. Its CRLs are sorted by size, so b (20 bytes) comes before a (30 bytes), both behind
// the held one.
TEST_F(LtvProp, ReadArchiveAppendsAfterTheEvidence) {
    const HxUtil::CMemBlob a = Value(30, 1), b = Value(20, 2), c = Value(25, 3),
                           held = Value(50, 9);
    HxPKI::CertGraphImpl signing;
    Fill(signing, {{a, b}, {c}});
    const HxUtil::CMemBlob attribute = provider_->CreateAttribute(*context_, *prefs_, &signing);

    struct Case {
        const char* name;
        int32_t use; // "UseArchivedRevInfo"; -1: the default
        bool empty;  // an empty attribute value
        std::vector<std::string> crls, ocsp;
    } cases[] = {
        {"default", -1, false, {Hex(held), Hex(b), Hex(a)}, {Hex(c)}},
        {"1", 1, false, {Hex(held), Hex(b), Hex(a)}, {Hex(c)}},
        {"2", 2, false, {Hex(held), Hex(b), Hex(a)}, {Hex(c)}},
        {"0 leaves the evidence", 0, false, {Hex(held)}, {}},
        {"3 leaves the evidence", 3, false, {Hex(held)}, {}},
        {"an empty value adds nothing", 2, true, {Hex(held)}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        HxUtil::CCab section = Section(HxCrypt::LTVProp::kID);
        // With the entry removed, -1 tests the provider's own default, which acts like 1 and 2.
        section.Remove("UseArchivedRevInfo");
        if (k.use >= 0) section.PutInt("UseArchivedRevInfo", k.use);
        // A new graph for each case, since the provider appends to its results and entries would
        // add up from case to case.
        HxPKI::CertGraphImpl verifying;
        Fill(verifying, {{held}, {}});
        HxPKI::CPropAttributes result;
        provider_->CheckAttribute(*context_, *prefs_, &verifying, nullptr,
                                  k.empty ? HxUtil::CMemBlob() : attribute, result);
        // Status 0 holds even where the archive is ignored or empty: leaving the evidence alone is
        // not a failure.
        EXPECT_EQ(HxPKI::CPropAttributes::GetStatus(result.GetCab()), 0);
        EXPECT_EQ(List(verifying.GetResults(), "CRL"), k.crls);
        EXPECT_EQ(List(verifying.GetResults(), "OCSP"), k.ocsp);
    }
}
