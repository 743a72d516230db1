// Certificates through structures: a certificate made by openssl goes into maps, sequences
// and a cabinet and comes back with the same DER bytes; the parsing handles' sharing and
// their failures.
#include "Errors.h"
#include "FileTestSupport.h"
#include "StructBuilderCab.h"

#include <HxUtil/MemBlob.h>

#include <fstream>
#include <iterator>
#include <optional>

namespace {

class StructCert : public filetest::FileTest {
protected:
    void SetUp() override {
        filetest::FileTest::SetUp();
        Run("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + Local("k.pem") +
            " -subj /CN=Structure -days 30 -out " + Local("c.pem"));
        Run("openssl x509 -in " + Local("c.pem") + " -outform DER -out " + Local("c.der"));
        std::string pem = ReadLocal("c.pem");
        holder.emplace(HxUtil::CMemBlob(pem.data(), pem.size()));
    }
    void Run(const std::string& command) {
        int status = 0;
        std::string out = filetest::RunTool(command, &status);
        ASSERT_EQ(status, 0) << command << "\n" << out;
    }
    // Writes the certificate's DER bytes and compares them with openssl's.
    void ExpectSameAsOpenSSL(const HxCrypt::CCert& c, const std::string& name) {
        HxUtil::CMemBlob der = c.getEncoded();
        WriteLocal(name, std::string(reinterpret_cast<const char*>(der.Data()), der.Size()));
        Run("cmp " + Local("c.der") + " " + Local(name));
    }
    std::optional<HxCrypt::CCert> holder; // made once the host runs
    const HxCrypt::CCert& Cert() const { return *holder; }
    HxCabStructure::Builder builder;
};

TEST_F(StructCert, ThroughAMapASequenceAndACabinetTheBytesStayOpenSSLs) {
    StructureBuilder::Map* root = builder.NewMap();
    root->PutCert("signer", Cert());
    StructureBuilder::Sequence* list = builder.NewSequence();
    list->AppendText(CHxText("first", TextEncoding::PDFText));
    list->AppendCert(Cert());
    root->PutConstructed("chain", list);
    CHxCab cab = CHxCab::Adopt(HxCabStructure::TakeCabinet(root));
    // A certificate is a byte string of its DER encoding.
    HxUtil::CMemBlob stored = cab.GetBinary("signer");
    EXPECT_EQ(stored.Size(), Cert().getEncoded().Size());

    // Into a fresh cabinet and back, as a caller that keeps it would.
    CHxCab copy(cab);
    HxCabStructure::Parser parser(&copy);
    StructureParser::CMap map{static_cast<const StructureParser::IParser&>(parser)};
    HxCrypt::CCert fromMap, fromList;
    map.GetCert("signer", fromMap);
    ExpectSameAsOpenSSL(fromMap, "map.der");
    StructureParser::CSequence seq;
    map.GetSequence("chain", seq);
    CHxText first;
    seq.GetText(first);
    seq.GetCert(fromList);
    ExpectSameAsOpenSSL(fromList, "list.der");
    EXPECT_FALSE(seq.HasMore());
}

TEST_F(StructCert, AMissingKeyGivesACertificateOverNoBytes) {
    CHxCab empty;
    HxCabStructure::Parser parser(&empty);
    StructureParser::CMap map{static_cast<const StructureParser::IParser&>(parser)};
    HxCrypt::CCert none;
    map.GetCert("absent", none);
    EXPECT_THROW(none.getEncoded(), HxUtil::ChainedException);
}

// The handles without a certificate: a parser of a ready map, shared cursors, empty parsers.
class StructHandles : public filetest::FileTest {};

StructureParser::CMap MapOf(CHxCab& cab) {
    HxCabStructure::Parser parser(&cab);
    return StructureParser::CMap{static_cast<const StructureParser::IParser&>(parser)};
}

TEST_F(StructHandles, AParserOfAReadyMapAnswersItAndRefusesASequence) {
    CHxCab cab;
    cab.PutInt("a", 1);
    cab.PutInt("b", 2);
    StructureParser::CMap ready = MapOf(cab);
    StructureParser::CParser parser(ready);
    StructureParser::CMap got{static_cast<const StructureParser::IParser&>(parser)};
    int32_t v = 0;
    EXPECT_EQ(got.GetInt("b", v), 2);
    // The answer shares the ready map: one cursor for both.
    std::string k1, k2;
    EXPECT_TRUE(got.NextKey(k1));
    EXPECT_TRUE(ready.NextKey(k2));
    EXPECT_NE(k1, k2);
    StructureParser::CSequence seq;
    try {
        parser.ParseSequence(seq);
        ADD_FAILURE() << "a sequence from a ready map";
    } catch (const general_error& e) {
        EXPECT_EQ(e.MessageId(), 583u);
    }
}

TEST_F(StructHandles, CopiedMapsWalkOneCursorAndSelfAssignmentKeepsTheMap) {
    CHxCab cab;
    cab.PutInt("x", 1);
    cab.PutInt("y", 2);
    cab.PutInt("z", 3);
    StructureParser::CMap a = MapOf(cab);
    StructureParser::CMap b(a);
    std::string k;
    std::vector<std::string> seen;
    while (a.NextKey(k)) {
        seen.push_back(k);
        if (b.NextKey(k)) seen.push_back(k);
    }
    EXPECT_EQ(seen.size(), 3u);
    StructureParser::CMap& same = a;
    a = same;
    EXPECT_TRUE(a.Has("y"));
}

TEST_F(StructHandles, AnEmptyParserRaisesTheParsingError) {
    StructureParser::CParser empty;
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form);
        try {
            if (form == 0) {
                StructureParser::CMap m{static_cast<const StructureParser::IParser&>(empty)};
            } else {
                StructureParser::CSequence s{static_cast<const StructureParser::IParser&>(empty)};
            }
            ADD_FAILURE() << "parsed from nothing";
        } catch (const general_error& e) {
            EXPECT_EQ(e.MessageId(), 583u);
        }
    }
}

} // namespace
