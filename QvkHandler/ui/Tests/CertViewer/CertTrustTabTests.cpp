// The viewer's Trust tab over trusted identities the test plays (roots at 0x60 and 0x20): the
// kinds and their lines, the rows the trust grants, the signing bit from key usage, the
// revocation warning, the add button and what it offers the import.
#include "CertViewerTestSupport.h"

#include "QvkHandler/CertViewer.h"
#include "QvkHandler/EngineGlobal.h"
#include "QvkHandler/ViewerTrustedIdentities.h"

#include "Jq_PrefsImpl.h"

#include <RizOre/AddressBook/CQvkAddressBook.h>
#include <RizOre/State/CRizOreGlobal.h>
#include <RizOre/Directory/NzbDirectory.h>

#include <HxPKI/CertGraphImpl.h>
#include <HxPKI/SPIUtils.h>

using namespace prompttest;
using namespace viewertest;
using ui::ItemRef;
namespace U = HxPKI::SPIUtils;

namespace {

// Trusted identities that answer from a table and record the imports.
struct Identities : IViewerTrustedIdentities {
    std::map<std::string, Entry> entries; // by DER
    uint32_t granted = 0x60;
    std::vector<uint32_t> imported;
    std::optional<Entry> FindCertificate(const HxUtil::CMemBlob& der) override {
        auto it = entries.find(std::string(reinterpret_cast<const char*>(der.Data()), der.Size()));
        if (it == entries.end()) return std::nullopt;
        return it->second;
    }
    uint32_t GrantedTrust(const HxUtil::CMemBlob&, const HxUtil::CCab& chain) override {
        return chain.NumKeys() ? granted : 0;
    }
    bool ImportContact(const HxUtil::CMemBlob&, uint32_t trust) override {
        imported.push_back(trust);
        return true;
    }
    void Add(const HxUtil::CMemBlob& der, uint32_t trust) {
        entries[std::string(reinterpret_cast<const char*>(der.Data()), der.Size())] = Entry{trust, {}, {}};
    }
};

// The name of the icon a picture item shows ("" for none).
std::string IconOf(const std::string& svg, const char* id) {
    const size_t at = svg.find(IdKey(id));
    if (at == std::string::npos) return "";
    const size_t icon = svg.find("class=\"icon\" data-name=\"", at);
    const size_t next = svg.find("data-id=", at + 1);
    if (icon == std::string::npos || (next != std::string::npos && next < icon)) return "";
    const size_t from = icon + std::string("class=\"icon\" data-name=\"").size();
    return svg.substr(from, svg.find('"', from) - from);
}

// A static text as the picture shows it, empty for none.
std::string Text(const std::string& svg, const char* id) {
    const std::string t = ShownText(svg, id);
    return t == "(absent)" ? "" : t;
}

class TrustTab : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        SetViewerTrustedIdentities(&identities);
    }
    void TearDown() override {
        SetViewerTrustedIdentities(nullptr);
        QvkHandler::ShutdownProviders();
        Jq_PrefsRelease();
        PromptTest::TearDown();
    }
    // The picture of the tab on the chain [ca, leaf] with the leaf (or the root) selected.
    std::string Show(const char* leaf, const char* source, bool selectRoot, bool press = false,
                     bool allowEdit = true) {
        HxPKI::CertGraphImpl graph;
        auto chain = graph.AddChain();
        chain->AppendLink("PKC", Der("ca.pem"));
        chain->AppendLink("PKC", Der(leaf));
        if (source) {
            HxPKI::IChainLink& root = *chain->LinksBegin();
            U::SetTrustFlags(root, 0x60);
            HxUtil::CCab sources; // "" names no source
            if (*source) sources.PutString("0", source);
            root.GetResults().PutCab("TrustSources", sources);
        }
        CertViewerOptions options;
        options.tabMask = 0x08;
        options.initialTab = 0x08;
        options.allowTrustEdit = allowEdit;
        ui::Script script;
        script.Dialog(kViewer);
        if (selectRoot) script.Select(ItemRef::Code("l1Ch"), "Viewer Root");
        script.Snapshot();
        if (press) script.Press(ItemRef::Code("b5Im"));
        script.Press(ItemRef::Id(2));
        if (press) script.Alert(S("IDS_CV_CERT_TRUST_MUST_REFRESH")).Button(1);
        ui::SetScript(script);
        CertViewer_ShowChain(nullptr, graph.ChainsBegin(), graph, options);
        EXPECT_EQ(Failures(), "");
        return ui::Snapshots().empty() ? "" : ui::Snapshots().back().svg;
    }
    Identities identities;
};

TEST_F(TrustTab, KindsLinesAndTheAddButton) {
    struct Case {
        const char* what;
        const char* leaf;
        const char* source;
        bool root;          // the root selected
        uint32_t bookTrust; // the leaf's entry (0: none)
        std::string line1, line2;
        bool button;
        bool forTheRun = false; // the root among the certificates trusted for the run
    } cases[] = {
        {"no trusted link", "v1.pem", nullptr, false, 0, S("IDS_CV_CERT_TRUST_NONE"), "", true},
        {"the anchor trusted by the identities", "v1.pem", "Nzb_DirectoryProvider", true, 0,
         S("IDS_CV_CERT_TRUST_TARVIX_TRUSTED"), S("IDS_CV_CERT_TRUST_IntroDirect"), true},
        {"the anchor of the user's own IDs", "v1.pem", "Orvane_SelfSignedCredDirectoryProvider", true,
         0, S("IDS_CV_CERT_TRUST_IMPLICIT_ISSELF"), S("IDS_CV_CERT_TRUST_IntroGen"), true},
        {"the anchor by a revocation checker", "v1.pem", "Orvane_OCSPRevChecker", true, 0,
         S("IDS_CV_CERT_TRUST_REVCHECK"), S("IDS_CV_CERT_TRUST_IntroTemp"), true},
        {"below the anchor", "v1.pem", "Nzb_DirectoryProvider", false, 0, "",
         S("IDS_CV_CERT_TRUST_IntroGen"), true},
        {"below the anchor, a trusted root itself", "v1.pem", "Nzb_DirectoryProvider", false, 0x20, "",
         S("IDS_CV_CERT_TRUST_IntroGen"), false},
        {"below the anchor, an entry at 0x60 without the root bit", "v1.pem", "Nzb_DirectoryProvider",
         false, 0x40, "", S("IDS_CV_CERT_TRUST_IntroGen"), true},
        // The certificates trusted for the run (tarvix --trust) are shown as trusted.
        {"the anchor trusted for the run", "v1.pem", "", true, 0, S("IDS_CV_CERT_TRUST_IntroTemp"),
         S("IDS_CV_CERT_TRUST_IntroGen"), true, true},
        {"below an anchor trusted for the run", "v1.pem", "", false, 0, "",
         S("IDS_CV_CERT_TRUST_IntroGen"), true, true},
        {"the anchor trusted by a source without a name", "v1.pem", "", true, 0, "", "", true},
    };
    for (const Case& c : cases) {
        if (c.bookTrust) identities.Add(Der(c.leaf), c.bookTrust);
        QvkHandler::SetTrustedCertificates(c.forTheRun ? std::vector<HxUtil::CMemBlob>{Der("ca.pem")}
                                                       : std::vector<HxUtil::CMemBlob>{});
        const std::string svg = Show(c.leaf, c.source, c.root);
        EXPECT_EQ(Text(svg, "s5Nt"), c.line1) << c.what;
        EXPECT_EQ(Text(svg, "s500"), c.line2) << c.what;
        EXPECT_EQ(!Disabled(svg, "b5Im"), c.button) << c.what;
        identities.entries.clear();
    }
    QvkHandler::SetTrustedCertificates({});
}

TEST_F(TrustTab, TheRowsTheTrustGrantsAndTheSigningBit) {
    // A chain without a trusted link grants nothing, whatever the key usage.
    std::string svg = Show("v1.pem", nullptr, false);
    for (const char* icon : {"i501", "i502", "i503", "i504", "i506"})
        EXPECT_EQ(IconOf(svg, icon), "A_Reject_Sm_N.png") << icon;
    // Below an anchor granting 0x60: the signing row from the usage of v1 (no usage at all),
    // and nothing else of 0x60.
    svg = Show("v1.pem", "Orvane_CRLRevChecker", false);
    EXPECT_EQ(IconOf(svg, "i501"), "A_Accept_Sm_N.png");
    for (const char* icon : {"i502", "i503", "i504", "i506"})
        EXPECT_EQ(IconOf(svg, icon), "A_Reject_Sm_N.png") << icon;
    // A leaf with e-mail protection as its only usage gets no signing row.
    svg = Show("ekuonly.pem", "Orvane_CRLRevChecker", false);
    EXPECT_EQ(IconOf(svg, "i501"), "A_Reject_Sm_N.png");
    EXPECT_FALSE(Shown(svg, "s505"));
}

TEST_F(TrustTab, AddingOffersTheTrustMaskedByTheEditableFlags) {
    // Below the anchor, not a root of the book: kind 2 withholds 0x40.
    Show("v1.pem", "Nzb_DirectoryProvider", false, true);
    ASSERT_EQ(identities.imported.size(), 1u);
    EXPECT_EQ(identities.imported[0], 0xFFBFu & 96u);
    // No trust at all: the full mask, masked by 96.
    Show("v1.pem", nullptr, false, true);
    ASSERT_EQ(identities.imported.size(), 2u);
    EXPECT_EQ(identities.imported[1], 96u);
    // An attribute certificate, or the option off: the button cannot be pressed.
    EXPECT_TRUE(Disabled(Show("v1.pem", nullptr, false, false, false), "b5Im"));
}

// The Policy tab shows the restriction of a trusted root of the identities only.
TEST_F(TrustTab, ThePolicyTabShowsTheRestrictionOfATrustedRoot) {
    struct Case {
        uint32_t trust;
        std::vector<std::string> oids;
        std::string shown, name;
    } cases[] = {
        {0x20, {"1.2.3.4", "", "1.2.3.5"}, "1.2.3.4, 1.2.3.5", "Test policies"},
        {0x20, {}, "", "Test policies"},
        {0x40, {"1.2.3.4"}, "", ""},
    };
    for (const Case& c : cases) {
        identities.entries.clear();
        const HxUtil::CMemBlob der = Der("v1.pem");
        identities.entries[std::string(reinterpret_cast<const char*>(der.Data()), der.Size())] =
            IViewerTrustedIdentities::Entry{c.trust, c.oids, "Test policies"};
        HxPKI::CertGraphImpl graph;
        graph.AddChain()->AppendLink("PKC", der);
        CertViewerOptions options;
        options.tabMask = 0x10;
        options.initialTab = 0x10;
        ui::SetScript(ui::Script().Dialog(kViewer).Snapshot().Press(ItemRef::Id(2)));
        CertViewer_ShowChain(nullptr, graph.ChainsBegin(), graph, options);
        ASSERT_FALSE(ui::Snapshots().empty());
        const std::string svg = ui::Snapshots().back().svg;
        EXPECT_EQ(Text(svg, "e6Pl"), c.shown) << c.trust;
        EXPECT_EQ(Text(svg, "e6UF"), c.name) << c.trust;
        EXPECT_TRUE(Disabled(svg, "e6Pl"));
        EXPECT_TRUE(Disabled(svg, "c6PC"));
        EXPECT_EQ(Text(svg, "s6Nt"),
                  S("IDS_CV_CERT_POLICY_VIEWABLE") + S("IDS_CV_CERT_POLICY_NOT_EDITABLE"));
    }
}

// The tabs over the signature layer's real address book, the single-contact import recorded.
std::vector<uint32_t> gContactImports;

class TrustTabOverTheBook : public TrustTab {
protected:
    void SetUp() override {
        TrustTab::SetUp();
        InstallAddressBook();
        ASSERT_TRUE(CRizOreGlobal::Create());
        InstallViewerAddressBook();
        gContactImports.clear();
        oldImport = SetViewerContactImport([](const HxUtil::CMemBlob&, uint32_t trust) {
            gContactImports.push_back(trust);
            return true;
        });
    }
    void TearDown() override {
        SetViewerContactImport(oldImport);
        CRizOreGlobal::Destroy();
        SetAddressBookFiles(nullptr);
        TrustTab::TearDown();
    }
    // The root in the book with that trust and a policy restriction.
    void Store(const char* pem, int32_t trust) {
        CRizOreGlobal* g = GetRizOreGlobal();
        auto* book = dynamic_cast<CQvkAddressBook*>(g->GetAddressBook());
        ASSERT_NE(book, nullptr);
        const int32_t id = book->AddCertificate(Der(pem), trust, 1);
        CQvkAddressBook::Certificate entry(*book->GetEntry(id));
        entry.AddPolicyOID(CHxText("1.2.3.4", TextEncoding::Viewer8Bit));
        entry.AddPolicyOID(CHxText("1.2.3.5", TextEncoding::Viewer8Bit));
        entry.SetPolicyUFName(CHxText("Book policy", TextEncoding::Viewer8Bit));
        g->ReleaseAddressBook();
    }
    ViewerContactImport oldImport = nullptr;
};

TEST_F(TrustTabOverTheBook, TheBookAnswersForItsCertificatesAndChains) {
    Store("ca.pem", 0x72);
    IViewerTrustedIdentities* book = ViewerTrustedIdentities();
    ASSERT_NE(book, nullptr);
    const auto entry = book->FindCertificate(Der("ca.pem"));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->trust, 0x72u);
    EXPECT_EQ(entry->policyOIDs, (std::vector<std::string>{"1.2.3.4", "1.2.3.5"}));
    EXPECT_EQ(entry->policyName, "Book policy");
    EXPECT_FALSE(book->FindCertificate(Der("v1.pem")).has_value());
    // The trust of the first root of the chain the book holds, from the end entity's side.
    HxUtil::CCab chain;
    chain.PutBinary("0", Der("v1.pem"));
    EXPECT_EQ(book->GrantedTrust(Der("v1.pem"), chain), 0u);
    chain.PutBinary("1", Der("ca.pem"));
    EXPECT_EQ(book->GrantedTrust(Der("v1.pem"), chain), 0x72u);
}

TEST_F(TrustTabOverTheBook, TheTrustTabShowsWhatTheBookGrants) {
    Store("ca.pem", 0x72);
    // The root itself cannot be added again.
    EXPECT_TRUE(Disabled(Show("v1.pem", "Nzb_DirectoryProvider", true), "b5Im"));
    // Below it, the rows of the book's trust: certified documents and scripts, not dynamic
    // content; adding offers 0x20 (kind 2 withholds 0x40) to the single-contact import.
    const std::string svg = Show("v1.pem", "Nzb_DirectoryProvider", false, true);
    EXPECT_EQ(IconOf(svg, "i502"), "A_Accept_Sm_N.png");
    EXPECT_EQ(IconOf(svg, "i503"), "A_Reject_Sm_N.png");
    EXPECT_EQ(IconOf(svg, "i504"), "A_Accept_Sm_N.png");
    EXPECT_FALSE(Disabled(svg, "b5Im"));
    EXPECT_EQ(gContactImports, (std::vector<uint32_t>{0xFFBFu & 96u}));
}

TEST_F(TrustTabOverTheBook, AddingMergesTheCertificateIntoTheBookWithTheOfferedTrust) {
    Store("ca.pem", 0x72);
    SetViewerContactImport(&NzbImportCertificateContact);
    IViewerTrustedIdentities* book = ViewerTrustedIdentities();
    ASSERT_FALSE(book->FindCertificate(Der("v1.pem")).has_value());
    Show("v1.pem", "Nzb_DirectoryProvider", false, true);
    const auto added = book->FindCertificate(Der("v1.pem"));
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->trust, 0xFFBFu & 96u);
    // The root's entry is left as it was.
    EXPECT_EQ(book->FindCertificate(Der("ca.pem"))->trust, 0x72u);
}

} // namespace
