// The certificate viewer under the scripted user over graphs the tests build: the chain it
// chooses, its status line, the Details tab's rows read back through a dump, and the tab it
// opens on.
#include "CertViewerTestSupport.h"

#include "QvkHandler/CertTexts.h"
#include "QvkHandler/CertViewer.h"
#include "QvkHandler/EngineGlobal.h"

#include "CSubPluginPrefs.h"
#include "Jq_PrefsImpl.h"
#include "StringTable.h"

#include <HxPKI/CertGraphImpl.h>
#include <TarvTessaryCrypto.h>

#include "TessaryCrypto.h"

#include <fstream>
#include <sstream>

using namespace prompttest;
using namespace viewertest;
using ui::ItemRef;

namespace {


std::vector<std::vector<std::string>> Records(const std::string& path) {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream s(line);
        for (std::string f; std::getline(s, f, '\t');)
            fields.push_back(f);
        if (!line.empty() && line.back() == '\t') fields.emplace_back();
        out.push_back(fields);
    }
    return out;
}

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
    // Shows the graph under a script that keeps a picture, dumps and closes it; the records.
    std::vector<std::vector<std::string>> Show(HxPKI::ICertGraph& graph,
                                               CertViewerOptions options = {},
                                               HxUtil::CIterator<HxPKI::ICertChain> designated = {},
                                               bool toggle = false) {
        const std::string dump = Path("dump.txt");
        std::remove(dump.c_str());
        ui::Script script;
        script.Dialog(kViewer).Snapshot();
        if (toggle) script.Tick(ItemRef::Code("c1AP")).Snapshot();
        script.Dump(dump).Press(ItemRef::Id(2));
        ui::SetScript(script);
        CertViewer_ShowChain(nullptr, designated.Get() ? designated : graph.ChainsEnd(), graph,
                             options);
        EXPECT_EQ(Failures(), "");
        return Records(dump);
    }
    static std::string Field(const std::vector<std::vector<std::string>>& records,
                             const std::string& kind, const std::string& id) {
        for (const auto& r : records)
            if (r.size() > 2 && r[0] == kind && r[1] == id) return r[2];
        return "<none>";
    }
    static void Chain(HxPKI::CertGraphImpl& graph, std::vector<const char*> files, uint32_t trouble,
                      uint32_t trustLast = 0) {
        auto chain = graph.AddChain();
        for (const char* f : files)
            chain->AppendLink("PKC", Der(f));
        chain->GetResults().PutInt("TroubleFlags", static_cast<int32_t>(trouble));
        if (trustLast) {
            auto last = chain->LinksBegin();
            last->GetResults().PutInt("TrustFlags", static_cast<int32_t>(trustLast));
        }
    }
};

TEST_F(Viewer, ACleanChainOpensOnItsDeepestCertificateWithTheDetailsRows) {
    HxPKI::CertGraphImpl graph;
    auto chain = graph.AddChain();
    chain->AppendLink("PKC", Der("ca.pem"));
    chain->AppendLink("PKC", Der("v1.pem"));
    chain->GetResults().PutInt("TroubleFlags", 0);
    const auto records = Show(graph);
    const auto chains = Kind(records, "chain");
    ASSERT_EQ(chains.size(), 2u);
    EXPECT_EQ(chains[0], (std::vector<std::string>{"chain", "0", "Viewer Root"}));
    EXPECT_EQ(chains[1], (std::vector<std::string>{"chain", "1", "Version One"}));
    const auto tabs = Kind(records, "tab");
    ASSERT_EQ(tabs.size(), 6u);
    EXPECT_EQ(tabs[0].at(1), S("IDS_CV_CERT_GENERAL_TAB"));
    EXPECT_EQ(tabs[1].at(1), S("IDS_CV_CERT_DETAILS_TAB"));
    EXPECT_EQ(tabs[2].at(1), S("IDS_CV_CERT_REVOCATION_TAB"));
    EXPECT_EQ(tabs[3].at(1), S("IDS_CV_CERT_TRUST_TAB"));
    EXPECT_EQ(tabs[4].at(1), S("IDS_CV_CERT_POLICY_TAB"));
    EXPECT_EQ(tabs[5].at(1), S("IDS_CV_CERT_LEGAL_TAB"));
    // The version 1 certificate: exactly twelve rows, its version first.
    const auto rows = Kind(records, "row");
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"row", "100", S("IDS_CV_CERT_DETAILS_VERSION"),
                                                 "1", "1"}));
    EXPECT_EQ(rows[9].at(1), "103");
}

// The status line: the self-issued note for an end entity that is no authority, never for an
// authority's root, trusted or not; the trouble text of the chain or of the certificate; a revoked certificate and one
// whose chain has no trust anchor named as problems, never "no problems".
TEST_F(Viewer, TheStatusLineNamesSelfIssuedCertificatesAndTheTrouble) {
    const std::string sep = S("IDS_CV_CTF_ErrorSeparator");
    struct Case {
        const char* what;
        const char* file;
        uint32_t chainTrouble, linkTrouble;
        std::string status;
        uint32_t trust = 0x20;
        int32_t revocation = 2; // the link's "RevStatus" "Status"
    } cases[] = {
        {"a self-issued end entity", "rich-noncrit.pem", 0, 0,
         S("IDS_CV_CERT_SELFSIGNED") + S("IDS_CV_CTF_NoErrors")},
        {"an authority's root", "ca.pem", 0, 0, S("IDS_CV_CTF_NoErrors")},
        {"trouble in the path", "ca.pem", 0x20, 0,
         S("IDS_CV_CTF_PathErrors") + S("IDS_CV_CTF_CertNotCA")},
        {"trouble of the certificate", "ca.pem", 0x20, 0x8,
         S("IDS_CV_CTF_CertErrors") + S("IDS_CV_CTF_NotTimeValid")},
        {"an untrusted self-issued end entity", "rich-noncrit.pem", 0, 0,
         S("IDS_CV_CERT_SELFSIGNED") + S("IDS_CV_CTF_CertErrors") +
             S("IDS_CV_CERT_TRUST_TrustNotHere"),
         0},
        {"an untrusted root", "ca.pem", 0, 0,
         S("IDS_CV_CTF_CertErrors") + S("IDS_CV_CERT_TRUST_TrustNotHere"), 0},
        {"a revoked certificate", "ca.pem", 0, 0,
         S("IDS_CV_CTF_CertErrors") + S("IDS_CV_CERT_REV_INVALID"), 0x20, 1},
        {"an expired, revoked and untrusted certificate", "ca.pem", 0x8, 0x8,
         S("IDS_CV_CTF_CertErrors") + S("IDS_CV_CTF_NotTimeValid") + sep +
             S("IDS_CV_CERT_REV_INVALID") + sep + S("IDS_CV_CERT_TRUST_TrustNotHere"),
         0, 1},
        {"a certificate whose revocation was checked good", "ca.pem", 0, 0,
         S("IDS_CV_CTF_NoErrors"), 0x20, 0},
    };
    for (const Case& c : cases) {
        {
            HxPKI::CertGraphImpl graph;
            Chain(graph, {c.file}, c.chainTrouble, c.trust);
            if (c.linkTrouble)
                graph.ChainsBegin()->LinksBegin()->GetResults().PutInt(
                    "TroubleFlags", static_cast<int32_t>(c.linkTrouble));
            if (c.revocation != 2) {
                HxUtil::CCab rev;
                rev.PutInt("Status", c.revocation);
                graph.ChainsBegin()->LinksBegin()->GetResults().PutCab("RevStatus", rev);
            }
            CertViewerOptions o;
            o.tabMask = 0x02;
            const auto records = Show(graph, o, graph.ChainsBegin());
            EXPECT_EQ(Field(records, "item", "s1St"), c.status) << c.what;
        }
        Fresh();
    }
}

// Which chains the tree shows: the designated one even untrusted; with no trusted chain all
// of them, the box ticked and disabled and the note's addition, the preference left; toggling
// the box writes the preference and refills; a trusted chain not checked for revocation shows
// all of them without the note's addition.
TEST_F(Viewer, TheTreeChoosesItsChainsAndTheBoxShowsThemAll) {
    const std::string note = S("IDS_CV_CERT_VIEWER_NOTE");
    const std::string none = S("IDS_CV_CERT_VIEWER_NO_TRUSTED_PATHS");
    CertViewerOptions details;
    details.tabMask = 0x02;
    {
        HxPKI::CertGraphImpl graph;
        Chain(graph, {"rich.pem"}, 0x20);
        Chain(graph, {"ca.pem", "v1.pem"}, 0);
        const auto all = Show(graph, details);
        EXPECT_EQ(Kind(all, "chain").size(), 3u);
        EXPECT_EQ(Field(all, "item", "s1Nt"), note + none);
        const std::string svg = ui::Snapshots().at(0).svg;
        EXPECT_TRUE(Ticked(svg, "c1AP"));
        EXPECT_TRUE(Disabled(svg, "c1AP"));
        CQvkHandlerPrefs prefs;
        EXPECT_FALSE(prefs.GetBool("QvkHandler:ShowAllChains", false)) << "the preference stays";
        // The designated chain alone, untrusted as it is (the chain added last comes first).
        auto second = graph.ChainsBegin();
        const auto designated = Show(graph, details, second);
        ASSERT_EQ(Kind(designated, "chain").size(), 2u);
        EXPECT_EQ(Kind(designated, "chain")[1].at(2), "Version One");
        EXPECT_EQ(Field(designated, "item", "s1Nt"), note);
        // Toggling shows every chain and writes the preference.
        const auto toggled = Show(graph, details, second, true);
        EXPECT_EQ(Kind(toggled, "chain").size(), 3u);
        EXPECT_TRUE(CQvkHandlerPrefs().GetBool("QvkHandler:ShowAllChains", false));
    }
    Fresh();
    {
        // A path-valid, trusted chain whose revocation nobody checked: every chain is shown,
        // but the note does not say that no trusted path was found.
        HxPKI::CertGraphImpl graph;
        Chain(graph, {"ca.pem", "v1.pem"}, 0, 0x20);
        const auto shown = Show(graph, details);
        EXPECT_EQ(Kind(shown, "chain").size(), 2u);
        EXPECT_EQ(Field(shown, "item", "s1Nt"), note);
        EXPECT_FALSE(Disabled(ui::Snapshots().at(0).svg, "c1AP"));
    }
}

// The tabs by mask, each at its place in the list, and the tab the viewer opens on.
TEST_F(Viewer, TheMaskMakesTheTabsAndTheInitialTabIsFoundInTheirList) {
    HxPKI::CertGraphImpl graph;
    Chain(graph, {"v1.pem"}, 0, 0x20);
    const std::string general = S("IDS_CV_CERT_GENERAL_TAB"), details = S("IDS_CV_CERT_DETAILS_TAB"),
                      revocation = S("IDS_CV_CERT_REVOCATION_TAB");
    struct Case {
        uint32_t mask, initial;
        std::vector<std::string> tabs;
        const char* shownItem; // an item of the tab it opens on
    } cases[] = {
        {0x03, 0x02, {general, details}, "m3Fl"},
        {0x03, 0x01, {general, details}, "s2N1"},
        {0x02, 0x08, {details}, "m3Fl"},
        // Bits 0x02 and 0x04, opened on 0x04: the Revocation tab, second in the list.
        {0x06, 0x04, {details, revocation}, "s4Rv"},
    };
    for (const Case& c : cases) {
        CertViewerOptions o;
        o.tabMask = c.mask;
        o.initialTab = c.initial;
        const auto records = Show(graph, o, graph.ChainsBegin());
        std::vector<std::string> titles;
        for (const auto& t : Kind(records, "tab"))
            titles.push_back(t.at(1));
        EXPECT_EQ(titles, c.tabs) << c.mask;
        EXPECT_TRUE(Shown(ui::Snapshots().back().svg, c.shownItem)) << c.mask << " " << c.shownItem;
    }
}

} // namespace

namespace {

// Entry 20 of "TessaryCrypto", as other plug-ins call it: the product's viewer shows the
// certificate of an object entry 17 made, on the General tab, and answers 1.
TEST_F(Viewer, TheCryptoTablesEntry20ShowsTheCertificate) {
    QvkHandler::InstallCertViewer();
    namespace T = TarvTessaryCrypto;
    const TarvProc* procs = TessaryCryptoProcs();
    const HxUtil::CMemBlob der = Der("v1.pem");
    void* object = reinterpret_cast<T::NewCertificateProc>(procs[T::kNewCertificate - 1])(
        der.Data(), der.Size());
    ASSERT_NE(object, nullptr);
    const std::string dump = Path("entry20.txt");
    std::remove(dump.c_str());
    ui::Script script;
    script.Dialog(kViewer).Dump(dump).Press(ItemRef::Id(2));
    ui::SetScript(script);
    EXPECT_TRUE(reinterpret_cast<T::ShowCertificateProc>(procs[T::kShowCertificate - 1])(nullptr,
                                                                                       object));
    EXPECT_EQ(Failures(), "");
    const auto records = Records(dump);
    const auto chains = Kind(records, "chain");
    ASSERT_FALSE(chains.empty());
    EXPECT_EQ(chains.back().at(2), "Version One");
    reinterpret_cast<T::ReleaseObjectProc>(procs[T::kReleaseObject - 1])(object);
}

} // namespace
