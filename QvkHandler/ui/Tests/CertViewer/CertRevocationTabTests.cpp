// The viewer's Revocation tab over result cabinets the tests write: the reasons why no check
// was made, the first paragraph by checker, status and source (statuses and sources outside
// the table read as trouble and fetched), the signer and validity paragraphs, the problems,
// and which buttons are enabled.
#include "CertViewerTestSupport.h"

#include "QvkHandler/CertViewer.h"
#include "QvkHandler/EngineGlobal.h"

#include "Jq_PrefsImpl.h"

#include <HxPKI/CertGraphImpl.h>
#include <HxPKI/SPIUtils.h>
#include <HxPKI/Sessions.h>
#include <HxUtil/Exception.h>

using namespace prompttest;
using namespace viewertest;
using ui::ItemRef;
namespace U = HxPKI::SPIUtils;

namespace {

// Builds small certificate chains with hand-written results, runs the viewer over them by script
// and compares the picture of the Revocation tab with texts from the string table. Show turns a
// Case into a root and leaf chain, stores the script, opens the dialog and returns the SVG of the
// last snapshot. The table test then reads the status line, the details and the button states out
// of that SVG, and calls Fresh() before the next case. The anchor test builds its own chain,
// because Show puts a leaf under the root.
struct Case {
    const char* what;
    bool trustedRoot;  // the root of the chain carries trust flags
    uint32_t chainTrouble;
    int32_t status;    // written as "Status"
    uint32_t infoFlags;
    const char* checker;
    int32_t source;
    bool session, validTo, errors;
    std::string line, details;
    bool signerButton, problemsButton;
    bool flagsOnChain = false; // the bits stand in the chain's record, as the OCSP checker writes them
};

class RevocationTab : public PromptTest {
protected:
    void TearDown() override {
        QvkHandler::ShutdownProviders();
        Jq_PrefsRelease();
        PromptTest::TearDown();
    }
    // The picture of the tab opened on the leaf of [root, leaf].
    std::string Show(const Case& c, const char* leafFile = "v1.pem") {
        HxPKI::CertGraphImpl graph;
        auto chain = graph.AddChain();
        auto root = chain->AppendLink("PKC", Der("ca.pem"));
        auto leaf = chain->AppendLink("PKC", Der(leafFile));
        // LinksBegin is the root because it was appended first. The flags go there and not on the
        // leaf, so a case can change the trust of the chain while the leaf stays the same.
        if (c.trustedRoot) U::SetTrustFlags(*chain->LinksBegin(), 0x20);
        chain->GetResults().PutInt("TroubleFlags", static_cast<int32_t>(c.chainTrouble));
        HxPKI::IChainLink& link = *leaf;
        if (c.errors) U::SetStatusAndErrors(link, HxUtil::CErr("RevTest", 1));
        // Written after the errors, so the case's own status number is the last one set on the
        // link.
        U::SetRevStatus(link, c.status);
        // The same bits go to one of two places: the leaf itself, or a RevStatus record in the
        // chain's results. Zero writes neither. The first two cases both carry 0x2, differ only in
        // the place, and must show the same reason.
        if (c.infoFlags && !c.flagsOnChain) U::SetRevInfoFlags(link, c.infoFlags);
        if (c.infoFlags && c.flagsOnChain) {
            HxUtil::CCab record;
            record.PutInt("InfoFlags", static_cast<int32_t>(c.infoFlags));
            chain->GetResults().PutCab("RevStatus", record);
        }
        if (c.checker) U::SetIFaceID(link, c.checker);
        U::SetSource(link, c.source);
        U::SetValidFrom(link, HxUtil::CTime(1000));
        // Without this date the details must use the no-next-update paragraph, as the CRL case
        // with status 1 expects.
        if (c.validTo) U::SetValidTo(link, HxUtil::CTime(2000));
        if (c.session) {
            auto* session = new HxPKI::CRevocationVerSession("OCSP", nullptr);
            // The signer is ca.pem, whose name Dated puts into the expected text as "Viewer Root".
            // A session alone does not enable the signer button: the last case has one, but its
            // checker is neither of the two known ones and the button stays disabled.
            session->SetSignerCert(Der("ca.pem"));
            link.AddRevocationSession(session);
        }
        (void)root;
        CertViewerOptions options;
        // Mask and initial tab carry the same bit, so the tab under test is the one that is open
        // when the snapshot is taken.
        options.tabMask = 0x04;
        options.initialTab = 0x04;
        // The snapshot has to come before the press, which is the script's last step in the
        // dialog.
        ui::SetScript(ui::Script().Dialog(kViewer).Snapshot().Press(ItemRef::Id(2)));
        CertViewer_ShowChain(nullptr, graph.ChainsBegin(), graph, options);
        EXPECT_EQ(Failures(), "") << c.what;
        // With no snapshot the result is an empty string, so the caller's comparisons fail instead
        // of back() being called on an empty list.
        return ui::Snapshots().empty() ? "" : ui::Snapshots().back().svg;
    }
};

// Fills the placeholders of an expected text with the values Show writes; the time 1000 and the
// signer name must stay in step with it. The second date is passed in, since a CRL without a next
// update has none and gives "".
std::string Dated(std::string text, const std::string& date2) {
    const HxUtil::CTime from(1000);
    text = CertViewer_Replace(text, "%sSIGNER%", "\"Viewer Root\"");
    text = CertViewer_Replace(text, "%sDATE1%", CertViewer_DateText(&from));
    return CertViewer_Replace(text, "%sDATE2%", date2);
}

TEST_F(RevocationTab, ReasonsParagraphsAndButtons) {
    const std::string ocsp = "Orvane_OCSPRevChecker", crl = "Orvane_CRLRevChecker";
    // No host date may outlive the host of a case.
    const std::string date2 = [] {
        // The CTime ends with the lambda and only the finished string lives on through the cases.
        // The value 2000 must match the end date written in Show.
        const HxUtil::CTime to(2000);
        return CertViewer_DateText(&to);
    }();
    const std::string ocspTail = "\r\r" + S("IDS_CV_CERT_REV_DETAILS_3_OCSP");
    // Status 2 gives the not-performed line with a reason, 0 reads valid, 1 invalid and 7 trouble.
    // Source 3 and the unlisted source 9 both lead to an ONLINE paragraph, source 1 to the SIG
    // one. Paragraphs are joined by two carriage returns.
    const Case cases[] = {
        {"a trusted root's leaf with bit 0x2", true, 0, 2, 0x2, nullptr, 0, false, false, false,
         S("IDS_CV_CERT_REV_NOTPERFORMED"), S("IDS_CV_CERT_REV_OCSPNOCHECK"), false, false},
        {"a no-check responder's chain", true, 0, 2, 0x2, nullptr, 0, false, false, false,
         S("IDS_CV_CERT_REV_NOTPERFORMED"), S("IDS_CV_CERT_REV_OCSPNOCHECK"), false, false, true},
        {"a self-issued leaf that is not the anchor", true, 0, 2, 0, nullptr, 0, false, false, false,
         S("IDS_CV_CERT_REV_NOTPERFORMED"), S("IDS_CV_CERT_REV_SELFSIGNED"), false, false},
        {"an untrusted chain", false, 0, 2, 0, nullptr, 0, false, false, false,
         S("IDS_CV_CERT_REV_NOTPERFORMED"), S("IDS_CV_CERT_REV_UNTRUSTED"), false, false},
        {"a chain with trouble", false, 0x20, 2, 0, nullptr, 0, false, false, false,
         S("IDS_CV_CERT_REV_NOTPERFORMED"), S("IDS_CV_CERT_REV_PATHINVALID"), false, false},
        {"good by OCSP, fetched, with a signer", true, 0, 0, 0, ocsp.c_str(), 3, true, true, false,
         S("IDS_CV_CERT_REV_VALID"),
         Dated(S("IDS_CV_CERT_REV_DETAILS_1_OCSP_VALID_ONLINE") + "\r\r" +
                   S("IDS_CV_CERT_REV_DETAILS_2_OCSP_GENERAL"),
               date2) + ocspTail,
         true, false},
        {"revoked by a CRL carried in the signature, no next update", true, 0, 1, 0, crl.c_str(), 1,
         true, false, false, S("IDS_CV_CERT_REV_INVALID"),
         Dated(S("IDS_CV_CERT_REV_DETAILS_1_CRL_INVALID_SIG") + "\r\r" +
                   S("IDS_CV_CERT_REV_DETAILS_2_CRL_NONEXTUPDATE"),
               "") + "\r\r" + S("IDS_CV_CERT_REV_DETAILS_3_CRL"),
         true, false},
        {"a status of 7 and a source of 9: trouble, fetched, with problems", true, 0, 7, 0,
         crl.c_str(), 9, false, false, true, S("IDS_CV_CERT_REV_TROUBLE"),
         S("IDS_CV_CERT_REV_DETAILS_1_CRL_TROUBLE") + "\r\r" + S("IDS_CV_CERT_REV_DETAILS_4_PROBLEMS"),
         false, true},
        {"a source of 9 is fetched", true, 0, 0, 0, crl.c_str(), 9, false, false, false,
         S("IDS_CV_CERT_REV_VALID"), S("IDS_CV_CERT_REV_DETAILS_1_CRL_VALID_ONLINE"), false, false},
        {"another checker: the line alone", true, 0, 0, 0, "Orvane_Other", 3, true, false, true,
         S("IDS_CV_CERT_REV_VALID"), "", false, false},
    };
    for (const Case& c : cases) {
        {
            // The leaf file is picked by the word "self-issued" in the case's name. Renaming that
            // case would put v1.pem back under it, and the self-signed reason would no longer be
            // tested.
            const std::string svg =
                Show(c, std::string(c.what).find("self-issued") != std::string::npos ? "rich-noncrit.pem"
                                                                                      : "v1.pem");
            EXPECT_EQ(ShownText(svg, "s4Rv"), c.line) << c.what;
            // The picture shows line breaks as blanks.
            EXPECT_EQ(ShownText(svg, "e4Dt"), CertViewer_Replace(c.details, "\r", " ")) << c.what;
            EXPECT_EQ(!Disabled(svg, "b4Sh"), c.signerButton) << c.what;
            EXPECT_EQ(!Disabled(svg, "b4Er"), c.problemsButton) << c.what;
            // Checking stays possible in each of these cases, even where none was made; the anchor
            // test covers the option that turns the button off.
            EXPECT_FALSE(Disabled(svg, "b4Rv")) << c.what;
        }
        // The inner block has ended, so the picture's string is gone before the host is renewed
        // for the next case.
        Fresh();
    }
}

// The anchor itself and a certificate between it and the root are not checked.
TEST_F(RevocationTab, TheTrustAnchorIsNotChecked) {
    Case c{"the anchor", true, 0, 2, 0, nullptr, 0, false, false, false, "", "", false, false};
    HxPKI::CertGraphImpl graph;
    auto chain = graph.AddChain();
    // A chain of one certificate: the link that carries the trust flags is also the one shown,
    // which separates this reason from the untrusted and self-signed ones.
    chain->AppendLink("PKC", Der("ca.pem"));
    U::SetTrustFlags(*chain->LinksBegin(), 0x20);
    U::SetRevStatus(*chain->LinksBegin(), 2);
    CertViewerOptions options;
    options.tabMask = 0x04;
    options.initialTab = 0x04;
    options.allowRevocationCheck = false;
    ui::SetScript(ui::Script().Dialog(kViewer).Snapshot().Press(ItemRef::Id(2)));
    CertViewer_ShowChain(nullptr, graph.ChainsBegin(), graph, options);
    // Must stop the test here, because the next line calls back() on the list.
    ASSERT_FALSE(ui::Snapshots().empty());
    const std::string svg = ui::Snapshots().back().svg;
    EXPECT_EQ(ShownText(svg, "s4Rv"), S("IDS_CV_CERT_REV_NOTPERFORMED"));
    EXPECT_EQ(ShownText(svg, "e4Dt"), S("IDS_CV_CERT_REV_TRUSTANCHOR"));
    EXPECT_TRUE(Disabled(svg, "b4Rv")) << "checking is not allowed";
    (void)c;
}

} // namespace
