// The engine's add-digital-ID wizard over the seed value's constraints: a roaming server the
// host lets the plug-in reach (the test peer as a signing server) gets the roaming provider's
// add-account dialogs with its address under "RCURL", which add the account; a refused one, a
// URL of another kind or none gets the wizard with the short reason, which offers a new
// self-signed ID whatever the constraints require.
#include "RoamingTestSupport.h"
#include "WizardTestSupport.h"

#include "QvkHandler/WorkflowDialogs.h"

#include <QvkHandler/CredConstraints.h>

#include <HostTestNet.h>

using namespace wizardtest;
using ui::ItemRef;
namespace net = tarv::host::net;

namespace {

bool Disabled(const std::string& svg, const std::string& code) {
    return ItemIn(svg, code).find("data-disabled") != std::string::npos;
}

class AddDigitalIDWizard : public WizardTest {
protected:
    static SVConstraints Seed(const char* url, const char* type, uint32_t flags = 0) {
        CHxCab seed, subjects;
        subjects.PutBinary(0, HxUtil::CMemBlob(reinterpret_cast<const uint8_t*>("x"), 1));
        seed.PutCab("subject", subjects.Handover());
        if (flags) seed.PutInt("flags", static_cast<int32_t>(flags));
        if (url) seed.PutText("url", CHxText(url, TextEncoding::PDFText).Text());
        if (type) seed.PutText("urlType", CHxText(type, TextEncoding::PDFText).Text());
        return SVConstraints(seed);
    }
    bool Run(const ICredConstraints& constraints, std::vector<HxCrypt::CCert>* found = nullptr) {
        return QvkHandler::RunAddDigitalIDWizard(*engine, constraints, found);
    }
    RC::RCPSession& Roaming() { return *RC::CredentialProvider::FindSession(engine->Context()); }
};

TEST_F(AddDigitalIDWizard, AReachableRoamingServerGetsTheAddAccountDialogs) {
    roamingtest::SigningPeer peer;
    ASSERT_TRUE(peer.Running()) << peer.Log();
    const std::string url = peer.Url();
    net::SetTrustAnswer(1, true);
    const size_t asked = net::TrustQuestions().size();
    // The address is given: the server page is passed over; the login's page asks.
    ui::Script s;
    s.Dialog("Add Digital ID")
        .Type(ItemRef::Code("user"), "alice")
        .Type(ItemRef::Code("pswd"), peer.Password())
        .Press(ItemRef::Id(1));
    ui::SetScript(s);
    EXPECT_TRUE(Run(Seed(url.c_str(), "Tqrv")));
    EXPECT_EQ(Failures(), "");
    ASSERT_EQ(Roaming().accounts.size(), 1u);
    EXPECT_EQ(Roaming().accounts.front()->GetServerURL().GetText().c_str(), url);
    EXPECT_EQ(HxUtil::ToString(Roaming().accounts.front()->GetFriendlyName()).c_str(), url)
        << "named by its address";
    ASSERT_EQ(net::TrustQuestions().size(), asked + 1);
    EXPECT_EQ(net::TrustQuestions().back().url, url);
    EXPECT_NE(net::TrustQuestions().back().prompt.find(url), std::string::npos);
    EXPECT_EQ(net::TrustQuestions().back().prompt.find("%URL%"), std::string::npos);
}

TEST_F(AddDigitalIDWizard, OtherwiseTheWizardOpensWithTheShortReason) {
    struct Case {
        const char* what;
        const char* url;
        const char* type;
        int32_t trust;
        uint32_t flags;
        bool selfSign; // "_ss_" enabled
    } cases[] = {
        {"no URL", nullptr, nullptr, 1, 0, true},
        {"a URL of another kind", "https://127.0.0.1:9/b", "Browser", 1, 0, true},
        {"a roaming server the host refuses", "https://127.0.0.1:9/r", "Tqrv", 0, 0, true},
        {"a required subject", nullptr, nullptr, 1, SeedValueFlag::kSubject, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        net::SetTrustAnswer(c.trust, true);
        const size_t shots = ui::Snapshots().size();
        ui::SetScript(ui::Script().Dialog("#20142").Snapshot().Press(ItemRef::Code("wzCN")));
        EXPECT_FALSE(Run(Seed(c.url, c.type, c.flags))) << "cancelled";
        EXPECT_TRUE(Roaming().accounts.empty());
        EXPECT_EQ(Failures(), "");
        ASSERT_EQ(ui::Snapshots().size(), shots + 1);
        const std::string& svg = ui::Snapshots()[shots].svg;
        EXPECT_NE(svg.find("Add a digital ID that you can use to sign"), std::string::npos);
        EXPECT_EQ(Disabled(svg, "_ss_"), !c.selfSign);
    }
}

// The wizard hands its caller the certificates of the IDs it discovered: the new self-signed
// ID's, as openssl reads it from the file; nothing when it was cancelled.
TEST_F(AddDigitalIDWizard, TheCallerGetsWhatTheWizardDiscovered) {
    const std::string file = Path("found.p12");
    ui::SetScript(SelfSigned(file, "found-pass", "found-pass"));
    std::vector<HxCrypt::CCert> found;
    EXPECT_TRUE(Run(Seed(nullptr, nullptr), &found)) << Failures();
    ASSERT_EQ(found.size(), 1u);
    const std::string der = Path("found.der");
    ASSERT_EQ(sigtest::Shell("openssl pkcs12 -in " + sigtest::Quote(file) +
                             " -legacy -passin pass:found-pass -nokeys -clcerts | openssl x509 "
                             "-outform DER -out " + sigtest::Quote(der))
                  .status,
              0);
    const HxUtil::CMemBlob got = found.front().getEncoded();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.Data()), got.Size()),
              sigtest::ReadFile(der));

    ui::SetScript(ui::Script().Dialog("#20142").Press(ItemRef::Code("wzCN")));
    std::vector<HxCrypt::CCert> none;
    EXPECT_FALSE(Run(Seed(nullptr, nullptr), &none));
    EXPECT_TRUE(none.empty());
}

} // namespace
