// The certificate viewer under the scripted user over graphs the tests build: the chain it
// chooses, its status line, the Details tab's rows read back through a dump, and the tab it
// opens on.
#include "PromptTestSupport.h"

#include "QvkHandler/CertTexts.h"
#include "QvkHandler/CertViewer.h"
#include "QvkHandler/EngineGlobal.h"

#include "Jq_PrefsImpl.h"
#include "StringTable.h"

#include <HxPKI/CertGraphImpl.h>

#include <fstream>
#include <sstream>

using namespace prompttest;
using ui::ItemRef;

namespace {

constexpr char kViewer[] = "Certificate Viewer";

std::string S(const char* name) {
    return CertViewer_String(name);
}

// Turns a test file into the bytes a chain link takes. The certificate is parsed first whatever
// the name; a ".der" name then gives the file's bytes unchanged, and any other name, such as
// "ca.pem", gives the encoding of the parsed certificate. The length test guards the suffix
// arithmetic, since size() - 4 would wrap round for a name shorter than four characters.
HxUtil::CMemBlob FileBytes(const std::string& name) {
    const std::string data = sigtest::ReadFile(std::string(QVKUI_TESTDATA) + "/viewer/" + name);
    const HxCrypt::CCert cert(HxUtil::CMemBlob(data.data(), static_cast<uint32_t>(data.size())));
    return name.size() > 4 && name.substr(name.size() - 4) == ".der"
               ? HxUtil::CMemBlob(data.data(), static_cast<uint32_t>(data.size()))
               : cert.getEncoded();
}

// Splits a dump into one record per line and one field per tab. A file that can't be opened gives
// no records, so the callers' count checks fail rather than an index.
std::vector<std::vector<std::string>> Records(const std::string& path) {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream s(line);
        for (std::string f; std::getline(s, f, '\t');)
            fields.push_back(f);
        // getline yields no field after a final tab, so "row\t100\t" would split into two fields;
        // this adds the empty third one.
        if (!line.empty() && line.back() == '\t') fields.emplace_back();
        out.push_back(fields);
    }
    return out;
}

// Keeps the records whose first field is the kind, in dump order. A blank line is a record without
// fields, hence the test before r[0].
std::vector<std::vector<std::string>> Kind(const std::vector<std::vector<std::string>>& all,
                                           const std::string& kind) {
    std::vector<std::vector<std::string>> out;
    for (const auto& r : all)
        if (!r.empty() && r[0] == kind) out.push_back(r);
    return out;
}

class Viewer : public PromptTest {
protected:
    void TearDown() override {
        QvkHandler::ShutdownProviders();
        Jq_PrefsRelease();
        PromptTest::TearDown();
    }
    // Shows the graph under a script that dumps and closes it; the records.
    std::vector<std::vector<std::string>> Show(HxPKI::ICertGraph& graph,
                                               CertViewerOptions options = {}) {
        const std::string dump = Path("dump.txt");
        // A dump left by an earlier run would otherwise be read as this one's if the script never
        // reached its dump step.
        std::remove(dump.c_str());
        ui::SetScript(ui::Script().Dialog(kViewer).Dump(dump).Press(ItemRef::Id(2)));
        // ChainsEnd() names no chain, which leaves the choice to the viewer.
        CertViewer_ShowChain(nullptr, graph.ChainsEnd(), graph, options);
        EXPECT_EQ(Failures(), "");
        return Records(dump);
    }
};

TEST_F(Viewer, ACleanChainOpensOnItsDeepestCertificateWithTheDetailsRows) {
    HxPKI::CertGraphImpl graph;
    auto chain = graph.AddChain();
    chain->AppendLink("PKC", FileBytes("ca.pem"));
    chain->AppendLink("PKC", FileBytes("v1.pem"));
    chain->GetResults().PutInt("TroubleFlags", 0);
    const auto records = Show(graph);
    const auto chains = Kind(records, "chain");
    ASSERT_EQ(chains.size(), 2u);
    EXPECT_EQ(chains[0], (std::vector<std::string>{"chain", "0", "Viewer Root"}));
    EXPECT_EQ(chains[1], (std::vector<std::string>{"chain", "1", "Version One"}));
    const auto tabs = Kind(records, "tab");
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0].at(1), S("IDS_CV_CERT_DETAILS_TAB"));
    // The version 1 certificate: exactly twelve rows, its version first.
    const auto rows = Kind(records, "row");
    ASSERT_EQ(rows.size(), 12u);
    // The second field is a code of the row and not its position: the first row has 100, and the
    // tenth, at index 9, has 103.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"row", "100", S("IDS_CV_CERT_DETAILS_VERSION"),
                                                 "1", "1"}));
    EXPECT_EQ(rows[9].at(1), "103");
}

} // namespace
