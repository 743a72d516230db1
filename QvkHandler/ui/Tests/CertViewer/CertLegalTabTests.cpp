// The viewer's Legal tab over valid policies the tests write: the notice or the not-available
// text, the policy button enabled only with an address, the statement opened through the web
// link with the interface language appended, and addresses of other schemes never opened.
#include "CertViewerTestSupport.h"

#include "QvkHandler/CertViewer.h"
#include "QvkHandler/EngineGlobal.h"

#include "HostAccess.h"
#include "Jq_PrefsImpl.h"
#include "HostTestViewer.h"

#include <HxPKI/CertGraphImpl.h>

using namespace prompttest;
using namespace viewertest;
using ui::ItemRef;

namespace {

std::string Tlv(uint8_t tag, const std::string& body) {
    return std::string(1, static_cast<char>(tag)) + std::string(1, static_cast<char>(body.size())) + body;
}

// PolicyInformation 1.2.3.4 with a CPS address and, when given, a user notice.
std::string Policy(const std::string& cps, const std::string& notice) {
    const std::string cpsId("\x06\x08\x2B\x06\x01\x05\x05\x07\x02\x01", 10);
    const std::string unId("\x06\x08\x2B\x06\x01\x05\x05\x07\x02\x02", 10);
    std::string qualifiers;
    if (!cps.empty()) qualifiers += Tlv(0x30, cpsId + Tlv(0x16, cps));
    if (!notice.empty()) qualifiers += Tlv(0x30, unId + Tlv(0x30, Tlv(0x0C, notice)));
    return Tlv(0x30, std::string("\x06\x03\x2A\x03\x04", 5) + Tlv(0x30, qualifiers));
}

class LegalTab : public PromptTest {
protected:
    void TearDown() override {
        QvkHandler::ShutdownProviders();
        Jq_PrefsRelease();
        PromptTest::TearDown();
    }
    // The picture of the tab over a leaf whose valid policies hold the policy (none: none).
    std::string Show(const std::string& policy, bool press, const std::string& alert = "") {
        HxPKI::CertGraphImpl graph;
        auto link = graph.AddChain()->AppendLink("PKC", Der("v1.pem"));
        if (!policy.empty()) {
            HxUtil::CCab list;
            list.PutBinary("0", HxUtil::CMemBlob(policy.data(), static_cast<uint32_t>(policy.size())));
            link->GetResults().PutCab("valid_policies", list);
        }
        CertViewerOptions options;
        options.tabMask = 0x20;
        options.initialTab = 0x20;
        ui::Script script;
        script.Dialog(kViewer).Snapshot();
        if (press) script.Press(ItemRef::Code("b7PB"));
        script.Press(ItemRef::Id(2));
        if (!alert.empty()) script.Alert(alert).Button(1);
        ui::SetScript(script);
        CertViewer_ShowChain(nullptr, graph.ChainsBegin(), graph, options);
        EXPECT_EQ(Failures(), "");
        return ui::Snapshots().empty() ? "" : ui::Snapshots().back().svg;
    }
};

TEST_F(LegalTab, NoticeButtonAndTheAddressesThatOpen) {
    struct Case {
        const char* what;
        std::string policy;
        std::string notice;
        bool button;
        std::string opened; // "" for none
    } cases[] = {
        {"no valid policies", "", S("IDS_NOT_AVAILABLE"), false, ""},
        {"a notice without an address", Policy("", "Read me"), "Read me", false, ""},
        {"an address with a query", Policy("http://127.0.0.1:1/cps?v=1", "Read me"), "Read me", true,
         "http://127.0.0.1:1/cps?v=1?lang=ENU"},
        {"an https address without a notice", Policy("HTTPS://127.0.0.1:1/cps", ""),
         S("IDS_NOT_AVAILABLE"), true, "HTTPS://127.0.0.1:1/cps?lang=ENU"},
        {"a file address", Policy("FILE:///etc/passwd", ""), S("IDS_NOT_AVAILABLE"), true, ""},
        {"a script address", Policy("javascript:alert(1)", ""), S("IDS_NOT_AVAILABLE"), true, ""},
    };
    for (const Case& c : cases) {
        const size_t before = tarv::host::view::WebLinksOpened().size();
        const std::string svg = Show(c.policy, c.button);
        EXPECT_EQ(ShownText(svg, "s7UT"), c.notice) << c.what;
        EXPECT_EQ(ShownText(svg, "s7LT"), S("IDS_LegalCertDisclaimer")) << c.what;
        EXPECT_EQ(!Disabled(svg, "b7PB"), c.button) << c.what;
        const auto& opened = tarv::host::view::WebLinksOpened();
        if (c.opened.empty()) {
            EXPECT_EQ(opened.size(), before) << c.what;
        } else {
            ASSERT_EQ(opened.size(), before + 1) << c.what;
            EXPECT_EQ(opened.back().url, c.opened) << c.what;
            EXPECT_EQ(opened.back().target, "_blank") << c.what;
        }
    }
}

// Without the host's web links the policy button says so and opens nothing.
TEST_F(LegalTab, WithoutWebLinksThePolicyButtonSaysSo) {
    const size_t before = tarv::host::view::WebLinksOpened().size();
    const HostTable saved = gWebLinkHFT;
    gWebLinkHFT.hft = nullptr;
    Show(Policy("http://127.0.0.1:1/cps", ""), true, S("IDS_ErrNoWebLink"));
    gWebLinkHFT = saved;
    EXPECT_EQ(tarv::host::view::WebLinksOpened().size(), before);
}

} // namespace
