// The identity card of the chosen ID: with no template anywhere the text card is drawn into
// "idH1" through its draw procedure, with the subject and issuer openssl reads from the
// certificate and the key usages in RFC 5280 order.
#include "SigningTestSupport.h"

#include "GetSigningParamsDlg.h"

#include "HostTestForms.h"
#include <RizOreDialogs/DialogUtils.h>
#include "StringTable.h"

#include <RizOre/SigningParamsRun.h>

#include <regex>

using namespace signtest;
using ui::ItemRef;

namespace {

std::string Resource(const char* name) {
    return Utf8(CHxText(static_cast<uint16_t>(StringTableNumber(name))));
}

// What openssl prints of the test handler's signer: its subject's and issuer's common names.
std::pair<std::string, std::string> OpensslNames() {
    auto r = Shell("openssl x509 -noout -subject -issuer -inform DER -in '" +
                   std::string(SIGTEST_DATA) + "/signer.der'");
    std::smatch m;
    std::string subject, issuer;
    const std::regex s("subject=.*CN ?= ?([^,\n]+)"), i("issuer=.*CN ?= ?([^,\n]+)");
    if (std::regex_search(r.out, m, s)) subject = m[1];
    if (std::regex_search(r.out, m, i)) issuer = m[1];
    return {subject, issuer};
}

using IdCards = SigningTest;

TEST_F(IdCards, WithoutATemplateTheTextCardIsDrawnIntoTheCardItem) {
    const size_t before = tarv::host::sig::TextDrawings().size();
    ui::SetScript(ui::Script().Dialog("rtkGetSigningParams").Press(ItemRef::Id(1)));
    SigningWorkflow workflow = Workflow();
    SigningChoices choices(workflow);
    CGetSigningParamsDlg dialog(workflow, choices);
    ASSERT_TRUE(RunGetSigningParams(dialog)) << Failures();
    std::vector<std::string> drawn;
    for (size_t k = before; k < tarv::host::sig::TextDrawings().size(); ++k)
        drawn.push_back(tarv::host::sig::TextDrawings()[k].text);
    auto has = [&](const std::string& t) {
        return std::find(drawn.begin(), drawn.end(), t) != drawn.end();
    };
    const auto [subject, issuer] = OpensslNames();
    ASSERT_FALSE(subject.empty());
    EXPECT_TRUE(has(subject)) << subject;
    EXPECT_TRUE(has(issuer)) << issuer;
    EXPECT_TRUE(has(Resource("IDS_GSP_DefaultIdCard_Issuer")));
    EXPECT_TRUE(has(Resource("IDS_GSP_DefaultIdCard_Usage")));
    // The usage line is the key-usage text of the certificate.
    CHxText usage;
    BuildKeyUsageText(dialog.Cards().front().id.certificate, usage);
    EXPECT_TRUE(has(Utf8(usage))) << Utf8(usage);
    EXPECT_TRUE(dialog.Cards().front().cardFile.IsEmpty());
}

} // namespace
