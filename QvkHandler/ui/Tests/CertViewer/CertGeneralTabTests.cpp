// The viewer's General tab over the fixtures of testdata/viewer: the issued-to and issued-by
// lines and their fallbacks, the usage, an attribute certificate, the attribute-certificate
// group of an end entity, the export button, and the export client judged by openssl.
#include "CertViewerTestSupport.h"

#include "QvkHandler/CertTexts.h"
#include "QvkHandler/CertViewer.h"
#include "QvkHandler/EngineGlobal.h"

#include "CertExportClient.h"
#include "CFDFEncoder.h"
#include "CHxPathName.h"
#include "Jq_PrefsImpl.h"

#include <RizOre/State/CRizOreGlobal.h>

#include <HxCrypt/CMS/ContentInfo.h>
#include <HxPKI/CertGraphImpl.h>

#include <fstream>

using namespace prompttest;
using namespace viewertest;
using ui::ItemRef;

namespace {


class GeneralTab : public PromptTest {
protected:
    void TearDown() override {
        QvkHandler::ShutdownProviders();
        Jq_PrefsRelease();
        PromptTest::TearDown();
    }
    // The General tab's picture when the viewer opens on the graph's first chain's deepest link.
    std::string Picture(HxPKI::ICertGraph& graph, CertViewerOptions options = {}) {
        options.tabMask = 0x01;
        ui::SetScript(ui::Script().Dialog(kViewer).Snapshot().Press(ItemRef::Id(2)));
        CertViewer_ShowChain(nullptr, graph.ChainsBegin(), graph, options);
        EXPECT_EQ(Failures(), "");
        return ui::Snapshots().empty() ? "" : ui::Snapshots().back().svg;
    }
    static void OneCert(HxPKI::CertGraphImpl& graph, const std::string& file, const char* kind = "PKC") {
        graph.AddChain()->AppendLink(kind, Der(file));
    }
};

TEST_F(GeneralTab, NamesOrganisationsAndUsageWithTheirFallbacks) {
    const std::string sep = S("IDS_KeyUsage_separator");
    struct Case {
        const char* file;
        const char* kind;
        std::string name, org, usage;
    } cases[] = {
        {"noname.pem", "PKC", S("IDS_UNKNOWN"), "", S("IDS_KeyUsage_none")},
        {"orgonly.pem", "PKC", "Only Org", "", S("IDS_KeyUsage_none")},
        {"ekuonly.pem", "PKC", "EKU Only", "", S("IDS_KeyUsage_none")},
        // The party texts add the e-mail address and the alternative names.
        {"rich.pem", "PKC", "Rich Certificate <rich@example.org> (Alt Name)", "Viewer Tests (Alt Org)",
         CertViewer_KeyUsageText(CertHolder("PKC", Der("rich.pem")), sep) + sep +
             CertViewer_ExtKeyUsageText(CertHolder("PKC", Der("rich.pem")), sep)},
        // An attribute certificate: its serial, its attribute types, no group.
        {"ac-ref.der", "AC", "03 EA", "", "1.3.36.8.3.2"},
    };
    for (const Case& c : cases) {
        {
            HxPKI::CertGraphImpl graph;
            OneCert(graph, c.file, c.kind);
            const std::string svg = Picture(graph);
            EXPECT_EQ(ShownText(svg, "s2N1"), c.name) << c.file;
            EXPECT_EQ(ShownText(svg, "s2O1"), c.org) << c.file;
            EXPECT_EQ(ShownText(svg, "e2Us"), c.usage) << c.file;
            EXPECT_FALSE(Shown(svg, "g2AT")) << c.file;
            if (std::string(c.kind) == "AC") {
                EXPECT_EQ(ShownText(svg, "s2N2"), "Viewer Root");
            }
        }
        Fresh();
    }
}

// The group of attribute certificates: shown for the end entity only; each entry opens its own
// certificate, also when two have the same label; the view button follows the selection.
TEST_F(GeneralTab, AttributeCertificatesOfTheEndEntity) {
    HxPKI::CertGraphImpl graph;
    auto chain = graph.AddChain();
    chain->AppendLink("PKC", Der("ca.pem"));
    chain->AppendLink("PKC", Der("rich.pem"));
    for (const char* ac : {"ac.der", "ac-twin.der"}) {
        auto sub = std::make_unique<HxPKI::CertGraphImpl>();
        sub->AddChain()->AppendLink("AC", Der(ac));
        graph.AddSubGraph(sub.release());
    }
    const std::string label = GetAttrCertLabel(HxCrypt::CAttrCert(Der("ac.der")));
    ASSERT_EQ(label, GetAttrCertLabel(HxCrypt::CAttrCert(Der("ac-twin.der"))));
    const std::string dump = Path("nested.txt");
    CertViewerOptions options;
    options.tabMask = 0x01;
    ui::SetScript(ui::Script()
                      .Dialog(kViewer)
                      .Snapshot()
                      .Select(ItemRef::Code("l2AT"), label)
                      .Press(ItemRef::Code("b2AT"))
                      .Select(ItemRef::Code("l1Ch"), "Viewer Root")
                      .Snapshot()
                      .Press(ItemRef::Id(2))
                      .Dialog(kViewer)
                      .Dump(dump)
                      .Press(ItemRef::Id(2)));
    CertViewer_ShowChain(nullptr, graph.ChainsBegin(), graph, options);
    EXPECT_EQ(Failures(), "");
    ASSERT_EQ(ui::Snapshots().size(), 2u);
    const std::string first = ui::Snapshots()[0].svg;
    EXPECT_TRUE(Shown(first, "g2AT"));
    EXPECT_FALSE(Disabled(first, "b2AT"));
    // The intermediate hides the group.
    EXPECT_FALSE(Shown(ui::Snapshots()[1].svg, "g2AT"));
    // The first entry opened the first certificate: the restriction is among its rows.
    std::ifstream in(dump);
    const std::string records((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(records.find("Only for tests"), std::string::npos) << records;
}

// A certificate shown with its chains built brings the attribute certificates chosen for it.
TEST_F(GeneralTab, TheChosenAttributeCertificatesComeWithTheCertificate) {
    const HxCrypt::CCert rich(Der("rich.pem"));
    {
        CHxCab record, selected;
        record.EnsureCab();
        selected.EnsureCab();
        selected.PutBinary(0, Der("ac.der"));
        record.PutCab("SelectedAttributeCerts", selected.Handover());
        SetExtendedCertInfo(rich.getEncoded(), record.Handover());
    }
    CertViewerOptions options;
    options.tabMask = 0x01;
    ui::SetScript(ui::Script().Dialog(kViewer).Snapshot().Press(ItemRef::Id(2)));
    CertViewer_ShowCertificate(CUIContext(), rich, nullptr, options);
    EXPECT_EQ(Failures(), "");
    ASSERT_FALSE(ui::Snapshots().empty());
    const std::string svg = ui::Snapshots().back().svg;
    EXPECT_TRUE(Shown(svg, "g2AT"));
    EXPECT_NE(svg.find(GetAttrCertLabel(HxCrypt::CAttrCert(Der("ac.der")))), std::string::npos);
}

TEST_F(GeneralTab, ExportIsDisabledWithoutTheOptionAndTheClientExportsTheCertificate) {
    {
        HxPKI::CertGraphImpl graph;
        OneCert(graph, "v1.pem");
        CertViewerOptions off;
        off.allowExport = false;
        EXPECT_TRUE(Disabled(Picture(graph, off), "b2Xp"));
        EXPECT_FALSE(Disabled(Picture(graph), "b2Xp"));
    }
    // The button runs the wizard with the certificate's client; closing it writes nothing.
    {
        HxPKI::CertGraphImpl graph;
        OneCert(graph, "v1.pem");
        CertViewerOptions options;
        options.tabMask = 0x01;
        ui::SetScript(
            ui::Script()
                .Dialog(kViewer)
                .Press(ItemRef::Code("b2Xp"))
                .Press(ItemRef::Id(2))
                .Dialog(S("IDS_FDFEXPORT_WIZARD_TITLE_CERT"))
                .Press(ItemRef::Code("wzCN")));
        CertViewer_ShowChain(nullptr, graph.ChainsBegin(), graph, options);
        EXPECT_EQ(Failures(), "");
    }

    // The certificate file is openssl's DER; the bundle lists it; 1024 bits need version 5.
    for (const char* file : {"v1.pem", "rich.pem"}) {
        auto client = NewCertExportClient(Der(file), true);
        EXPECT_FALSE(client->CanSign());
        EXPECT_EQ(client->GetRequiredVersion(), std::string(file) == "v1.pem" ? 5u : 6u) << file;
        HxUtil::CMemBlob cer;
        client->GetCertificateData(cer);
        const std::string out = Path("out.cer");
        std::ofstream(out, std::ios::binary)
            .write(reinterpret_cast<const char*>(cer.Data()), static_cast<std::streamsize>(cer.Size()));
        const std::string fixture = std::string(QVKUI_TESTDATA) + "/viewer/" + file;
        EXPECT_EQ(tarv::testing::Shell("openssl x509 -in '" + fixture + "' -outform DER -out '" +
                                       Path("ref.cer") + "' && cmp '" + out + "' '" +
                                       Path("ref.cer") + "'")
                      .status,
                  0)
            << file;
        HxCrypt::CMSSignedData bundle;
        client->AddCertificates(bundle);
        const HxUtil::CMemBlob p7c = HxCrypt::EncodeToBlob(HxCrypt::CMSContentInfo(bundle));
        std::ofstream(Path("out.p7c"), std::ios::binary)
            .write(reinterpret_cast<const char*>(p7c.Data()), static_cast<std::streamsize>(p7c.Size()));
        const auto listed = tarv::testing::Shell("openssl pkcs7 -inform DER -in '" + Path("out.p7c") +
                                                 "' -print_certs -noout 2>&1");
        EXPECT_EQ(listed.status, 0) << listed.out;
        EXPECT_NE(listed.out.find(std::string(file) == "v1.pem" ? "Version One" : "Rich Certificate"),
                  std::string::npos)
            << listed.out;
        {
            CFDFEncoder fdf;
            client->AddToFDF(fdf);
            fdf.WriteFDFFile(CHxPathName(Path("out.fdf").c_str(), true));
        }
        const auto json = tarv::testing::Shell("qpdf --json=2 '" + Path("out.fdf") + "'");
        const HxUtil::CMemBlob der = Der(file);
        static const char* hex = "0123456789abcdef";
        std::string derHex = "b:";
        for (size_t i = 0; i < der.Size(); ++i) {
            const auto b = static_cast<const uint8_t*>(der.Data())[i];
            derHex += hex[b >> 4];
            derHex += hex[b & 15];
        }
        EXPECT_NE(json.out.find(derHex), std::string::npos) << file;
    }
    EXPECT_TRUE(NewCertExportClient(Der("v1.pem"), false)->CanSign());
}

} // namespace
